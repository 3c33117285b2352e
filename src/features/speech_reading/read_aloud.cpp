/*
 * Gathers the words heard since a verse went up and scores them against the verses that may be
 * being read. A round starts in watch(), its texts arrive later through setTexts(), and keep()
 * adds words as lines are kept. The two judging methods change no state and answer nothing or
 * false until the texts are in. Verses and texts share one index, which tells a confirming match
 * from a replacing one.
 */
#include "features/speech_reading/read_aloud.h"

#include "features/speech_reading/reading_place.h"

#include <algorithm>

namespace qv::speech_reading {

namespace {

bool aloudSameChapter(const TargetVerse& a, const TargetVerse& b) {
    return a.book == b.book && a.chapter == b.chapter;
}

} // namespace

QList<TargetVerse> ReadAloud::compared(const TargetVerse& shown,
                                       const QList<TargetVerse>& chapters) {
    QList<TargetVerse> verses{shown};
    if (const std::optional<TargetVerse> next = ReadingPlace::step(shown, 1))
        verses.append(*next);
    // Chapters tried are listed apart from the verses found, so a chapter lacking the verse still
    // counts as tried.
    QList<TargetVerse> seen{shown};
    for (const TargetVerse& chapter : chapters) {
        if (std::any_of(seen.begin(), seen.end(),
                        [&](const TargetVerse& c) { return aloudSameChapter(c, chapter); }))
            continue;
        seen.append(chapter);
        if (const std::optional<TargetVerse> there =
                ReadingPlace::verseOf(chapter, shown.verse, shown.verseEnd))
            verses.append(*there);
    }
    return verses;
}

void ReadAloud::watch(const TargetVerse& shown, const QList<TargetVerse>& chapters, qint64 from,
                      const QStringList& heard, qint64 heardStart) {
    ++generation_;
    shown_ = shown;
    verses_ = compared(shown, chapters);
    // Entries from other chapters never share the shown one's chapter, so a second entry that does
    // is the verse after it. At a chapter's last verse only index 0 confirms.
    confirming_ = verses_.size() > 1 && aloudSameChapter(verses_[1], shown) ? 2 : 1;
    texts_.clear();
    from_ = from;
    kept_.clear();
    // Needs shown_ and from_ set first: with from 100 and heardStart 95, the first five words are
    // dropped.
    keep(heard, heardStart);
}

void ReadAloud::stop() {
    ++generation_;
    shown_.reset();
    verses_.clear();
    texts_.clear();
    kept_.clear();
}

void ReadAloud::setTexts(quint64 generation, const QStringList& texts) {
    if (generation != generation_ || !watching() || texts.size() != verses_.size())
        return;
    texts_ = texts;
}

void ReadAloud::keep(const QStringList& words, qint64 start) {
    if (!watching())
        return;
    for (qsizetype i = 0; i < words.size(); ++i)
        if (start + i >= from_ && kept_.size() < kMostWords)
            kept_.append(words[i]);
}

QStringList ReadAloud::said(const QStringList& coming, qint64 comingStart) const {
    QStringList words = kept_;
    // Coming words only fill the room kept_ leaves under the limit.
    for (qsizetype i = 0; i < coming.size() && words.size() < kMostWords; ++i)
        if (comingStart + i >= from_)
            words.append(coming[i]);
    return words;
}

std::optional<TargetVerse> ReadAloud::readInstead(const QStringList& coming,
                                                  qint64 comingStart) const {
    if (!hasTexts() || verses_.size() <= confirming_)
        return std::nullopt;
    const std::optional<qsizetype> best =
        ReadingPlace::clearBest(said(coming, comingStart), texts_);
    // With two confirming verses, telling-word counts of 1, 0, 3 give index 2, another chapter's
    // verse; 2, 0, 3 is too close and gives nothing.
    if (!best || *best < confirming_)
        return std::nullopt;
    return verses_[*best];
}

bool ReadAloud::readsShown(const QStringList& coming, qint64 comingStart) const {
    if (!hasTexts())
        return false;
    const std::optional<qsizetype> best =
        ReadingPlace::clearBest(said(coming, comingStart), texts_);
    // False also when no verse is clearly ahead, so it does not imply another is being read.
    return best && *best < confirming_;
}

} // namespace qv::speech_reading
