/*
 * Reads the service's note records into Note and NoteListItem and works out the texts a list entry
 * shows. Both fromJson methods use the same small field readers, so a bad field throws FormatError
 * and no half-filled record gets out. An entry made from a whole note gets its preview from
 * previewFromDelta, and displayTitle falls back on that preview when there is no title.
 */
#include "features/notes/note.h"

#include "base/errors.h"

#include <QRegularExpression>
#include <QStringList>

namespace qv::notes {

namespace {

constexpr qsizetype kPreviewLength = 120;
constexpr qsizetype kTitleWords = 10;

// Never returns, which is why the readers below can use the iterator right after calling it.
[[noreturn]] void refuse(const char* what) {
    throw FormatError(
        QStringLiteral("A note record is not valid: %1").arg(QString::fromUtf8(what)));
}

// Hands back the caller's own object, not a copy, so the result lives only as long as the
// argument.
const Json& objectOf(const Json& value) {
    if (!value.is_object())
        refuse("it is not an object");
    return value;
}

// A null counts as missing and is refused, but an empty text passes.
QString requiredText(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        refuse(key);
    return fromStd(it->get<std::string>());
}

// Absent and null both give nothing; an empty text is kept as a present value.
std::optional<QString> optionalText(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        refuse(key);
    return fromStd(it->get<std::string>());
}

// A value that is no text is refused by its key; a text that is no date fails in parseNoteDate,
// whose message quotes the text instead.
QDateTime requiredDate(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        refuse(key);
    return parseNoteDate(it->get<std::string>());
}

} // namespace

QDateTime parseNoteDate(const std::string& text) {
    const QString written = fromStd(text);
    static const QRegularExpression shape(QStringLiteral(
        R"(^\d{4}-\d{2}-\d{2}[T ]\d{2}:\d{2}(:\d{2}(\.\d+)?)?(Z|[+-]\d{2}:?\d{2})?$)"));
    // Checked before the write to position 10 below, which needs a text that long. The shape alone
    // lets 2024-02-30 through; the validity check after parsing stops it.
    if (!shape.match(written).hasMatch())
        throw FormatError(QStringLiteral("Not an ISO 8601 date-time: %1").arg(written.left(40)));
    QString normal = written;
    normal[10] = QLatin1Char('T');
    QDateTime parsed = QDateTime::fromString(normal, Qt::ISODateWithMs);
    if (!parsed.isValid())
        throw FormatError(QStringLiteral("Not an ISO 8601 date-time: %1").arg(written.left(40)));
    return parsed;
}

Note Note::fromJson(const Json& value) {
    const Json& object = objectOf(value);
    Note note;
    note.id = requiredText(object, "id");
    note.title = optionalText(object, "title");
    // Only the outer list is checked here; the operations in it are kept unread.
    if (const auto it = object.find("content"); it != object.end() && !it->is_null()) {
        if (!it->is_array())
            refuse("content");
        note.content = *it;
    }
    note.createdAt = requiredDate(object, "created_at");
    note.updatedAt = requiredDate(object, "updated_at");
    return note;
}

NoteListItem NoteListItem::fromJson(const Json& value) {
    const Json& object = objectOf(value);
    NoteListItem item;
    item.id = requiredText(object, "id");
    item.title = optionalText(object, "title");
    item.preview = optionalText(object, "preview");
    item.createdAt = requiredDate(object, "created_at");
    item.updatedAt = requiredDate(object, "updated_at");
    return item;
}

NoteListItem NoteListItem::fromNote(const Note& note) {
    // Filled by position, so it depends on the order of NoteListItem's fields.
    return {note.id, note.title, previewFromDelta(note.content), note.createdAt, note.updatedAt};
}

NoteListItem NoteListItem::copyWith(std::optional<QString> newTitle, bool clearTitle) const {
    NoteListItem copy = *this;
    // clearTitle wins even when a new title is passed.
    if (clearTitle)
        copy.title.reset();
    else if (newTitle)
        copy.title = std::move(newTitle);
    return copy;
}

QString NoteListItem::displayTitle() const {
    if (title && !title->trimmed().isEmpty())
        return title->trimmed();
    const QString text = preview ? preview->trimmed() : QString();
    if (text.isEmpty())
        return QStringLiteral("Untitled");
    // With Unicode properties on, \s also matches blanks such as the no-break space.
    static const QRegularExpression space(QStringLiteral("\\s+"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    const QStringList words = text.split(space, Qt::SkipEmptyParts);
    const QString joined = words.mid(0, kTitleWords).join(QLatin1Char(' '));
    return joined.size() < text.size() ? joined + QChar(0x2026) : joined;
}

std::optional<QString> previewFromDelta(const std::optional<Json>& content) {
    if (!content || !content->is_array())
        return std::nullopt;
    QString text;
    // Inserts are joined with nothing between them, because a format change can split a word:
    // "Hel" and "lo" give "Hello". Embeds, whose insert is not a text, are passed over.
    for (const Json& op : *content) {
        if (!op.is_object())
            continue;
        const auto insert = op.find("insert");
        if (insert != op.end() && insert->is_string())
            text += fromStd(insert->get<std::string>());
    }
    static const QRegularExpression space(QStringLiteral("\\s+"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    // Done before the cut, so runs of blanks and line breaks do not use up the 120 units.
    text = text.replace(space, QStringLiteral(" ")).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text.left(kPreviewLength);
}

} // namespace qv::notes
