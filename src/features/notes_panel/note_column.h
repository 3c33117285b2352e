#pragma once

// The right side of the notes panel as far as it stands today: what the open
// note's state is (nothing open, loading, failed with "Try again") and, for an
// open note, its title, its save state and a read-only view of its text.

#include <QWidget>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace qv::state {
class Container;
}
namespace qv::notes {
struct NotesState;
}
namespace qv::ui {
class StyledLabel;
}

namespace qv::notes_panel {

class NoteDocumentView;

struct SaveStateText {
    QString text;
    QColor color;
};
// "Saving…", "Save failed", "Typing…" or "Saved", first match wins.
SaveStateText saveStateOf(const notes::NotesState& state, bool dark);

class NoteColumn : public QWidget {
    Q_OBJECT
public:
    NoteColumn(state::Container& container, bool dark, QWidget* parent = nullptr);

    // What the column shows now: "idle", "failed", "loading" or "note".
    QString shownPage() const;
    QString titleText() const;
    QString saveText() const;
    QString failureText() const;
    QPushButton* retryButton() const { return retry_; }

private:
    void show(const notes::NotesState& state);

    state::Container& container_;
    bool dark_;
    QStackedWidget* pages_ = nullptr;
    QLabel* failure_ = nullptr;
    QPushButton* retry_ = nullptr;
    ui::StyledLabel* title_ = nullptr;
    ui::StyledLabel* save_ = nullptr;
    NoteDocumentView* document_ = nullptr;
};

} // namespace qv::notes_panel
