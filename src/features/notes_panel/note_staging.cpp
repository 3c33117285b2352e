/*
 * Turns the open note, or one block of it, into a display and writes that to the preview provider.
 * The free functions work on the document they are given; the class hands them the controller's
 * current document and works out the blocks anew on each call, so an index is checked against the
 * text as it is now. updatePreview and cursorCheck follow the cursor and do nothing while the
 * panel is hidden. stageBlock and promoteBlock act on an explicit choice and set the selection
 * that handleKey steps from, which cursor moves leave alone.
 */
#include "features/notes_panel/note_staging.h"

#include "features/notes/notes_panel_layout.h"
#include "features/notes_panel/note_editor_controller.h"
#include "features/verses/verses_controller.h"
#include "platform/state/providers.h"

#include <QRegularExpression>

namespace qv::notes_panel {

std::vector<notes::NoteBlockSpan> noteSpansOf(const delta::Document& document) {
    return notes::noteBlockSpans(document.plainText(), document.length());
}

std::optional<notes::NoteDisplay> noteBlockDisplay(const delta::Document& document,
                                                   const std::vector<notes::NoteBlockSpan>& spans,
                                                   int index,
                                                   const notes::NotesPanelLayout& layout) {
    if (index < 0 || index >= int(spans.size()))
        return std::nullopt;
    const notes::NoteBlockSpan& span = spans[std::size_t(index)];
    // The operations are cut at the span's offsets, so the spans must come from this same document
    // as it stands; spans kept from before an edit would cut in the wrong place.
    return notes::NoteDisplay{.plainText = span.text,
                              .delta = document.slice(span.start, span.end).toJson(),
                              .verticalAlign = layout.verticalAlign,
                              .horizontalAlign = layout.horizontalAlign};
}

std::optional<notes::NoteDisplay> wholeNoteDisplay(const delta::Document& document,
                                                   const notes::NotesPanelLayout& layout) {
    const QString text = document.plainText().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // Three line feeds between "a" and "b" become one. A line holding a space breaks the run of
    // line feeds and stays. The delta below is neither trimmed nor folded.
    static const QRegularExpression blankLines(QStringLiteral("\n{2,}"));
    QString folded = text;
    folded.replace(blankLines, QStringLiteral("\n"));
    return notes::NoteDisplay{.plainText = folded,
                              .delta = document.toJson(),
                              .verticalAlign = layout.verticalAlign,
                              .horizontalAlign = layout.horizontalAlign};
}

std::optional<int> cursorBlockIndex(const std::vector<notes::NoteBlockSpan>& spans,
                                    qsizetype offset) {
    if (spans.empty())
        return std::nullopt;
    // With spans 0 to 5, 7 to 12 and 14 to 20, offset 5 gives block 0 and offset 7 gives block 1,
    // but offset 6 lies in none and gives the last, block 2.
    for (std::size_t i = 0; i < spans.size(); ++i) {
        if (spans[i].start <= offset && offset <= spans[i].end)
            return int(i);
    }
    return int(spans.size()) - 1;
}

NoteStaging::NoteStaging(state::Container& container, std::function<bool()> shown)
    : container_(container), shown_(std::move(shown)) {}

void NoteStaging::setController(NoteEditorController* controller) {
    controller_ = controller;
    // Block indexes belong to the old document, so both are dropped. The preview itself stays as
    // it was until one of the later calls writes it.
    selected_.reset();
    lastCursorBlock_.reset();
}

void NoteStaging::setShowAll(bool showAll) {
    showAll_ = showAll;
    updatePreview();
}

std::vector<notes::NoteBlockSpan> NoteStaging::spans() const {
    return controller_ ? noteSpansOf(controller_->document()) : std::vector<notes::NoteBlockSpan>{};
}

std::optional<notes::NoteDisplay> NoteStaging::displayAt(int index) const {
    if (!controller_)
        return std::nullopt;
    const delta::Document& document = controller_->document();
    return noteBlockDisplay(document, noteSpansOf(document), index,
                            container_.read(notes::notesPanelLayoutProvider));
}

void NoteStaging::setPreview(std::optional<notes::NoteDisplay> display) {
    container_.notifier(notes::previewNoteTextProvider).set(std::move(display));
}

void NoteStaging::updatePreview() {
    if (!shown_() || !controller_)
        return;
    const delta::Document& document = controller_->document();
    if (showAll_) {
        setPreview(wholeNoteDisplay(document, container_.read(notes::notesPanelLayoutProvider)));
        return;
    }
    lastCursorBlock_ = cursorBlockIndex(noteSpansOf(document), controller_->selectionBase());
    // A note without blocks has no cursor block, and the preview is then emptied.
    setPreview(lastCursorBlock_ ? displayAt(*lastCursorBlock_) : std::nullopt);
}

void NoteStaging::cursorCheck() {
    if (!shown_() || showAll_ || !controller_)
        return;
    const auto index = cursorBlockIndex(spans(), controller_->selectionBase());
    // Moves within one block write nothing, so an edit that keeps the cursor in its block reaches
    // preview only through updatePreview.
    if (index != lastCursorBlock_)
        updatePreview();
}

void NoteStaging::stageBlock(int index) {
    if (index < 0 || index >= int(spans().size()))
        return;
    selected_ = index;
    container_.notifier(verses::versesControllerProvider).clearPreview();
    setPreview(displayAt(index));
}

void NoteStaging::promoteBlock(int index) {
    if (index < 0 || index >= int(spans().size()))
        return;
    selected_ = index;
    const auto display = displayAt(index);
    auto& verses = container_.notifier(verses::versesControllerProvider);
    verses.clearPreview();
    setPreview(display);
    if (display)
        verses.stageNoteText(*display);
}

bool NoteStaging::handleKey(BlockKey key) {
    const int count = int(spans().size());
    if (count == 0 || key == BlockKey::other)
        return false;
    // With nothing selected, Down gives 0 and Up gives -2, which is clamped to 0. With three
    // blocks, Down on block 2 stays there and promotes it again; the clamp also pulls in a
    // selection left beyond the end by an edit. It needs a count above zero, hence the early
    // return.
    const int start = selected_.value_or(-1);
    const int next = std::clamp(key == BlockKey::down ? start + 1 : start - 1, 0, count - 1);
    promoteBlock(next);
    return true;
}

void NoteStaging::clearFromDisplay() {
    container_.notifier(notes::previewNoteTextProvider).set(std::nullopt);
    container_.notifier(notes::liveNoteTextProvider).set(std::nullopt);
    // The next Down or Up then starts from the first block again.
    selected_.reset();
}

} // namespace qv::notes_panel
