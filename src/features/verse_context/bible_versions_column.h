#pragma once

// The versions column of the verse context tab: a tap switches the reading
// version and previews the current verse in it, a double tap sends it live;
// under the list, the sync of Bibles found in other programs on this computer.

#include <QWidget>
#include <functional>

#include <qcoro/qcorotask.h>

class QLabel;
class QVBoxLayout;

namespace qv {
class Timer;
}
namespace qv::state {
class Container;
}
namespace qv::bibles {
struct BibleVersion;
}
namespace qv::ui {
class WrappedText;
}

namespace qv::verse_context {

// "KJV — King James Version (1611) · built-in\nTap: ...".
QString versionTooltip(const bibles::BibleVersion& version);

// Switches the version, reloads the chapter in it and stages again what was
// live, else previewed, else selected.
QCoro::Task<> switchAndRestage(state::Container& container, QString abbreviation, bool toLive);

class BibleVersionRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDoubleTapMs = 250;

    BibleVersionRow(const bibles::BibleVersion& version, bool selected, std::function<void()> onTap,
                    std::function<void()> onDoubleTap, QWidget* parent = nullptr);
    bool selected() const { return selected_; }
    void _handleTap();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool selected_;
    std::function<void()> onTap_;
    std::function<void()> onDoubleTap_;
    Timer* pending_;
    bool pressed_ = false;
};

class EwbSyncRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLongPressMs = 500;
    EwbSyncRow(state::Container& container, QWidget* parent = nullptr);

    // The least width that keeps every word of the title and the status
    // whole, up to the column's most.
    int leastWidth() const;

    // Opens the whole notice of the last sync.
    void showDetails();

private:
    void refresh();
    state::Container& container_;
    QVBoxLayout* layout_;
    QWidget* content_ = nullptr;
    QLabel* title_ = nullptr;
    // The status: one text for each part of a finished sync's notice (a
    // failure's reason on lines of its own), else the one line.
    QList<ui::WrappedText*> status_;
    // The status is a failure: the column widens for its reasons.
    bool reasonShown_ = false;
    QLabel* details_ = nullptr;
};

class BibleVersionsColumn : public QWidget {
    Q_OBJECT
public:
    static inline const QString kFailedText = QStringLiteral("Could not load\nversions");
    static inline const QString kEmptyText = QStringLiteral("No versions");
    static inline const QString kDisclaimer =
        QStringLiteral("Synced bibles stay on this device — re-sync on each computer.");

    BibleVersionsColumn(state::Container& container, QWidget* parent = nullptr);

    // The least width that shows the header's word whole, in the title's
    // current font (it follows the text scale).
    int leastWidth() const;

private:
    void rebuild();
    QLabel* title_ = nullptr;
    EwbSyncRow* sync_ = nullptr;
    state::Container& container_;
    QVBoxLayout* list_;
};

} // namespace qv::verse_context
