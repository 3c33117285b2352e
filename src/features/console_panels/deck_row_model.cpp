/*
 * Maps a deck item to the texts and preview mark of its row, and to the controller calls that
 * preview it or put it live. The three public functions each find the item's kind by dynamic_cast,
 * in the order verse, word, Strong's entry. A verse or word item without its content matches no
 * branch and gives an empty model or no call. The preview mark is not stored in the item: it is
 * worked out from the VersesState passed in, so the model has to be built again when that state
 * changes.
 */
#include "features/console_panels/deck_row_model.h"

#include "base/async/spawn.h"
#include "features/verses/verses_controller.h"
#include "features/verses/widgets/kjv_formatted_text.h"
#include "platform/state/container.h"

namespace qv::console_panels {

namespace {

using verses::DeckStrongs;
using verses::DeckVerse;
using verses::DeckWord;

const QString kDash = QStringLiteral(" \u2014 ");
const QString kDot = QStringLiteral(" \u00B7 ");

// A missing end verse counts as the start verse. Verse 16 with no end therefore equals 16 to 16,
// but not 16 to 17.
bool samePassage(const verses::VerseRef& a, const verses::VerseRef& b) {
    return a.book == b.book && a.chapter == b.chapter && a.verse == b.verse &&
           a.verseEnd.value_or(a.verse) == b.verseEnd.value_or(b.verse);
}

// Takes the first definition that has text, in the order of the meanings. With none the result is
// empty, and the row has a blank subtitle.
QString firstDefinition(const verses::WordEntry& word) {
    for (const verses::WordMeaning& meaning : word.meanings)
        for (const verses::WordDefinition& d : meaning.definitions)
            if (!d.definition.isEmpty())
                return d.definition;
    return {};
}

// The subtitle and copyText keep the verse text as it is; only the first text of the copy record
// goes through kjvStripBrackets().
DeckRowModel verseRow(const verses::VerseRef& ref, const verses::VersesState& s) {
    const QString display = ref.displayRef();
    return {.title = display,
            .subtitle = ref.text,
            .inPreview = s.previewVerse && samePassage(*s.previewVerse, ref),
            .copyText = display + kDash + ref.text,
            .copyRecord = verses::CopiedVerse{display + kDash + verses::kjvStripBrackets(ref.text),
                                              display, ref.text}};
}

// Words are compared without regard to case, so "Grace" in preview marks a deck row for "grace".
// No copy record is set, which leaves copyText for the clipboard.
DeckRowModel wordRow(const verses::WordEntry& word, const verses::VersesState& s) {
    return {.title = word.word,
            .subtitle = firstDefinition(word),
            .inPreview =
                s.previewWord && s.previewWord->word.compare(word.word, Qt::CaseInsensitive) == 0,
            .copyText = word.asPlainText()};
}

DeckRowModel strongsRow(const DeckStrongs& item, const verses::VersesState& s) {
    const auto& tag = item.tag;
    // The subtitle names the verse and the English word only when the tag has both. With one of
    // them missing it falls back to the entry's definition.
    const bool both = tag.verseRef && tag.englishWord;
    const auto& staged = s.previewStrongs;
    // The id alone is not enough: one entry can be in the deck under different verses or words,
    // and just the row whose tag matches too is marked.
    return {.title = item.entry.id + kDot + item.entry.lemma,
            .subtitle = both ? *tag.verseRef + kDot + *tag.englishWord : item.entry.definition,
            .inPreview = staged && staged->entry.id == item.entry.id &&
                         staged->tag.verseRef == tag.verseRef &&
                         staged->tag.englishWord == tag.englishWord,
            .copyText = item.entry.id + QLatin1Char(' ') + item.entry.lemma + QLatin1Char('\n') +
                        item.entry.definition};
}

} // namespace

// A new kind of item needs a branch here and in both functions below; without one its row is blank
// and its taps do nothing.
DeckRowModel deckRowModel(const verses::DeckItem& item, const verses::VersesState& s) {
    if (const auto* verse = dynamic_cast<const DeckVerse*>(&item); verse && verse->ref)
        return verseRow(*verse->ref, s);
    if (const auto* word = dynamic_cast<const DeckWord*>(&item); word && word->word)
        return wordRow(*word->word, s);
    if (const auto* strongs = dynamic_cast<const DeckStrongs*>(&item))
        return strongsRow(*strongs, s);
    return {};
}

void previewDeckItem(state::Container& container, const verses::DeckItem& item) {
    auto& verses = container.notifier(verses::versesControllerProvider);
    if (const auto* verse = dynamic_cast<const DeckVerse*>(&item); verse && verse->ref) {
        const verses::VerseRef& r = *verse->ref;
        // The verse path is asynchronous: spawn() starts the task and this function returns
        // without waiting for its result. The word and Strong's branches are plain calls.
        spawn(verses.previewRef(r.book, r.chapter, r.verse, r.verseEnd));
    } else if (const auto* word = dynamic_cast<const DeckWord*>(&item); word && word->word) {
        verses.sendWordToPreview(word->word);
    } else if (const auto* strongs = dynamic_cast<const DeckStrongs*>(&item)) {
        // The stored page goes along, so the entry opens at the page kept with the deck item.
        verses.sendStrongsToPreview(strongs->entry, strongs->tag, strongs->page);
    }
}

// Mirrors previewDeckItem() branch for branch, with the present calls in place of the preview
// ones.
void presentDeckItem(state::Container& container, const verses::DeckItem& item) {
    auto& verses = container.notifier(verses::versesControllerProvider);
    if (const auto* verse = dynamic_cast<const DeckVerse*>(&item); verse && verse->ref) {
        const verses::VerseRef& r = *verse->ref;
        spawn(verses.presentRef(r.book, r.chapter, r.verse, r.verseEnd));
    } else if (const auto* word = dynamic_cast<const DeckWord*>(&item); word && word->word) {
        verses.presentWord(word->word);
    } else if (const auto* strongs = dynamic_cast<const DeckStrongs*>(&item)) {
        verses.presentStrongs(strongs->entry, strongs->tag, strongs->page);
    }
}

} // namespace qv::console_panels
