#pragma once

// The "Notes" tab of the console: the notes list (or its collapsed rail) on
// the left, its width dragged with a grip, and the open note on the right.

#include <QString>
#include <QWidget>
#include <optional>
#include <utility>

namespace qv::state {
class Container;
}
namespace qv::ui {
class ColumnSplitGrip;
}

namespace qv::notes_panel {

class CollapsedListRail;
class NoteColumn;
class NotesListColumn;

// The widest list: half the panel, kept within 220..400.
double maxNotesListWidth(double panelWidth);

// The notice that words were kept as a note of their own: its title and
// message.
std::pair<QString, QString> keptApartNotice(const QString& original, const QString& copy,
                                            bool originalGone);

class NotesPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGap = 8;
    static constexpr int kMinEditorWidth = 300;

    NotesPanel(state::Container& container, QWidget* parent = nullptr);

    NotesListColumn* listColumn() const { return list_; }
    CollapsedListRail* rail() const { return rail_; }
    ui::ColumnSplitGrip* grip() const { return grip_; }
    NoteColumn* noteColumn() const { return note_; }
    // The list area's width as laid out now.
    int listAreaWidth() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void layoutColumns();
    void createNote();

    state::Container& container_;
    QWidget* body_ = nullptr;
    NotesListColumn* list_ = nullptr;
    CollapsedListRail* rail_ = nullptr;
    ui::ColumnSplitGrip* grip_ = nullptr;
    NoteColumn* note_ = nullptr;
    std::optional<double> dragWidth_;
    // The last words kept apart that were said.
    int saidKeptApart_ = 0;
    double shownListWidth_ = 0;
};

} // namespace qv::notes_panel
