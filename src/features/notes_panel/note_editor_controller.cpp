/*
 * Edits a note held in a QTextDocument, which is the source of truth; the delta form is read back
 * from it on demand and cached until the next content change. Formatting, indenting and replacing
 * build a delta against that form and apply it to the text document. Content changes, typed or
 * made here, arrive through onContentsChanged, which drops the cache and reports real differences.
 * The cursor here and the view's cursor follow each other through cursorMoved and
 * followViewCursor.
 */
#include "features/notes_panel/note_editor_controller.h"

#include "base/errors.h"
#include "platform/delta/selection_format.h"
#include "platform/delta/text_document_bridge.h"

#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>

namespace qv::notes_panel {

namespace {

delta::Document readable(const Json& operations) {
    try {
        return delta::Document::fromJson(operations);
    } catch (const Error&) {
        return {};
    }
}

// Despite the name, returns either half: the line attributes when line is true, the character
// attributes when it is false.
Json characterPart(const Json& attributes, bool line) {
    Json out = Json::object();
    for (const auto& [key, value] : attributes.items()) {
        if (delta::isLineAttribute(key) == line)
            out[key] = value;
    }
    return out;
}

// The lines that [start, end] touches; a collapsed range touches its line.
std::vector<delta::Line> touchedLines(const delta::Document& document, qsizetype start,
                                      qsizetype end) {
    std::vector<delta::Line> out;
    for (delta::Line& line : document.lines()) {
        // A line's length counts its line break, so a line at 0 of length 6 has its break at 5.
        // The end is inclusive: the range 0 to 6 also touches the line that starts at 6.
        const qsizetype lineBreak = line.start + line.length - 1;
        if (line.start <= end && start <= lineBreak)
            out.push_back(std::move(line));
    }
    return out;
}

constexpr qint64 kMaxIndent = 8;

} // namespace

NoteEditorController::NoteEditorController(const Json& operations, QObject* parent)
    : QObject(parent), text_(new QTextDocument(this)) {
    text_->setDocumentMargin(0);
    // Undo is off while the note is written in, so that undo cannot take the loaded text away
    // again.
    text_->setUndoRedoEnabled(false);
    delta::writeTextDocument(*text_, readable(operations), {.pixelSize = kBaseSize});
    text_->setUndoRedoEnabled(true);
    // Set before the signal is connected, so loading is not reported and the first edit is
    // compared with the loaded note.
    reported_ = document();
    cursor_ = QTextCursor(text_);
    connect(text_, &QTextDocument::contentsChanged, this, &NoteEditorController::onContentsChanged);
}

NoteEditorController::~NoteEditorController() = default;

// The returned reference points into the cache and is valid only until the next content change;
// copy what must outlive an edit.
const delta::Document& NoteEditorController::document() const {
    if (!document_)
        document_ = delta::readTextDocument(*text_);
    return *document_;
}

void NoteEditorController::onContentsChanged() {
    document_.reset();
    typingStyle_.reset();
    // Qt reports changes that change nothing (a format set to what it was).
    if (document() == reported_)
        return;
    // Updated before the signals go out, so a slot that edits the text again is compared with the
    // newest state.
    reported_ = document();
    emit documentChanged();
    emit changed();
}

qsizetype NoteEditorController::selectionBase() const {
    return placed_ ? cursor_.anchor() : -1;
}

qsizetype NoteEditorController::selectionStart() const {
    return placed_ ? cursor_.selectionStart() : -1;
}

qsizetype NoteEditorController::selectionEnd() const {
    return placed_ ? cursor_.selectionEnd() : -1;
}

qsizetype NoteEditorController::clamp(qsizetype offset) const {
    // characterCount includes the final paragraph separator: "abc" counts 4, so caret offsets run
    // from 0 to 3.
    return std::clamp<qsizetype>(offset, 0, text_->characterCount() - 1);
}

// The direction is kept: base 5 and extent 2 leave the anchor at 5 and the caret at 2, while
// selectionStart gives 2.
void NoteEditorController::setSelection(qsizetype base, qsizetype extent) {
    cursor_.setPosition(int(clamp(base)));
    cursor_.setPosition(int(clamp(extent)), QTextCursor::KeepAnchor);
    placed_ = true;
    typingStyle_.reset();
    emit cursorMoved();
    emit changed();
}

void NoteEditorController::followViewCursor(const QTextCursor& cursor) {
    const bool moved =
        !placed_ || cursor.position() != cursor_.position() || cursor.anchor() != cursor_.anchor();
    cursor_ = cursor;
    placed_ = true;
    // When the view merely echoes a cursorMoved, the position is unchanged; returning here keeps
    // the typing style just set and avoids a second changed signal.
    if (!moved)
        return;
    typingStyle_.reset();
    emit changed();
}

std::optional<Json> NoteEditorController::caretStyle() const {
    if (cursor_.hasSelection())
        return std::nullopt;
    if (typingStyle_)
        return typingStyle_;
    // An empty line has no character to read a style from; Qt types there
    // with the format the line carries over from the one before it.
    if (cursor_.block().length() == 1)
        return delta::textDocumentRunAttributes(cursor_.charFormat());
    return std::nullopt;
}

Json NoteEditorController::selectionStyle() const {
    if (!placed_)
        return Json::object();
    Json style =
        delta::commonFormat(document(), selectionStart(), selectionEnd() - selectionStart());
    if (const auto caret = caretStyle()) {
        // At such a caret only the line attributes come from the document; the character
        // attributes are replaced whole, so a key missing from the caret's style does not slip in
        // from the neighbouring text.
        style = characterPart(style, true);
        for (const auto& [key, value] : caret->items())
            style[key] = value;
    }
    return style;
}

std::set<std::string> NoteEditorController::selectionKeys() const {
    if (!placed_)
        return {};
    std::set<std::string> keys =
        delta::formatKeysIn(document(), selectionStart(), selectionEnd() - selectionStart());
    if (const auto caret = caretStyle())
        for (const auto& [key, value] : caret->items())
            keys.insert(key);
    return keys;
}

void NoteEditorController::formatSelection(const Json& attributes) {
    // With no caret placed yet, formatting acts at the end of the note.
    if (!placed_)
        setSelection(text_->characterCount() - 1, text_->characterCount() - 1);
    const qsizetype start = selectionStart();
    const qsizetype length = selectionEnd() - start;
    if (length > 0) {
        formatRange(start, length, attributes);
        return;
    }
    const Json lines = characterPart(attributes, true);
    const Json characters = characterPart(attributes, false);
    // The line part goes first because its content change resets typingStyle_; a style set before
    // it would be lost.
    if (!lines.empty())
        formatRange(start, 0, lines);
    if (characters.empty())
        return;
    const Json current = characterPart(selectionStyle(), false);
    // Null values remove keys here: bold in the current style combined with a null bold leaves no
    // bold for the next typed text.
    Json style = delta::composeAttributes(current, characters, false);
    cursor_.setCharFormat(delta::textDocumentRunFormat(style));
    typingStyle_ = std::move(style);
    emit cursorMoved();
    emit changed();
}

void NoteEditorController::toggle(const std::string& key, const Json& value) {
    const Json style = selectionStyle();
    const auto it = style.find(key);
    // A key with another value, or one that only part of the selection has, counts as absent, so
    // the toggle sets the value across the selection.
    const bool has = it != style.end() && *it == value;
    formatSelection(Json{{key, has ? Json() : value}});
}

void NoteEditorController::clearFormatting() {
    Json removal = Json::object();
    // Uses the keys found anywhere in the selection, not just the common ones, so formatting on a
    // part of it goes too.
    for (const std::string& key : selectionKeys())
        removal[key] = nullptr;
    if (!removal.empty())
        formatSelection(removal);
}

void NoteEditorController::applyInPlace(const delta::Delta& change) {
    // Plain offsets are saved because applying the change can move cursor_; they still fit
    // afterwards as the text keeps its length. Restoring the anchor first preserves the
    // selection's direction.
    const int anchor = cursor_.anchor();
    const int position = cursor_.position();
    delta::applyTextDocumentChange(*text_, change);
    cursor_.setPosition(anchor);
    cursor_.setPosition(position, QTextCursor::KeepAnchor);
    emit cursorMoved();
}

void NoteEditorController::formatRange(qsizetype index, qsizetype length, const Json& attributes) {
    const delta::Delta change = delta::formatTextChange(document(), index, length, attributes);
    if (change.empty())
        return;
    applyInPlace(change);
}

bool NoteEditorController::selectionInList() const {
    if (!placed_)
        return false;
    const auto lines = touchedLines(document(), selectionStart(), selectionEnd());
    return std::any_of(lines.begin(), lines.end(),
                       [](const delta::Line& line) { return !line.attribute("list").isEmpty(); });
}

bool NoteEditorController::selectionSpansLines() const {
    return placed_ && touchedLines(document(), selectionStart(), selectionEnd()).size() > 1;
}

void NoteEditorController::indentLines(int step) {
    if (!placed_)
        return;
    delta::Delta change;
    qsizetype at = 0;
    for (const delta::Line& line : touchedLines(document(), selectionStart(), selectionEnd())) {
        // A line without a usable indent counts as 0. Lines already at the limit are skipped, and
        // going from 1 to 0 writes null, which removes the attribute.
        const qint64 before =
            jsonWhole(line.attributes.value("indent", Json()), 1, kMaxIndent).value_or(0);
        const qint64 after = std::clamp<qint64>(before + step, 0, kMaxIndent);
        if (after == before)
            continue;
        const qsizetype lineBreak = line.start + line.length - 1;
        // Retains are relative to the end of the previous one. For two lines with breaks at 2 and
        // 5, the first skips 2 and marks 1, leaving at = 3; the second then skips 2.
        change.retain(lineBreak - at);
        change.retain(1, Json{{"indent", after > 0 ? Json(after) : Json()}});
        at = lineBreak + 1;
    }
    if (change.empty())
        return;
    applyInPlace(change);
}

void NoteEditorController::replaceRange(qsizetype start, qsizetype end,
                                        const delta::Delta& inserted) {
    start = clamp(start);
    // A reversed range collapses to an insertion at start, and the clamp keeps the note's final
    // line break out of the replaced range.
    end = std::max(start, clamp(end));
    delta::applyTextDocumentChange(*text_, delta::replaceChange(start, end - start, inserted));
    cursor_.setPosition(int(start + inserted.length()));
    placed_ = true;
    emit cursorMoved();
    emit changed();
}

bool NoteEditorController::canUndo() const {
    return text_->isUndoAvailable();
}

bool NoteEditorController::canRedo() const {
    return text_->isRedoAvailable();
}

// Qt moves cursor_ to the place of the undone edit, and the view is told to follow.
// documentChanged comes separately, from onContentsChanged, if the content differs.
void NoteEditorController::undo() {
    text_->undo(&cursor_);
    placed_ = true;
    emit cursorMoved();
    emit changed();
}

void NoteEditorController::redo() {
    text_->redo(&cursor_);
    placed_ = true;
    emit cursorMoved();
    emit changed();
}

} // namespace qv::notes_panel

#include "moc_note_editor_controller.cpp"
