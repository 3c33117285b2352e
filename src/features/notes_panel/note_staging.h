#pragma once

// How the open note reaches preview and live from the notes panel: the whole
// note (All) or the block at the cursor (Block) follows the editor into
// preview; a tapped block goes to preview, a promoted one live as well.

#include "features/notes/note_blocks.h"
#include "features/notes/note_display_providers.h"
#include "platform/delta/document.h"

#include <QPointer>
#include <functional>
#include <optional>
#include <vector>

namespace qv::state {
class Container;
}
namespace qv::notes {
struct NotesPanelLayout;
}

namespace qv::notes_panel {

class NoteEditorController;

// The blocks of a document (spans of its plain text between blank lines).
std::vector<notes::NoteBlockSpan> noteSpansOf(const delta::Document& document);
// Block i as a display: its text, its slice of the operations (carrying its
// last line's format) and the layout's alignments; none outside the blocks.
std::optional<notes::NoteDisplay> noteBlockDisplay(const delta::Document& document,
                                                   const std::vector<notes::NoteBlockSpan>& spans,
                                                   int index,
                                                   const notes::NotesPanelLayout& layout);
// The whole note, blank lines folded to one line feed in the plain text; none
// when it holds only white space.
std::optional<notes::NoteDisplay> wholeNoteDisplay(const delta::Document& document,
                                                   const notes::NotesPanelLayout& layout);
// The first span holding the offset (both ends count), else the last span.
std::optional<int> cursorBlockIndex(const std::vector<notes::NoteBlockSpan>& spans,
                                    qsizetype offset);

// The block-view keys: Down and Up step and promote; other keys do nothing
// here. Enter is the console's: it sends live what the go-live button would,
// and a note in preview is not among that.
enum class BlockKey { down, up, other };

class NoteStaging {
public:
    // `shown` tells whether the panel is on screen now.
    NoteStaging(state::Container& container, std::function<bool()> shown);

    void setController(NoteEditorController* controller);
    bool showAll() const { return showAll_; }
    void setShowAll(bool showAll);
    std::optional<int> selectedBlock() const { return selected_; }
    std::optional<int> lastCursorBlock() const { return lastCursorBlock_; }

    // The editor's blocks now (empty without an editor).
    std::vector<notes::NoteBlockSpan> spans() const;

    void updatePreview();
    void cursorCheck();
    void stageBlock(int index);
    void promoteBlock(int index);
    // True when the key was one the block view handles.
    bool handleKey(BlockKey key);
    // "Clear from display": the note leaves preview and live.
    void clearFromDisplay();

private:
    std::optional<notes::NoteDisplay> displayAt(int index) const;
    void setPreview(std::optional<notes::NoteDisplay> display);

    state::Container& container_;
    std::function<bool()> shown_;
    QPointer<NoteEditorController> controller_;
    bool showAll_ = false;
    std::optional<int> selected_;
    std::optional<int> lastCursorBlock_;
};

} // namespace qv::notes_panel
