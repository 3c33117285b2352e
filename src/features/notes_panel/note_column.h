#pragma once

#include "core/ui/ink.h"

// The right side of the notes panel: nothing open, loading, a note that failed
// to open (with "Try again"), or the open note: its header (title, Edit
// switch, save state, All/Block, whole-note and vertical alignment, "Clear
// from display"), the toolbar and editor while editing, the block view
// otherwise. One editor controller per open note, rebuilt only when a note is
// loaded under another id.

#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace qv::state {
class Container;
}
namespace qv::notes {
struct NotesState;
}
namespace qv::ui {
class QuorvantisTooltip;
class StyledLabel;
} // namespace qv::ui

namespace qv::notes_panel {

class BlockView;
class GlobalAlignButtons;
class NoteEditorBody;
class NoteEditorController;
class NoteStaging;
class NotesToolbar;
class VerticalAlignButtons;

struct SaveStateText {
    QString text;
    ui::Ink color;
};
// Why what the service lacks is not kept on this computer, "Save failed",
// "Not saved yet" (a save with no answer for 5 s), "Saving…", "Typing…", "Not
// saved yet" (a note made here that the service has not got) or "Saved",
// first match wins.
SaveStateText saveStateOf(const notes::NotesState& state);

class NoteColumn : public QWidget {
    Q_OBJECT
public:
    NoteColumn(state::Container& container, QWidget* parent = nullptr);
    ~NoteColumn() override;

    // What the column shows now: "idle", "failed", "loading" or "note".
    QString shownPage() const;
    QString titleText() const;
    QString saveText() const;
    QString failureText() const;
    QPushButton* retryButton() const { return retry_; }

    bool editing() const { return editing_; }
    void setEditing(bool editing);
    bool showAll() const;
    void toggleShowAll();
    void clearFromDisplay();
    void startTitleEditing();
    void commitTitle();
    bool editingTitle() const { return editingTitle_; }
    QLineEdit* titleField() const { return titleField_; }

    NoteEditorController* editorController() const { return controller_; }
    std::optional<QString> editorNoteId() const { return editorNoteId_; }
    NoteStaging& staging() const { return *staging_; }
    NotesToolbar* toolbar() const { return toolbar_; }
    NoteEditorBody* editorBody() const { return body_; }
    BlockView* blockView() const { return blocks_; }
    GlobalAlignButtons* globalAlign() const { return globalAlign_; }
    VerticalAlignButtons* verticalAlign() const { return verticalAlign_; }
    QToolButton* showAllPill() const { return pill_; }
    QAbstractButton* editSwitch() const { return editSwitch_; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildHeader();
    void show(const notes::NotesState& state);
    void syncEditor(const notes::NotesState& state);
    void buildController(const QString& id, const notes::NotesState& state);
    void dropController();
    void refreshBlocks();
    void refreshPill();
    bool blockKey(QKeyEvent* event);

    state::Container& container_;
    QStackedWidget* pages_ = nullptr;
    QWidget* notePage_ = nullptr;
    QLabel* failure_ = nullptr;
    QPushButton* retry_ = nullptr;
    QStackedWidget* titleStack_ = nullptr;
    ui::StyledLabel* title_ = nullptr;
    ui::QuorvantisTooltip* titleTip_ = nullptr;
    QLineEdit* titleField_ = nullptr;
    QAbstractButton* editSwitch_ = nullptr;
    QToolButton* saveNow_ = nullptr;
    ui::StyledLabel* save_ = nullptr;
    QToolButton* pill_ = nullptr;
    GlobalAlignButtons* globalAlign_ = nullptr;
    VerticalAlignButtons* verticalAlign_ = nullptr;
    NotesToolbar* toolbar_ = nullptr;
    QStackedWidget* bodyStack_ = nullptr;
    NoteEditorBody* body_ = nullptr;
    BlockView* blocks_ = nullptr;

    NoteEditorController* controller_ = nullptr;
    std::optional<QString> editorNoteId_;
    std::unique_ptr<NoteStaging> staging_;
    bool editing_ = false;
    bool editingTitle_ = false;
    std::optional<QString> syncedId_;
    int syncedLifecycle_ = -1;
    int syncedReloads_ = 0;
};

} // namespace qv::notes_panel
