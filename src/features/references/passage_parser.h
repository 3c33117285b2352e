#pragma once

#include <QString>
#include <optional>

// Reading a Bible reference typed into the passage search box.
namespace qv::references {

// A complete typed reference; a range covers at most 7 verses.
struct PassageRef {
    QString book; // canonical name
    int chapter = 1;
    int verseStart = 1;
    int verseEnd = 1;

    bool operator==(const PassageRef&) const = default;
};

// A reference still being typed, with the rest of its book name as a completion.
struct PartialRef {
    QString book; // canonical name
    int chapter = 1;
    int verse = 1;
    bool hasNumbers = false;
    std::optional<QString> completion;
    // A chapter typed beyond the book's last (chapter then holds the last):
    // the number as typed.
    std::optional<int> missingChapter;

    bool operator==(const PartialRef&) const = default;
};

// "john 3:16-18", "john three sixteen to eighteen"; nullopt when the text is no
// complete reference to a known book.
std::optional<PassageRef> parsePassage(const QString& text);

// "1 co", "rom 8", "psa 23 4"; nullopt when the text does not begin with a book
// name that resolves or when anything but whole numbers follows it. strictBook
// refuses ambiguous prefixes instead of taking the first book in canonical order.
std::optional<PartialRef> parsePartialReference(const QString& text, bool strictBook = false);

} // namespace qv::references
