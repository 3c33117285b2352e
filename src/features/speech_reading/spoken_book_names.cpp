#include "features/speech_reading/spoken_book_names.h"

#include "features/references/bible_book_maps.h"

#include <QStringList>
#include <algorithm>
#include <array>

namespace qv::speech_reading {

namespace {

struct SpokenAlias {
    const char* spoken;
    const char* book;
};

// Only forms a speech recogniser writes; the typed abbreviations ("jn",
// "1 cor") would turn ordinary words into books. The singular "psalm" is how
// preachers say the book and recognisers write it ("Psalm 23:1"); as an
// ordinary word ("a psalm of David") it is no book, so the detector takes it
// as one only where a chapter follows.
constexpr SpokenAlias kSpokenBookAliases[] = {
    {"first samuel", "1 Samuel"},
    {"1st samuel", "1 Samuel"},
    {"second samuel", "2 Samuel"},
    {"2nd samuel", "2 Samuel"},
    {"first kings", "1 Kings"},
    {"1st kings", "1 Kings"},
    {"second kings", "2 Kings"},
    {"2nd kings", "2 Kings"},
    {"first chronicles", "1 Chronicles"},
    {"1st chronicles", "1 Chronicles"},
    {"second chronicles", "2 Chronicles"},
    {"2nd chronicles", "2 Chronicles"},
    {"first corinthians", "1 Corinthians"},
    {"1st corinthians", "1 Corinthians"},
    {"second corinthians", "2 Corinthians"},
    {"2nd corinthians", "2 Corinthians"},
    {"first thessalonians", "1 Thessalonians"},
    {"1st thessalonians", "1 Thessalonians"},
    {"second thessalonians", "2 Thessalonians"},
    {"2nd thessalonians", "2 Thessalonians"},
    {"first timothy", "1 Timothy"},
    {"1st timothy", "1 Timothy"},
    {"second timothy", "2 Timothy"},
    {"2nd timothy", "2 Timothy"},
    {"first peter", "1 Peter"},
    {"1st peter", "1 Peter"},
    {"second peter", "2 Peter"},
    {"2nd peter", "2 Peter"},
    {"first john", "1 John"},
    {"1st john", "1 John"},
    {"second john", "2 John"},
    {"2nd john", "2 John"},
    {"third john", "3 John"},
    {"3rd john", "3 John"},
    {"revelations", "Revelation"},
    {"songs of solomon", "Song of Solomon"},
    {"proverb", "Proverbs"},
    {"psalm", "Psalms"},
};

// Books as a lectionary names them, read into the book's name before any
// pattern runs (a few hundred forms in the book pattern made every window
// slower). "{a|b}" is either; "{a |}" may be left out.
constexpr SpokenAlias kBookDescriptions[] = {
    {"{first|1st|1} {letter|epistle} {of paul |of saint paul |of st paul |}to the thessalonians",
     "1 Thessalonians"},
    {"{second|2nd|2} {letter|epistle} {of paul |of saint paul |of st paul |}to the thessalonians",
     "2 Thessalonians"},
    {"{first|1st|1} {letter|epistle} {of paul |of saint paul |of st paul |}to the corinthians",
     "1 Corinthians"},
    {"{second|2nd|2} {letter|epistle} {of paul |of saint paul |of st paul |}to the corinthians",
     "2 Corinthians"},
    {"{first|1st|1} {letter|epistle} {of paul |of saint paul |of st paul |}to timothy",
     "1 Timothy"},
    {"{second|2nd|2} {letter|epistle} {of paul |of saint paul |of st paul |}to timothy",
     "2 Timothy"},
    {"{letter|epistle} {of paul |of saint paul |of st paul |}to {the romans|romans}", "Romans"},
    {"{letter|epistle} {of paul |of saint paul |of st paul |}to the galatians", "Galatians"},
    {"{letter|epistle} {of paul |of saint paul |of st paul |}to the ephesians", "Ephesians"},
    {"{letter|epistle} {of paul |of saint paul |of st paul |}to the philippians", "Philippians"},
    {"{letter|epistle} {of paul |of saint paul |of st paul |}to the colossians", "Colossians"},
    {"{letter|epistle} {of paul |of saint paul |of st paul |}to titus", "Titus"},
    {"{letter|epistle} {of paul |of saint paul |of st paul |}to philemon", "Philemon"},
    {"{letter|epistle} to the hebrews", "Hebrews"},
    {"{letter|epistle} of {saint |st |}james", "James"},
    {"{letter|epistle} of {saint |st |}jude", "Jude"},
    {"{first|1st|1} {letter|epistle} of {saint |st |}peter", "1 Peter"},
    {"{second|2nd|2} {letter|epistle} of {saint |st |}peter", "2 Peter"},
    {"{first|1st|1} {letter|epistle} of {saint |st |}john", "1 John"},
    {"{second|2nd|2} {letter|epistle} of {saint |st |}john", "2 John"},
    {"{third|3rd|3} {letter|epistle} of {saint |st |}john", "3 John"},
    {"{first|1st|1} book of samuel", "1 Samuel"},
    {"{second|2nd|2} book of samuel", "2 Samuel"},
    {"{first|1st|1} book of {the |}kings", "1 Kings"},
    {"{second|2nd|2} book of {the |}kings", "2 Kings"},
    {"{first|1st|1} book of {the |}chronicles", "1 Chronicles"},
    {"{second|2nd|2} book of {the |}chronicles", "2 Chronicles"},
    {"acts of the apostles", "Acts"},
    {"revelation {to|of} {saint |st |}john", "Revelation"},
    {"gospel {according to|of} {saint |st |}matthew", "Matthew"},
    {"gospel {according to|of} {saint |st |}mark", "Mark"},
    {"gospel {according to|of} {saint |st |}luke", "Luke"},
    {"gospel {according to|of} {saint |st |}john", "John"},
};

constexpr std::array<const char*, 5> kSingleChapterBooks = {"Obadiah", "Philemon", "2 John",
                                                            "3 John", "Jude"};

// Books whose name no person bears and everyday speech does not use. Left
// out: the names of people (John, Ruth, Daniel, Timothy, Samuel...), words
// of everyday speech (Acts, Numbers, Exodus, Genesis, Revelation, Judges,
// Kings, Chronicles, Proverbs, Job).
constexpr std::array<const char*, 16> kOnlyBookNames = {
    "Leviticus",       "Deuteronomy",     "Psalms",          "Ecclesiastes",
    "Song of Solomon", "Lamentations",    "Romans",          "1 Corinthians",
    "2 Corinthians",   "Galatians",       "Ephesians",       "Philippians",
    "Colossians",      "1 Thessalonians", "2 Thessalonians", "Hebrews"};

bool listed(const auto& names, const QString& name) {
    return std::any_of(names.begin(), names.end(),
                       [&](const char* one) { return name == QLatin1String(one); });
}

// Every form a row stands for: "{a|b} c" is "a c" and "b c".
QStringList expandForms(const QString& row) {
    const qsizetype open = row.indexOf(u'{');
    if (open < 0)
        return {row};
    const qsizetype close = row.indexOf(u'}', open);
    QStringList out;
    for (const QString& choice : row.mid(open + 1, close - open - 1).split(u'|'))
        out << expandForms(row.left(open) + choice + row.mid(close + 1));
    return out;
}

SpokenBook bookNamed(const QString& name) {
    return {name, references::bookChapterCounts().value(name), listed(kSingleChapterBooks, name),
            listed(kOnlyBookNames, name)};
}

QRegularExpression patternFor(const QList<std::pair<QString, SpokenBook>>& byForm) {
    QStringList forms;
    for (const auto& entry : byForm)
        forms << entry.first;
    // Ties are ordered too, so the pattern is the same on every run.
    std::sort(forms.begin(), forms.end(), [](const QString& a, const QString& b) {
        return a.size() != b.size() ? a.size() > b.size() : a < b;
    });
    for (QString& form : forms)
        form = QRegularExpression::escape(form);
    QRegularExpression re(QStringLiteral("\\b(") + forms.join(u'|') + QStringLiteral(")\\b"));
    re.optimize();
    return re;
}

bool formBefore(const std::pair<QString, SpokenBook>& entry, QStringView form) {
    return QStringView(entry.first) < form;
}

} // namespace

const SpokenBook* SpokenBookNames::find(QStringView form) const {
    const auto it = std::lower_bound(byForm.cbegin(), byForm.cend(), form, formBefore);
    return it != byForm.cend() && it->first == form ? &it->second : nullptr;
}

void nameDescribedBooks(QStringList& tokens) {
    // Most lines describe no book: none of these words is in them.
    const auto describes = [](const QString& t) {
        return t == u"letter" || t == u"epistle" || t == u"book" || t == u"acts" ||
               t == u"revelation" || t == u"gospel";
    };
    if (std::none_of(tokens.cbegin(), tokens.cend(), describes))
        return;
    const auto& descriptions = spokenBookNames().descriptions;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        auto it = std::lower_bound(descriptions.cbegin(), descriptions.cend(), tokens[i],
                                   [](const std::pair<QStringList, QString>& d,
                                      const QString& word) { return d.first.first() < word; });
        for (; it != descriptions.cend() && it->first.first() == tokens[i]; ++it) {
            const QStringList& form = it->first;
            if (i + form.size() > tokens.size() ||
                !std::equal(form.cbegin(), form.cend(), tokens.cbegin() + i))
                continue;
            const QStringList named = it->second.split(u' ');
            tokens.remove(i, form.size());
            for (qsizetype k = 0; k < named.size(); ++k)
                tokens.insert(i + k, named[k]);
            i += named.size() - 1;
            break;
        }
    }
}

const SpokenBookNames& spokenBookNames() {
    static const SpokenBookNames names = [] {
        SpokenBookNames n;
        for (const QString& book : references::bibleBooks())
            n.byForm.append({book.toLower(), bookNamed(book)});
        for (const auto& alias : kSpokenBookAliases)
            n.byForm.append(
                {QString::fromLatin1(alias.spoken), bookNamed(QString::fromLatin1(alias.book))});
        for (const auto& description : kBookDescriptions)
            for (const QString& form : expandForms(QString::fromLatin1(description.spoken)))
                n.descriptions.append(
                    {form.split(u' '), QString::fromLatin1(description.book).toLower()});
        // By first word, the longest first among those of one word.
        std::sort(n.descriptions.begin(), n.descriptions.end(), [](const auto& a, const auto& b) {
            if (a.first.first() != b.first.first())
                return a.first.first() < b.first.first();
            return a.first.size() > b.first.size();
        });
        std::sort(n.byForm.begin(), n.byForm.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        n.pattern = patternFor(n.byForm);
        return n;
    }();
    return names;
}

} // namespace qv::speech_reading
