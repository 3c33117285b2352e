#include "features/speech_reading/sermon_reading.h"

#include "features/bibles/passage_lines.h"
#include "features/speech_reading/spoken_line.h"
#include "features/speech_reading/spoken_numbers.h"
#include "features/speech_reading/verse_request.h"

#include <QSet>
#include <algorithm>

namespace qv::speech_reading {

namespace {

bool sameVerseStart(const TargetVerse& a, const TargetVerse& b) {
    return a.book == b.book && a.chapter == b.chapter && a.verse == b.verse;
}

QStringList readingWords(const QString& text) {
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return text.split(space, Qt::SkipEmptyParts);
}

// The words said after "verse N" (or "verses N and M"): what the preacher
// reads or says of the verse.
QStringList wordsAfterVerseNumber(const QString& normalizedLine) {
    const QStringList words = normalizedLine.split(u' ', Qt::SkipEmptyParts);
    qsizetype at = words.indexOf(QStringLiteral("verse"));
    if (const qsizetype plural = words.indexOf(QStringLiteral("verses"));
        plural >= 0 && (at < 0 || plural < at))
        at = plural;
    if (at < 0)
        return {};
    ++at;
    static const QSet<QString> joining = {QStringLiteral("and"), QStringLiteral("through"),
                                          QStringLiteral("to"), QStringLiteral("thru")};
    while (at < words.size() &&
           (words[at].front().isDigit() || joining.contains(words[at]) || isNumberWord(words[at])))
        ++at;
    return words.mid(at);
}

// A word after a request's number that opens a clause which may still make
// it a song's or another time's ("next verse we will sing").
bool opensAClause(const QString& word) {
    static const QSet<QString> words = {
        QStringLiteral("we"),   QStringLiteral("you"),  QStringLiteral("they"),
        QStringLiteral("i"),    QStringLiteral("he"),   QStringLiteral("she"),
        QStringLiteral("it"),   QStringLiteral("will"), QStringLiteral("shall"),
        QStringLiteral("is"),   QStringLiteral("was"),  QStringLiteral("are"),
        QStringLiteral("for"),  QStringLiteral("that"), QStringLiteral("which"),
        QStringLiteral("with"), QStringLiteral("at"),   QStringLiteral("on"),
        QStringLiteral("to"),   QStringLiteral("as"),   QStringLiteral("when"),
        QStringLiteral("if"),   QStringLiteral("next"), QStringLiteral("last"),
        QStringLiteral("our"),  QStringLiteral("my"),   QStringLiteral("the")};
    return words.contains(word);
}

// The reading of a service a passage's book makes it: a gospel, a psalm.
bool readingIsIn(ServiceReading reading, const std::optional<TargetVerse>& passage) {
    if (!passage)
        return false;
    static const QSet<QString> gospels = {QStringLiteral("Matthew"), QStringLiteral("Mark"),
                                          QStringLiteral("Luke"), QStringLiteral("John")};
    return (reading == ServiceReading::gospel && gospels.contains(passage->book)) ||
           (reading == ServiceReading::psalm && passage->book == u"Psalms");
}

// "verses 22 through 24", "verses 22-24": the words still coming end on the
// end of a range in figures, which nothing said next widens.
bool wordsEndARange(const QString& text) {
    const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return false;
    const auto figures = [](QStringView word) {
        return !word.isEmpty() &&
               std::all_of(word.begin(), word.end(), [](QChar c) { return c.isDigit(); });
    };
    static const QRegularExpression joined(QStringLiteral("^\\d+[-\u2013]\\d+$"));
    const QString& last = words.last();
    if (joined.match(last).hasMatch())
        return true;
    if (words.size() < 3 || !figures(last))
        return false;
    const QString& joiner = words[words.size() - 2];
    const bool joins =
        joinsARange(bareWord(joiner)) || (joiner.size() == 1 && joinsARange(QStringView(joiner)));
    const QString first = bareWord(words[words.size() - 3]);
    return joins && !endsASentence(words[words.size() - 3]) &&
           (figures(first) || isNumberWord(first));
}

// The candidate the words said after "verse N" read: the one whose telling
// words stand out, else the one alone they open, else the one alone that has
// the first word read that tells them apart.
std::optional<qsizetype> readOf(const QStringList& said, const QStringList& texts) {
    if (const std::optional<qsizetype> best = ReadingPlace::clearBest(said, texts))
        return best;
    if (const std::optional<qsizetype> opened = ReadingPlace::opensOne(said, texts))
        return opened;
    return ReadingPlace::toldApart(said, texts);
}

// Where the words name the book last: the last word of its name ("john" of
// "1 John"; "psalm" for the Psalms).
std::optional<qsizetype> lastWordOfBook(const QStringList& words, const QString& book) {
    QString key = bareWord(book.section(u' ', -1));
    if (key == u"psalms")
        key = QStringLiteral("psalm");
    if (key.isEmpty())
        return std::nullopt;
    for (qsizetype i = words.size() - 1; i >= 0; --i)
        if (bareWord(words[i]).startsWith(key))
            return i;
    return std::nullopt;
}

bool isMove(const SermonCommand& command) {
    return std::holds_alternative<NextVerseCommand>(command) ||
           std::holds_alternative<PreviousVerseCommand>(command) ||
           std::holds_alternative<GotoVerseCommand>(command) ||
           std::holds_alternative<GotoChapterCommand>(command);
}

} // namespace

std::optional<std::pair<QString, int>> passageIn(const std::map<int, QString>& verses, int verse,
                                                 std::optional<int> verseEnd) {
    const auto found = verses.find(verse);
    if (found == verses.end())
        return std::nullopt;
    const int last = bibles::passageEnd(verse, verseEnd.value_or(verse));
    QStringList lines;
    int reached = verse;
    for (auto it = found; it != verses.end() && it->first <= last; ++it) {
        lines.append(bibles::passageLine(it->first, it->second));
        reached = it->first;
    }
    if (reached == verse)
        return std::pair{found->second, verse};
    return std::pair{lines.join(u'\n'), reached};
}

bool opensWith(const QString& verseText, const QStringList& said) {
    if (said.isEmpty())
        return false;
    const QStringList own = readingWords(verseText);
    qsizetype j = 0;
    for (qsizetype i = 0; i < said.size() && i < 3; ++i, ++j) {
        while (j < own.size() && bareWord(own[j]).isEmpty())
            ++j;
        if (j == own.size() || bareWord(own[j]) != said[i])
            return false;
    }
    return true;
}

SpokenWindow readingWindow(const QStringList& recentWords, qsizetype lineCount,
                           const std::function<const QString&(qsizetype)>& lineAt,
                           const QString& partial, const QString& line, int windowWords) {
    // "The story is in 1 Samuel chapter 17, if you want to follow along on
    // your phones": a long line's reference stays in what is read of it.
    if (const QStringList said = readingWords(line); said.size() > windowWords)
        return {said, {0}};
    QStringList all = recentWords;
    // Where the kept lines start among the recent words: without a mark, a
    // line's end is a sentence's end.
    QList<qsizetype> starts;
    qsizetype end = all.size();
    // A line just kept is in the words before it is among the lines.
    const qsizetype kept = lineCount + (line.isEmpty() ? 0 : 1);
    for (qsizetype l = kept - 1; l >= 0 && end > 0; --l) {
        const QStringList words = readingWords(l < lineCount ? lineAt(l) : line);
        if (words.isEmpty())
            continue;
        const qsizetype start = end - words.size();
        if (start < 0 || all[end - 1] != words.last())
            break;
        starts.prepend(start);
        end = start;
    }
    const QStringList coming = readingWords(partial);
    if (!coming.isEmpty())
        starts.append(all.size());
    all.append(coming);
    QStringList window = SpokenReferenceDetector::window(all, windowWords);
    const qsizetype cut = all.size() - window.size();
    QList<qsizetype> lineStarts;
    for (qsizetype start : starts)
        if (start - cut > 0)
            lineStarts.append(start - cut);
    if (!lineStarts.isEmpty() || !window.isEmpty())
        lineStarts.prepend(0);
    return {std::move(window), std::move(lineStarts)};
}

// ---------------------------------------------------------------- requests

std::optional<SermonCommand>
SermonReading::requestIn(const QString& line, const QList<bibles::BibleVersion>& versions) const {
    std::optional<SermonCommand> command = classifier_.classify(line, versions);
    // "Back to our passage": the main text again, at the verse last shown
    // in it.
    if (!command && returnsToMainText(SermonCommandClassifier::normalize(line)))
        if (const std::optional<TargetVerse> mainText = place_.mainText())
            command = GotoVerseCommand{mainText->verse, mainText->verseEnd};
    return command;
}

qint64 SermonReading::requestEndInLine(const QString& normalizedLine) const {
    return host_.wordsKept() - wordsAfterVerseNumber(normalizedLine).size();
}

std::optional<SermonReading::RequestComing>
SermonReading::requestComing(const QString& partial, const QList<bibles::BibleVersion>& versions) {
    // "verse 7" may yet be "verse 7 and 8", "verse 7 of the hymn".
    if ((wordsEndOnANumber(partial) && !wordsEndARange(partial)) || wordsEndOnARangeWord(partial))
        return std::nullopt;
    const QStringList words = readingWords(partial);
    if (words.size() < 2)
        return std::nullopt;
    const auto classify = [&](qsizetype count) {
        return classifier_.classify(words.mid(0, count).join(u' '), versions);
    };
    const std::optional<SermonCommand> command = classify(words.size());
    // Only moves are worth the wait; a define or a version waits for its line.
    if (!command || !(std::holds_alternative<NextVerseCommand>(*command) ||
                      std::holds_alternative<PreviousVerseCommand>(*command) ||
                      std::holds_alternative<GotoVerseCommand>(*command)))
        return std::nullopt;
    // Where the request's own words end: the fewest words that ask for it,
    // from which on every longer start of the line asks the same; "the next"
    // asks as "the next verse" does, and the word "verse" is the request's.
    qsizetype end = words.size();
    while (end > 1 && classify(end - 1) == command)
        --end;
    while (end < words.size() &&
           (bareWord(words[end]) == QStringLiteral("verse") ||
            bareWord(words[end]) == QStringLiteral("verses")) &&
           !endsASentence(words[end - 1]))
        ++end;
    const bool goesToVerse = std::holds_alternative<GotoVerseCommand>(*command);
    // "Verse N" where a place is being read: which chapters' verse it may be,
    // and whether the words right after it name one ("the 8th verse of that
    // psalm").
    const std::optional<TargetVerse> up = goesToVerse ? shown() : std::nullopt;
    const QString normalized = SermonCommandClassifier::normalize(partial);
    const MovePlaces places = movePlaces(normalized, up);
    const QList<TargetVerse> candidates =
        goesToVerse ? verseCandidates(places, std::get<GotoVerseCommand>(*command).verse,
                                      std::get<GotoVerseCommand>(*command).verseEnd)
                    : QList<TargetVerse>{};
    // The request's words reach past "of that psalm", which the classifier
    // reads as part of it.
    const PassageNamedAfter namedAfter =
        goesToVerse ? passageNamedAfter(wordsAfterVerseNumber(normalized), candidates, up)
                    : PassageNamedAfter{};
    const std::optional<qsizetype> named = namedAfter.candidate;
    const qsizetype after = words.size() - end;
    // Its sentence ended ("Verse 2: and the younger ..." too): nothing said
    // after it changes it.
    const bool sentenceEnded = endsASentence(words[end - 1]);
    // "Go back to the 8th verse of that psalm": the words that name the
    // passage end the request; no singer's verse is named so.
    if (named)
        return RequestComing{*command, std::min(words.size(), end + namedAfter.words)};
    // "Let's read verses 22 through 24": the range's end in figures ends the
    // request where no song is in the service to give it to singers.
    if (after < 1 && !sentenceEnded &&
        !(goesToVerse && wordsEndARange(partial) && !songInService(partial, end)))
        return std::nullopt;
    if (!sentenceEnded && after > 0) {
        const QString next = bareWord(words[end]);
        // "verse 3 of Amazing Grace", "the next verse in the hymn": whose
        // verse it is comes with the line.
        static const QSet<QString> belongs = {QStringLiteral("of"), QStringLiteral("in"),
                                              QStringLiteral("from")};
        if (belongs.contains(next))
            return std::nullopt;
        if (goesToVerse) {
            // "Verse 3 is for the choir alone", "verse one everybody sings":
            // what a verse number is said of comes in the clause after it.
            // Where a passage is being read, a clause that cannot be said of
            // who sings it ("verse 28, she said", "verse 24 for a minute")
            // goes at once; one that still may waits a few more words (a
            // mark that ends the sentence ends the wait), and a song's never
            // acts. Singing heard just before keeps the wait.
            const QStringList clause = words.mid(end);
            const bool lastOfItsChapter =
                !candidates.isEmpty() &&
                !ReadingPlace::verseOf(candidates[0],
                                       candidates[0].verseEnd.value_or(candidates[0].verse) + 1);
            const VerseClause said = clauseAfterAVerse(clause, lastOfItsChapter);
            if (said == VerseClause::song)
                return std::nullopt;
            // Singing named just before: any clause may still give the verse
            // to a singer ("verse 5 goes to the soloist"). No song up nor
            // named lately: nobody is given a verse to sing, so the clause
            // cannot make it a song's.
            // Words that give a verse to someone ("verse 3 is for the choir",
            // "verse two is just the ladies", "verse 5 goes to") wait for the
            // clause even with no song known: a hymn sung from a book shows
            // no song on screen.
            static const QSet<QString> givesAVerse = {QStringLiteral("is"), QStringLiteral("goes"),
                                                      QStringLiteral("just"),
                                                      QStringLiteral("only")};
            const bool waits =
                songNearby(partial, end) ||
                (candidates.isEmpty()
                     ? opensAClause(next) || next == u"everybody" || next == u"everyone"
                     : said == VerseClause::open &&
                           (givesAVerse.contains(next) || songInService(partial, end)));
            if (waits && after < kWordsAfterAVerse)
                return std::nullopt;
        } else {
            // "next verse we will sing": a clause that may still make it a
            // song's or another time's; a few words tell.
            if (opensAClause(next) && after < kWordsAfterAClause)
                return std::nullopt;
        }
    }
    // "The second verse is for the choir": a verse named by its ordinal is
    // how a hymn's verses are named, so its sentence is waited for.
    if (goesToVerse && !sentenceEnded &&
        (bareWord(words[end - 1]) == QStringLiteral("verse") ||
         bareWord(words[end - 1]) == QStringLiteral("verses")))
        return std::nullopt;
    // "Verse N" that several chapters being read have, none of them known at
    // the number (verse_request.h) nor named after it: the words read after
    // it tell which chapter's verse, so they are waited for, also after a
    // colon.
    if (goesToVerse && !named) {
        const bool severalChapters =
            candidates.size() > 1 && !sentToPlace(places) &&
            !verseKnownAtItsNumber(candidates, up, places.place, places.mainText, readAloudShown_);
        // Words that already read one chapter's verse clearly need not wait
        // for more.
        if (severalChapters &&
            ReadingPlace::tellingWordsSaid(wordsAfterVerseNumber(normalized)) <
                kTellingWordsToCompare &&
            !readsOneClearly(std::get<GotoVerseCommand>(*command), normalized, up))
            return std::nullopt;
    }
    return RequestComing{*command, end};
}

bool SermonReading::songNearby(const QString& partial, qsizetype requestEnd) const {
    const QStringList& recent = host_.recentWords();
    QStringList words = recent.mid(std::max<qsizetype>(0, recent.size() - kSongNearbyWords));
    words.append(readingWords(partial).mid(0, requestEnd));
    const QStringList plain =
        SermonCommandClassifier::normalize(words.join(u' ')).split(u' ', Qt::SkipEmptyParts);
    return bool(cuesOf(plain) & SentenceCue::song);
}

bool SermonReading::songInService(const QString& partial, qsizetype requestEnd) {
    if (host_.songUp() || songNearby(partial, requestEnd))
        return true;
    return songNamedAt_ && host_.wordsKept() - *songNamedAt_ < kSongInServiceWords;
}

void SermonReading::keep(const QStringList& words, qint64 start) {
    readAloud_.keep(words, start);
    const QStringList plain =
        SermonCommandClassifier::normalize(words.join(u' ')).split(u' ', Qt::SkipEmptyParts);
    if (cuesOf(plain) & SentenceCue::song)
        songNamedAt_ = start + words.size();
}

void SermonReading::move(const SermonCommand& command, const QString& line, qint64 from) {
    if (!isMove(command))
        return;
    const bool goLive = live();
    const bool acts = host_.acts();
    const std::optional<TargetVerse> target = acts ? host_.shown(goLive) : std::nullopt;
    const MovePlaces places = movePlaces(line, target);
    const std::optional<TargetVerse>& detour = places.detour;
    const std::optional<TargetVerse>& place = places.place;

    if (const auto* c = std::get_if<GotoVerseCommand>(&command)) {
        [&] {
            if (c->verse <= 0 || !acts)
                return;
            if (!place) {
                host_.gotoVerseShown(c->verse, c->verseEnd, goLive);
                return;
            }
            QList<TargetVerse> candidates = verseCandidates(places, c->verse, c->verseEnd);
            if (candidates.isEmpty())
                return;
            // "The 8th verse of that psalm": the chapter named after the
            // number.
            if (const PassageNamedAfter named =
                    passageNamedAfter(wordsAfterVerseNumber(line), candidates, target);
                named.candidate) {
                moveInReadingPlace(candidates[*named.candidate], target, goLive, from);
                return;
            }
            // The verse known at its number stands unless the words read
            // after it clearly read another.
            if (const std::optional<qsizetype> known =
                    sentToPlace(places) ? std::optional<qsizetype>(0)
                                        : verseKnownAtItsNumber(candidates, target, place,
                                                                places.mainText, readAloudShown_))
                candidates.move(*known, 0);
            const QStringList said = wordsAfterVerseNumber(line);
            if (candidates.size() > 1 && !said.isEmpty()) {
                // The chapters being read were read as they were named: the
                // move does not wait on the database.
                if (const std::optional<QStringList> texts = textsAtHand(candidates)) {
                    const std::optional<qsizetype> best = readOf(said, *texts);
                    moveInReadingPlace(candidates[best.value_or(0)], target, goLive, from);
                    return;
                }
            }
            if (candidates.size() > 1 && said.size() >= kWordsToOpenAVerse) {
                // The one the words clearly read; the place when none stands
                // out.
                host_.readTexts(
                    candidates, [] { return true; },
                    [this, candidates, said, target, goLive, from](const QStringList& texts) {
                        const std::optional<qsizetype> best = readOf(said, texts);
                        moveInReadingPlace(candidates[best.value_or(0)], target, goLive, from);
                    });
                return;
            }
            moveInReadingPlace(candidates[0], target, goLive, from);
        }();
    } else if (std::holds_alternative<PreviousVerseCommand>(command) ||
               std::holds_alternative<NextVerseCommand>(command)) {
        const int step = std::holds_alternative<NextVerseCommand>(command) ? 1 : -1;
        if (detour)
            moveInReadingPlace(ReadingPlace::step(*detour, step), target, goLive, from);
        else if (place)
            moveInReadingPlace(ReadingPlace::step(*place, step), target, goLive, from);
        else if (acts)
            host_.stepShown(step, goLive);
    } else if (const auto* c = std::get_if<GotoChapterCommand>(&command)) {
        // In the book being read, or the one shown.
        const std::optional<TargetVerse> from_ = place ? place : target;
        if (from_) {
            const int chapter = c->chapter > 0 ? c->chapter : from_->chapter + c->step;
            moveInReadingPlace(
                ReadingPlace::chapterOf(*from_, chapter, c->verse.value_or(1), c->verseEnd), target,
                goLive, from);
        }
    }
    // The verse left is not put back by an echo of it for a while.
    if (const std::optional<TargetVerse> left = detour ? detour : place ? place : target)
        suppressedUntil_[left->key()] = host_.wordsHeard() + kSuppressAfterMoveWords;
}

SermonReading::MovePlaces SermonReading::movePlaces(const QString& line,
                                                    const std::optional<TargetVerse>& shown) const {
    // Moves count within the chapter the preacher named last, which need not
    // be the one on screen; with none named, within the verse shown. "Back
    // in our text" acts in the main text; next and previous move inside a
    // verse cited in passing while it is still shown.
    // "Back to the Gospel, verse 16": the reading of the service named.
    MovePlaces places;
    const ServiceReading pointed = readingPointedAt(line);
    std::optional<TargetVerse> namedReading = place_.reading(pointed);
    // "Back to the Gospel" where the gospel was announced without its
    // chapter: the main text, when it is in a gospel.
    if (!namedReading && readingIsIn(pointed, place_.mainText()))
        namedReading = place_.mainText();
    places.mainText = namedReading ? namedReading : place_.mainText();
    places.inMainText = places.mainText && (namedReading || pointsAtMainText(line));
    places.detour = places.inMainText ? std::nullopt : place_.detourShown(shown);
    places.place = places.inMainText ? places.mainText : place_.current(shown);
    return places;
}

bool SermonReading::sentToPlace(const MovePlaces& places) const {
    return places.place && !places.inMainText && !places.detour && place_.sentThere();
}

QList<TargetVerse> SermonReading::verseCandidates(const MovePlaces& places, int verse,
                                                  std::optional<int> verseEnd) const {
    if (!places.place)
        return {};
    const std::optional<TargetVerse> atPlace =
        ReadingPlace::verseOf(*places.place, verse, verseEnd);
    const std::optional<TargetVerse> atDetour =
        places.detour ? ReadingPlace::verseOf(*places.detour, verse, verseEnd) : std::nullopt;
    // Only the cited chapter has that verse: the preacher reads on there.
    if (atDetour && !atPlace)
        return {*atDetour};
    // The place's chapter is too short for it ("Go to verse 27" after a
    // six-verse psalm became the place): the text being read while it is,
    // else the chapter read last before that has it.
    if (!atPlace) {
        QList<std::optional<TargetVerse>> before;
        if (place_.mainTextBeingRead(host_.wordsHeard()))
            before.append(places.mainText);
        for (const TargetVerse& left : place_.placesLeft())
            before.append(left);
        for (const std::optional<TargetVerse>& chapter : before)
            if (const std::optional<TargetVerse> there =
                    chapter ? ReadingPlace::verseOf(*chapter, verse, verseEnd) : std::nullopt)
                return {*there};
        return {};
    }
    // The verse of every chapter the preacher may be reading in: the place
    // first, then the citation shown, the main text and the last citation.
    // The words read after the number decide between them.
    QList<TargetVerse> candidates{*atPlace};
    const auto consider = [&](const std::optional<TargetVerse>& chapter) {
        if (!chapter || places.inMainText)
            return;
        const std::optional<TargetVerse> there = ReadingPlace::verseOf(*chapter, verse, verseEnd);
        if (there && std::none_of(candidates.begin(), candidates.end(), [&](const TargetVerse& v) {
                return v.book == there->book && v.chapter == there->chapter;
            }))
            candidates.append(*there);
    };
    consider(atDetour);
    consider(places.mainText);
    consider(place_.lastCitation());
    return candidates;
}

bool SermonReading::readsOneClearly(const GotoVerseCommand& command, const QString& line,
                                    const std::optional<TargetVerse>& shown) const {
    const QStringList said = wordsAfterVerseNumber(line);
    if (said.isEmpty())
        return false;
    const QList<TargetVerse> candidates =
        verseCandidates(movePlaces(line, shown), command.verse, command.verseEnd);
    if (candidates.size() < 2)
        return false;
    const std::optional<QStringList> texts = textsAtHand(candidates);
    return texts && readOf(said, *texts).has_value();
}

std::optional<QStringList> SermonReading::textsAtHand(const QList<TargetVerse>& verses) const {
    QStringList texts;
    for (const TargetVerse& verse : verses) {
        const std::map<int, QString>* chapter = host_.chapterAtHand(verse.book, verse.chapter);
        if (!chapter)
            return std::nullopt;
        const auto passage = passageIn(*chapter, verse.verse, verse.verseEnd);
        texts.append(passage ? passage->first : QString());
    }
    return texts;
}

void SermonReading::moveInReadingPlace(const std::optional<TargetVerse>& to,
                                       const std::optional<TargetVerse>& shown, bool live,
                                       std::optional<qint64> watchFrom) {
    if (!to || !host_.acts())
        return;
    host_.showVerse(*to, live);
    place_.moveTo(*to, shown, host_.wordsHeard());
    if (watchFrom)
        watchReadAloud(*to, *watchFrom);
}

// ---------------------------------------------------------------- heard

std::optional<SermonReading::HeardReference> SermonReading::hear(SpokenRefResult result,
                                                                 const QString& partial,
                                                                 const QString& line,
                                                                 quint64 heardIn) {
    const QStringList said = readingWords(partial.isEmpty() ? line : partial);
    // The verse named a few words after its chapter, read from the last
    // words only: the words as said, whole, must still name it. Words that
    // name neither the book nor a verse only read it again from older lines.
    if (result.chapterAloneGuess && !result.isContinuation) {
        if (SpokenReferenceDetector::namesBook(said, result.book)) {
            if (wordsAfterAChapter(said, result.book).namedWithItsVerse.isEmpty()) {
                result.verse.reset();
                result.verseEnd.reset();
                result.guess = *result.chapterAloneGuess;
                result.chapterAloneGuess.reset();
            }
        } else if (std::none_of(said.begin(), said.end(),
                                [](const QString& word) { return namesVerses(bareWord(word)); })) {
            return std::nullopt;
        }
    }
    // A line's end ends its sentence where the recogniser writes no marks.
    ReferenceCues cues = referenceCues(said, result.book);
    cues.farFromBook = result.farFromBook;
    const bool chapterOnly = !result.verse;
    const int verse = result.verse.value_or(1);
    // "joel two" heard of "joel two twenty eight": an interim text that names
    // a chapter alone is listed but puts nothing on screen; the verse, or the
    // final line, comes with the next words.
    // "Acts 2 and 4" heard of "Romans 8 and 12 are my favourite chapters"
    // likewise, listed as a guess until its line ends.
    const bool waitsForTheLine = !partial.isEmpty() && result.joinedByAnd;
    // "Philippians 4:13 is ...": whether it is printed on something or read
    // comes with the next word; Auto waits for it before going live.
    // "james two twenty one was | not abraham": the verse's own first words
    // say it is read aloud; where its chapter is not at hand yet, they are
    // compared once it is read.
    const bool mentionMayFollow = !partial.isEmpty() && live() && cues.mentionMayFollow;
    const std::map<int, QString>* chapter =
        mentionMayFollow ? host_.chapterAtHand(result.book, result.chapter) : nullptr;
    const auto verseText =
        chapter ? chapter->find(verse) : std::map<int, QString>::const_iterator{};
    const bool readAloud = chapter && verseText != chapter->end() &&
                           opensWith(verseText->second, cues.wordsAfterNumbers);
    const bool waitsForTheNextWord = mentionMayFollow && !readAloud;
    // "John 3, and look at verse 16": a chapter named alone waits while the
    // words after it may still name its verse; once they show that none is
    // coming, or read its first verse aloud ("Psalm 121, I will lift up"),
    // it goes up without waiting for the line's end.
    bool chapterStands = false;
    if (chapterOnly && !partial.isEmpty() && !result.isContinuation) {
        const ChapterAloneWords after = wordsAfterAChapter(said, result.book);
        chapterStands = !after.verseMayFollow;
        if (!chapterStands && after.after.size() >= kWordsReadOfTheFirstVerse) {
            const std::map<int, QString>* verses = host_.chapterAtHand(result.book, result.chapter);
            const auto first = verses ? verses->find(1) : std::map<int, QString>::const_iterator{};
            chapterStands =
                verses && first != verses->end() && opensWith(first->second, after.after);
        }
    }
    const bool mayStage = partial.isEmpty() || ((!chapterOnly || chapterStands) &&
                                                !waitsForTheLine && !waitsForTheNextWord);
    const double heardConfidence = result.isContinuation             ? kContinuationConfidence
                                   : result.guess || waitsForTheLine ? kGuessConfidence
                                                                     : 1.0;
    double confidence = heardConfidence;
    // The newest reading a pass went on to list, as that pass decided it:
    // an older pass still waiting for its chapter says nothing the newer
    // words are measured against.
    const std::optional<HeardRef> heard = heardRef_;
    // Named again by its book since a move left it ("Back to Romans chapter
    // 8", "Psalm 103:12 again"): no echo of the words before the move, so it
    // is heard anew and may go up at once.
    bool namedSinceLeft = false;
    const QString heardKey = TargetVerse{result.book, result.chapter, verse, std::nullopt}.key();
    if (const auto left = suppressedUntil_.find(heardKey); left != suppressedUntil_.end()) {
        const std::optional<qsizetype> bookAt = lastWordOfBook(said, result.book);
        const qint64 saidFrom = host_.wordsKept() - (partial.isEmpty() ? said.size() : 0);
        namedSinceLeft = bookAt && !result.isContinuation &&
                         saidFrom + *bookAt >= left->second - kSuppressAfterMoveWords;
        if (namedSinceLeft)
            suppressedUntil_.erase(left);
    }
    // A range whose first verse was heard alone is another reference.
    if (heard && !namedSinceLeft && heard->book == result.book &&
        heard->chapter == result.chapter && heard->verse == verse &&
        heard->verseEnd == result.verseEnd) {
        // Heard while its line was coming and held back, confirmed by what
        // follows (the final line, a named verse): one reference, put up now.
        // Words read without the book (carried over) take the sureness it
        // was heard with; words that make it a guess ("... last week") stand.
        // A later line read with the older words is none of them: its
        // window may have cut what made the reading a guess, while the
        // line's own pass still waits for the chapter.
        const bool confirmsHeldBack = heard->heldBack && mayStage && heard->line == heardIn;
        // A guess said again as a place to read is no guess any more. Said
        // again: words read before, that the window now cuts from what was
        // said with them ("Last year we sang | Psalm 23"), say nothing new.
        const bool surer = heardConfidence > heard->confidence &&
                           SpokenReferenceDetector::namesBook(said, result.book);
        // Verse 1 named after its chapter alone is named now: listed again
        // with a named verse's weight, where the chapter alone was a guess.
        const bool verseOneNamed = heard->chapterOnly && !chapterOnly && !result.guess;
        // A chapter put up from the words still coming: what its whole line
        // says of it (a place to read, or a passing citation) still stands.
        const bool lineConfirms =
            heard->upBeforeItsLine && partial.isEmpty() && heard->line == heardIn;
        if (!confirmsHeldBack && !surer && !verseOneNamed && !lineConfirms)
            return std::nullopt;
        if (confirmsHeldBack && result.isContinuation)
            confidence = std::max(confidence, heard->confidence);
    }
    std::optional<TargetVerse> guess;
    if (ownGuess_ && ownGuess_->book == result.book && ownGuess_->chapter == result.chapter &&
        ownGuess_->verse != verse)
        guess = TargetVerse{ownGuess_->book, ownGuess_->chapter, ownGuess_->verse, std::nullopt};
    // What the whole line says of a reference listed from its words still
    // coming stands on its card, also where it is less sure; so it does of
    // one listed earlier in the line than the newest ("Romans 8", then
    // "Romans 8 and 12", then "... chapters").
    const QString heldKey = TargetVerse{result.book, result.chapter, verse, std::nullopt}.key();
    const bool restates = mayStage && heldLine_ == heardIn && heldThisLine_.contains(heldKey);
    if (!mayStage) {
        if (heldLine_ != heardIn)
            heldThisLine_.clear();
        heldLine_ = heardIn;
        heldThisLine_.insert(heldKey);
    }
    heardRef_ = HeardRef{result.book, result.chapter,  chapterOnly,
                         verse,       result.verseEnd, !mayStage,
                         confidence,  heardIn,         chapterStands && mayStage};
    const bool itsTextMayDecide =
        waitsForTheNextWord && !chapter && !chapterOnly && !waitsForTheLine;
    return HeardReference{std::move(result), verse,    chapterOnly,     confidence,
                          mayStage,          restates, std::move(cues), std::move(guess),
                          itsTextMayDecide};
}

bool SermonReading::isOwnGuess(const TargetVerse& heard) const {
    return ownGuess_ && sameVerseStart(*ownGuess_, heard);
}

void SermonReading::listed(const TargetVerse& heard, bool ownGuess) {
    if (ownGuess)
        ownGuess_ = heard;
    else
        ownGuess_.reset();
}

void SermonReading::heldBackGoesUp(const TargetVerse& heard) {
    if (heardRef_ && heardRef_->book == heard.book && heardRef_->chapter == heard.chapter &&
        heardRef_->verse == heard.verse)
        heardRef_->heldBack = false;
}

void SermonReading::forgetHeard() {
    ownGuess_.reset();
    heardRef_.reset();
}

// ---------------------------------------------------------------- auto-fire

bool SermonReading::autoFire(const Detection& detection, int wordCount, const ReferenceCues& cues) {
    const AutoSends sends = host_.autoSends();
    if (sends == AutoSends::nothing || !detection.verified)
        return false;
    const bool goLive = sends == AutoSends::live;
    if (detection.confidence < (goLive ? kAutoThreshold : kHybridThreshold))
        return false;
    const TargetVerse& reference = detection.reference;
    const TargetVerse heard{reference.book, reference.chapter, reference.verse, std::nullopt};
    if (const auto suppressed = suppressedUntil_.find(heard.key());
        suppressed != suppressedUntil_.end()) {
        if (host_.wordsHeard() < suppressed->second)
            return false;
        suppressedUntil_.erase(suppressed);
    }
    // At most three verses are staged; the heading says no more.
    const int end =
        bibles::passageEnd(reference.verse, reference.verseEnd.value_or(reference.verse));
    const bool widensTheLast =
        lastAutoFireReference_ && wordCount == lastAutoFireWordCount_ &&
        sameVerseStart(*lastAutoFireReference_, heard) &&
        end > lastAutoFireReference_->verseEnd.value_or(lastAutoFireReference_->verse);
    if (wordCount <= lastAutoFireWordCount_ && !widensTheLast)
        return false;
    lastAutoFireWordCount_ = wordCount;
    lastAutoFireReference_ = TargetVerse{heard.book, heard.chapter, heard.verse,
                                         end != heard.verse ? std::optional(end) : std::nullopt};
    if (!host_.acts())
        return false;
    // The verse already shown stays, and so does a range shown from it; a
    // wider range from the same verse takes its place. Either way the
    // preacher is reading there now, unless it is only cited in passing:
    // verse moves act in that chapter.
    const std::optional<TargetVerse> target = host_.shown(goLive);
    const int words = host_.wordsHeard();
    if (target && sameVerseStart(*target, heard) &&
        end <= target->verseEnd.value_or(target->verse)) {
        if (place_.takesPlace(*target, cues, words))
            place_.moveTo(*target, target, words, cues);
        return false;
    }
    const TargetVerse staged{heard.book, heard.chapter, heard.verse,
                             end != heard.verse ? std::optional(end) : std::nullopt};
    // Two readings of the words stay close (a book far from its numbers, a
    // sentence that may only mention it): Auto shows it to the operator in
    // Preview instead of live, and it moves no place.
    const bool held = goLive && (cues.farFromBook || cues.mayOnlyMention);
    if (!held)
        place_.nameReading(cues.reading, staged);
    if (held) {
        place_.citeInPassing(staged);
    } else if (place_.takesPlace(staged, cues, words)) {
        // The place or the main text named again by its book ("Romans
        // chapter 8" after a citation) is a return to it, as "back to" says.
        const bool namedAgain = place_.isBeingRead(staged);
        place_.moveTo(staged, target, words, cues);
        if (namedAgain)
            place_.sentThereByName();
    } else {
        place_.citeInPassing(staged);
    }
    host_.stage(staged, detection.text, detection.version, goLive && !held);
    // What is read aloud from here on may show it is another chapter's.
    if (!held)
        watchReadAloud(staged, wordCount);
    return true;
}

// ---------------------------------------------------------------- read aloud

void SermonReading::watchReadAloud(const TargetVerse& shown, qint64 from) {
    if (!host_.hasBible() || !host_.acts()) {
        readAloud_.stop();
        return;
    }
    // What the side showed until the verse arrives there.
    readAloudBefore_ = host_.shown(live());
    const QStringList& recent = host_.recentWords();
    readAloud_.watch(shown, place_.chaptersNamed(shown), from, recent,
                     host_.wordsKept() - recent.size());
    // Compared from the next word, whenever the database would answer.
    if (const std::optional<QStringList> texts = textsAtHand(readAloud_.verses())) {
        readAloud_.setTexts(readAloud_.generation(), *texts);
        return;
    }
    const quint64 generation = readAloud_.generation();
    host_.readTexts(
        readAloud_.verses(), [this, generation] { return readAloud_.generation() == generation; },
        [this, generation](const QStringList& texts) {
            readAloud_.setTexts(generation, texts);
            checkReadAloud(host_.wordsComing());
        });
}

void SermonReading::checkReadAloud(const QString& partial) {
    if (!readAloud_.watching())
        return;
    if (host_.autoSends() == AutoSends::nothing || !host_.acts()) {
        readAloud_.stop();
        return;
    }
    const bool goLive = live();
    const std::optional<TargetVerse> up = host_.shown(goLive);
    if (!up || !sameVerseStart(*up, *readAloud_.shown())) {
        // Still on its way there; anything else was put up by hand since,
        // or taken down: the operator's.
        const bool onItsWay = up == readAloudBefore_ ||
                              (up && readAloudBefore_ && sameVerseStart(*up, *readAloudBefore_));
        if (!onItsWay)
            readAloud_.stop();
        return;
    }
    readAloudBefore_ = up;
    const QStringList coming = readingWords(partial);
    const int kept = host_.wordsKept();
    const std::optional<TargetVerse> instead = readAloud_.readInstead(coming, kept);
    if (!instead) {
        if (readAloud_.readsShown(coming, kept))
            readAloudShown_ = *readAloud_.shown();
        if (readAloud_.hasTexts() && readAloud_.spent(kept + coming.size()))
            readAloud_.stop();
        return;
    }
    readAloud_.stop();
    moveInReadingPlace(instead, up, goLive);
    // The verse left is not put back by an echo of it for a while.
    suppressedUntil_[up->key()] = host_.wordsHeard() + kSuppressAfterMoveWords;
}

// ---------------------------------------------------------------- forgetting

void SermonReading::forgetPlace() {
    place_.forget();
    readAloudShown_.reset();
    readAloud_.stop();
}

void SermonReading::clear() {
    lastAutoFireWordCount_ = -1;
    lastAutoFireReference_.reset();
    songNamedAt_.reset();
    suppressedUntil_.clear();
    forgetPlace();
}

} // namespace qv::speech_reading
