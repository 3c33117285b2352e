#include "dictionary_fixture.h"

#include "core/ui/app_typography.h"
#include "features/verses/widgets/word_entry_view.h"
#include "support/dev_dictionary_data.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace qv::dictionary::test {
namespace {

using verses::WordEntry;
using verses::WordEntryView;
using verses::pagination::EntryLine;
using verses::pagination::StreamItem;

// What the slides show, page by page, left column then right column, with
// the pieces of an item that runs on from one column to the next joined
// again; each entry is one item as the reader meets it. A heading named again
// at the top of a page that goes on with its section is counted apart.
struct ReadBack {
    QStringList items;
    int pieces = 0;               // items that ran on across a column
    QStringList repeatedHeadings; // headings named again on a later page
    int pagesWithoutHeading = 0;  // later pages that do not begin with one
};

ReadBack readSlides(const WordEntry& entry) {
    WordEntryView view(nullptr);
    view.setEntry(entry);
    ReadBack out;
    int lastOrigin = -1;
    QSet<int> headings;
    const int count = WordEntryView::pageCount(entry);
    for (int p = 0; p < count; ++p) {
        view.setPage(p);
        const verses::EntryCanvasModel model = view.canvasModel();
        EXPECT_EQ(model.page, p);
        if (p > 0 &&
            (model.left.empty() || model.left.front().line.kind != EntryLine::Kind::Heading))
            ++out.pagesWithoutHeading;
        for (const auto* column : {&model.left, &model.right})
            for (const StreamItem& item : *column) {
                const bool heading = item.line.kind == EntryLine::Kind::Heading;
                const QString text = heading ? u'#' + item.line.text : item.line.text;
                if (heading && headings.contains(item.origin)) {
                    out.repeatedHeadings << text;
                    continue;
                }
                if (heading)
                    headings.insert(item.origin);
                if (item.origin == lastOrigin && !out.items.isEmpty()) {
                    out.items.last() += u' ' + text;
                    ++out.pieces;
                } else {
                    out.items << text;
                }
                lastOrigin = item.origin;
            }
    }
    return out;
}

// The reading the entry asks for: each meaning's heading and its numbered
// definitions, whole and in order.
QStringList definitionsInOrder(const WordEntry& entry) {
    QStringList out;
    for (const verses::WordMeaning& meaning : entry.meanings) {
        out << u'#' + meaning.partOfSpeech;
        for (int i = 0; i < meaning.definitions.size(); ++i)
            out << QStringLiteral("%1. %2").arg(i + 1).arg(meaning.definitions[i].definition);
    }
    return out;
}

class WordSlidesTest : public ::testing::Test, public DictionaryFixture {
protected:
    WordSlidesTest() {
        qv::test::serveDevDictionary(service,
                                     [](const qv::test::RecordedRequest&) { return true; });
        qv::test::serveDevDictionary(web, [](const qv::test::RecordedRequest&) { return true; });
    }
    static void SetUpTestSuite() { ASSERT_TRUE(ui::loadAppFonts().contains("Inter")); }

    WordEntry lookUp(const QString& word, DictionarySource source) {
        search().startLookup(word);
        EXPECT_TRUE(waitForState([&](const auto& s) { return s.resultFor(source).isLoaded(); }));
        const auto entry = state().resultFor(source).entry;
        return entry ? *entry : WordEntry{};
    }
};

// "set", forty definitions in four meanings: page after page, column after
// column, every definition whole and after the one before it.
TEST_F(WordSlidesTest, FortyDefinitionsReadBackInOrderEachWhole) {
    for (DictionarySource source :
         {DictionarySource::merriamWebster, DictionarySource::dictionary}) {
        SCOPED_TRACE(dictionarySourceLabel(source).toStdString());
        const WordEntry set = lookUp(QStringLiteral("set"), source);
        int definitions = 0;
        for (const auto& meaning : set.meanings)
            definitions += int(meaning.definitions.size());
        ASSERT_EQ(definitions, 40);
        ASSERT_GE(WordEntryView::pageCount(set), 3) << "several slides";

        const ReadBack read = readSlides(set);
        EXPECT_EQ(read.pieces, 0) << "no definition is taller than a column";
        const qsizetype pools = read.items.indexOf(QStringLiteral("#Synonyms"));
        ASSERT_GT(pools, 0);
        EXPECT_EQ(read.items.mid(0, pools).join(u'\n').toStdString(),
                  definitionsInOrder(set).join(u'\n').toStdString());
        // Every later slide says at its top what it goes on with.
        EXPECT_EQ(read.pagesWithoutHeading, 0);
        EXPECT_FALSE(read.repeatedHeadings.isEmpty());
        search().clear();
    }
}

// A definition taller than a column is the one cut: it fills the rest of the
// column it starts in and runs on at the top of the next, in reading order.
TEST_F(WordSlidesTest, ADefinitionTallerThanAColumnRunsOnIntoTheNext) {
    QString sermon = QStringLiteral("A long account");
    for (int i = 0; i < 60; ++i)
        sermon += QStringLiteral(", told again and again");
    sermon += u'.';
    WordEntry entry;
    entry.word = QStringLiteral("witness");
    entry.source = QStringLiteral("Merriam Webster Dictionary");
    verses::WordMeaning noun{QStringLiteral("noun"), {}, {}, {}, {}};
    for (const QString& text :
         {QStringLiteral("One who sees an event."), QStringLiteral("Evidence of a fact or event."),
          sermon, QStringLiteral("One who gives testimony.")})
        noun.definitions.push_back({text, {}});
    entry.meanings = {noun};

    const ReadBack read = readSlides(entry);
    EXPECT_GE(read.pieces, 1) << "the long definition ran on";
    EXPECT_EQ(read.items.join(u'\n').toStdString(),
              definitionsInOrder(entry).join(u'\n').toStdString());

    // Its first piece closes the left column; the rest opens the right one.
    WordEntryView view(nullptr);
    view.setEntry(entry);
    const verses::EntryCanvasModel first = view.canvasModel();
    ASSERT_FALSE(first.left.empty());
    ASSERT_FALSE(first.right.empty());
    EXPECT_TRUE(first.left.back().line.text.startsWith(QStringLiteral("3. A long account")));
    EXPECT_EQ(first.right.front().origin, first.left.back().origin);
}

} // namespace
} // namespace qv::dictionary::test
