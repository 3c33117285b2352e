#pragma once

// The left side of the notes panel: a header band (collapse, title, search,
// reload, new note) over the account's notes with their relative dates.
// Shows the notes controller's state and calls its operations.

#include "features/notes/note.h"

#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace qv {
class Timer;
}
namespace qv::state {
class Container;
}
namespace qv::notes {
struct NotesState;
}
namespace qv::ui {
class QuorvantisInput;
}

namespace qv::notes_panel {

class NotesListColumn : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSearchDebounceMs = 300;

    struct Actions {
        std::function<void()> onCollapse;
        std::function<void()> onCreate;
        std::function<void(const notes::NoteListItem&)> onSelect;
        std::function<void(const QString& id)> onDelete;
        std::function<void()> onRevealSearch;
    };

    NotesListColumn(state::Container& container, Actions actions, QWidget* parent = nullptr);
    ~NotesListColumn() override;

    // The search shortcut: reveal, clear and list everything at once, then
    // focus the field with its hint hidden until the next keystroke.
    void activateSearch();
    bool searchArmed() const { return searchArmed_; }
    QLineEdit* searchField() const;
    QToolButton* reloadButton() const { return reload_; }
    // The row widgets in list order (for tests and screenshots).
    QList<QWidget*> rows() const;
    // The centred text shown instead of the rows, or "" when rows show.
    QString bodyMessage() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildHeader(QVBoxLayout* column);
    void show(const notes::NotesState& state);
    void showRows(const std::vector<notes::NoteListItem>& items,
                  const std::optional<QString>& activeId);
    void onSearchEdited(const QString& text);
    void setArmed(bool armed);
    // Ctrl+F (Meta+F) on the notes tab runs activateSearch.
    void registerSearchShortcut();

    state::Container& container_;
    Actions actions_;
    ui::QuorvantisInput* search_ = nullptr;
    QToolButton* reload_ = nullptr;
    QWidget* reloading_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QLabel* message_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* rowsHolder_ = nullptr;
    std::unique_ptr<Timer> searchTimer_;
    QString pendingSearch_;
    bool searchArmed_ = false;
};

} // namespace qv::notes_panel
