#pragma once

// What the preacher reads aloud while a verse the reading put up is shown.
//
// A verse number, or a reference, may put up the right number in the wrong
// chapter: "verse 5" said in the main text while the preacher goes on to read
// the fifth verse of the passage cited a minute ago. The words said after it
// are compared with every verse they may be reading: the one shown and the
// verse after it (reading on), and the verse of that number in every other
// chapter being read (the main text, the place, the last citation, the
// service's readings). When they clearly read another chapter's verse than
// the one shown, that verse is the one to show.

#include "features/speech_reading/target_verse.h"

#include <QList>
#include <QStringList>
#include <optional>

namespace qv::speech_reading {

class ReadAloud {
public:
    // Words compared after a verse went up: a verse and a half read aloud.
    static constexpr int kMostWords = 40;

    // The verses compared while `shown` is up, in this order: `shown`, the
    // verse after it, then the verse (or range) of its number in each of the
    // `chapters` (a verse of each) other than its own, each chapter once.
    // Verses a chapter lacks are left out.
    static QList<TargetVerse> compared(const TargetVerse& shown,
                                       const QList<TargetVerse>& chapters);

    // `shown` went up; the words heard from word `from` on (counted over the
    // session's words) are compared. `heard`: the words of lines kept
    // already, the first at `heardStart`.
    void watch(const TargetVerse& shown, const QList<TargetVerse>& chapters, qint64 from,
               const QStringList& heard = {}, qint64 heardStart = 0);
    void stop();
    bool watching() const { return shown_.has_value(); }
    const std::optional<TargetVerse>& shown() const { return shown_; }
    // The verses whose texts are compared, `shown` first.
    const QList<TargetVerse>& verses() const { return verses_; }
    // Changes with every watch: texts asked for an earlier one are not set.
    quint64 generation() const { return generation_; }
    // The texts of verses(), in their order; nothing is compared before.
    void setTexts(quint64 generation, const QStringList& texts);
    bool hasTexts() const { return watching() && texts_.size() == verses_.size(); }

    // A line kept, its first word at `start`.
    void keep(const QStringList& words, qint64 start);
    // The words compared so far, with the words still coming (the first at
    // `comingStart`).
    QStringList said(const QStringList& coming, qint64 comingStart) const;
    // The verse the words clearly read instead of the one shown; nothing
    // while they read the one shown, the verse after it, or none clearly.
    std::optional<TargetVerse> readInstead(const QStringList& coming, qint64 comingStart) const;
    // The words clearly read the verse shown, or read on into the next.
    bool readsShown(const QStringList& coming, qint64 comingStart) const;
    // All the words compared have been said.
    bool spent(qint64 heardUpTo) const { return watching() && heardUpTo - from_ >= kMostWords; }

private:
    std::optional<TargetVerse> shown_;
    QList<TargetVerse> verses_;
    // The first verses of verses_ that are the one shown read on.
    qsizetype confirming_ = 0;
    QStringList texts_;
    qint64 from_ = 0;
    QStringList kept_;
    quint64 generation_ = 0;
};

} // namespace qv::speech_reading
