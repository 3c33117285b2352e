#pragma once

// The controller of one note's editor: the note as an editable QTextDocument
// (kept exact through the rich-text bridge), the selection, the typing style
// of a collapsed cursor, formatting as the toolbar asks for it, replacing a
// range (paste), and the undo history, which starts empty.

#include "base/json/json.h"
#include "platform/delta/document.h"

#include <QObject>
#include <QTextCursor>
#include <optional>
#include <set>
#include <string>

class QTextDocument;

namespace qv::notes_panel {

class NoteEditorController : public QObject {
    Q_OBJECT
public:
    static constexpr double kBaseSize = 16;

    // Operations that do not read as a document give an empty one.
    explicit NoteEditorController(const Json& operations, QObject* parent = nullptr);
    ~NoteEditorController() override;

    QTextDocument* textDocument() const { return text_; }
    const delta::Document& document() const;
    Json operations() const { return document().toJson(); }

    // The selection; -1 for all three until a caret is placed.
    bool hasSelection() const { return placed_; }
    qsizetype selectionBase() const;
    qsizetype selectionStart() const;
    qsizetype selectionEnd() const;
    const QTextCursor& cursor() const { return cursor_; }
    void setSelection(qsizetype base, qsizetype extent);
    // The view's cursor after the operator moved it or typed.
    void followViewCursor(const QTextCursor& cursor);

    // What the selection has in common (with the typing style at a caret),
    // and every key found in it.
    Json selectionStyle() const;
    std::set<std::string> selectionKeys() const;
    // Character attributes on the selection (the typing style at a caret),
    // line attributes on its lines; a null value removes.
    void formatSelection(const Json& attributes);
    // The attribute removed when the selection has it with this value, else set.
    void toggle(const std::string& key, const Json& value);
    // Every attribute of the selection removed.
    void clearFormatting();
    void formatRange(qsizetype index, qsizetype length, const Json& attributes);
    // Whether a line the selection touches (the caret's line) is a list item,
    // and whether the selection reaches over a line break.
    bool selectionInList() const;
    bool selectionSpansLines() const;
    // The "indent" of every line the selection touches moved by step, within
    // 0 (no "indent") and 8, as one undo step.
    void indentLines(int step);
    // Replaces [start, end) and puts the caret after what was inserted.
    void replaceRange(qsizetype start, qsizetype end, const delta::Delta& inserted);

    bool canUndo() const;
    bool canRedo() const;
    void undo();
    void redo();

signals:
    // The content changed (typing, formatting, paste, undo).
    void documentChanged();
    // The content or the selection changed.
    void changed();
    // The controller moved the caret or set a typing style; a view follows.
    void cursorMoved();

private:
    void onContentsChanged();
    qsizetype clamp(qsizetype offset) const;
    // Applies a change that leaves the text's length alone, keeping the
    // selection where it was.
    void applyInPlace(const delta::Delta& change);
    // What text typed at a collapsed caret gets, where the document alone
    // does not tell: a style set there, or an empty line's carried format.
    std::optional<Json> caretStyle() const;

    QTextDocument* text_;
    QTextCursor cursor_;
    bool placed_ = false;
    mutable std::optional<delta::Document> document_;
    delta::Document reported_;
    std::optional<Json> typingStyle_;
};

} // namespace qv::notes_panel
