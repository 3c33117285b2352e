#pragma once

// A rich-text document held in an editable QTextDocument and read back without
// loss. Every run keeps its whole attribute object (unknown keys and their
// order included) in a property of its character format, every line keeps the
// attributes of its line break in its block format, and an embed keeps its
// object; what Qt draws (weight, colour, alignment, lists) is derived from
// them. Characters Qt would turn into paragraph breaks ("\r", U+2029) sit in
// the text as U+FFFC holding the original, so offsets stay those of the model.

#include "platform/delta/document.h"

#include <QString>

class QTextCharFormat;
class QTextDocument;

namespace qv::delta {

struct EditorLook {
    QString fontFamily;    // empty: the application font's family
    double pixelSize = 16; // base size; "size" values are pixels
};

// Replaces the whole content and sets the base font; runs without "color" take
// the viewer's text colour. The undo history is left to the caller.
void writeTextDocument(QTextDocument& target, const Document& document, const EditorLook& look);

// The document the QTextDocument holds now. Lines that Qt took out of a list
// (Backspace at the start of an item) lose their "list".
Document readTextDocument(const QTextDocument& source);

// Applies a change of the model (retains with attributes, inserts, deletes) to
// the QTextDocument in place, as one undo step; reading it afterwards gives the
// model's document composed with the change. ArgumentError when the change
// reaches past the end.
void applyTextDocumentChange(QTextDocument& target, const Delta& change);

// The character format a run with these attributes gets (for the typing style
// of a cursor: text typed with it reads back with these attributes).
QTextCharFormat textDocumentRunFormat(const Json& attributes);
// The attributes text typed with this character format reads back with.
Json textDocumentRunAttributes(const QTextCharFormat& format);

} // namespace qv::delta
