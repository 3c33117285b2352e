#pragma once

// The songs panel's middle column: the search field over the results of the
// typed query (250 ms after the last edit), or the library list while no
// query is shown. A tap on a row selects its song.

#include "features/songs/song.h"

#include <QWidget>
#include <memory>
#include <qcoro/qcorotask.h>
#include <vector>

#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;

namespace qv {
class Timer;
}
namespace qv::state {
class Container;
}
namespace qv::ui {
class QuorvantisInput;
}

namespace qv::songs_panel {

class SongSearchColumn : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDebounceMs = 250;
    static inline const QString kHint = QStringLiteral("Search songs…");
    static inline const QString kEmptyLibrary = QStringLiteral(
        "No songs in the library yet.\n\nSync a source from the Library column to populate.");

    SongSearchColumn(state::Container& container, QWidget* parent = nullptr);
    ~SongSearchColumn() override;

    // The search shortcut: clear everything, hide the hint, focus the field.
    void activateSearch();
    QLineEdit* searchField() const;
    QString query() const { return query_; }
    bool isSearching() const { return searching_; }
    bool hintHidden() const { return hintHidden_; }
    // The centred text shown instead of rows, or "".
    QString bodyMessage() const;
    bool showsSpinner() const;
    // The titles of the rows shown, in order.
    QStringList rowTitles() const;
    // Taps the row of that title (tests).
    bool tapRow(const QString& title);
    int searchesRun() const { return searchesRun_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void onEdited(const QString& text);
    void runQuery();
    QCoro::Task<> search(QString query, quint64 generation);
    void setHintHidden(bool hidden);
    void refreshBody();
    void showRows(const std::vector<songs::SongListEntry>& rows);
    void showMessage(const QString& text);
    void registerShortcut();

    state::Container& container_;
    ui::QuorvantisInput* field_ = nullptr;
    std::unique_ptr<Timer> debounce_;
    QString query_;
    std::vector<songs::SongListEntry> results_;
    bool searching_ = false;
    bool hintHidden_ = false;
    bool registered_ = false;
    quint64 generation_ = 0;
    int searchesRun_ = 0;
    QStackedWidget* body_ = nullptr;
    QLabel* message_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* rowsHolder_ = nullptr;
};

} // namespace qv::songs_panel
