/*
 * Drives the verse widget against a fake HTTP service, with a state container that joins the two.
 * The service answers with the tags of a chapter, a provider keeps them, and the widget draws
 * either the formatted verse or one cut into tagged segments. A click on a tagged segment writes
 * the selected tag back to the container, where the tests read it. Loading is asynchronous, so a
 * test has to wait for the tagged form before it asks for segments or rectangles.
 */
#include "core/services/api/api_client.h"
#include "core/services/api/api_client_provider.h"
#include "core/ui/app_colors.h"
#include "core/ui/theme_host.h"
#include "features/verses/providers/context_preferences.h"
#include "features/verses/providers/strongs_mode_provider.h"
#include "features/verses/providers/strongs_provider.h"
#include "features/verses/widgets/kjv_formatted_text.h"
#include "features/verses/widgets/tappable_verse_text.h"
#include "features/verses/widgets/verse_samples.h"
#include "platform/state/providers.h"
#include "support/fake_service.h"
#include "support/fake_time_source.h"
#include "support/test_util.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTextLayout>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

using qv::Json;
using qv::test::FakeResponse;
using qv::test::FakeService;
using namespace qv::verses;

using qv::verses::test::kJohn316;
const QString kGenesis11 = QStringLiteral("In the beginning God created the heaven and the earth.");
// The brackets around "is" and the capitals of LORD give the italic and small-caps runs that the
// test of failed tags looks for.
const QString kPsalm231 = QStringLiteral("The LORD [is] my shepherd; I shall not want.");

// The position is 0 for every tag, so the order of the segments can only come from finding the
// words in the text. A null id leaves the key out, while an empty string sends the key with an
// empty value.
Json tag(const char* word, const char* id) {
    Json t{{"position", 0}, {"english_word", word}};
    if (id)
        t["strongs_id"] = id;
    return t;
}

// Tags are grouped by verse number, written as a string. The place of a tag in its list is the
// tagIndex the tests expect, so in verse 16 "God" is 1 and "world" is 4; inserting or moving a tag
// shifts these numbers.
Json johnThree() {
    return Json{{"tags",
                 {{"16",
                   {tag("For", "G1063"), tag("God", "G2316"), tag("so", "G3779"),
                    tag("loved", "G25"), tag("world", "G2889"), tag("everlasting", "G166")}},
                  // Out of text order, an untagged word, a word that is not there.
                  {"17",
                   {tag("world", "G2889"), tag("the", ""), tag("sent", "G649"), tag("not", "G3756"),
                    tag("absent", "G1")}},
                  // "the" twice: the second lands inside "there".
                  {"18", {tag(" the ", "G3588"), tag("the", "G3588b"), tag("is", "G2076")}}}}};
}

class TappableVerseTextTest : public ::testing::Test {
protected:
    TappableVerseTextTest() : client(std::make_shared<qv::ApiClient>(service.baseUrl())) {
        qv::ui::loadAppFonts();
        // Done before any test builds a widget, so that the tag requests go to the fake service
        // from the first one on.
        container.overrideWith(qv::apiClientProvider, testClient);
        service.on("GET", "/api/v1/strongs/verses/John/3", FakeResponse::json(johnThree()));
        // Makes loading fail for this chapter, which is not the same as a chapter that loads but
        // has no tags for a verse.
        service.on("GET", "/api/v1/strongs/verses/Psalms/23", FakeResponse::status(404));
        service.on("GET", "/api/v1/strongs/verses/Genesis/1",
                   FakeResponse::json(Json{{"tags",
                                            {{"1",
                                              {tag("In the beginning", "H7225"), tag("God", "H430"),
                                               tag("created", "H1254"), tag("heaven", "H8064"),
                                               tag("earth", "H776")}}}}}));
        // Pure red over black blends only into darker reds, so no glyph pixel can equal one of the
        // underline tones that are counted exactly.
        style.color = QColor(Qt::red);
    }

    void setMode(bool on) { container.notifier(qv::verses::strongsModeNotifierProvider).set(on); }

    // The style and the verse come before the resize, as the height depends on both. It fits the
    // form shown at that moment; a test that draws the tagged form has to measure again once the
    // tags are in.
    std::unique_ptr<TappableVerseText> make(const QString& book, int chapter, int verse,
                                            const QString& text) {
        auto w = std::make_unique<TappableVerseText>(container);
        w->setTextStyle(style);
        w->setVerse(book, chapter, verse, text);
        w->resize(700, w->heightForWidth(700));
        return w;
    }

    // Waits until the tags of the chapter have settled (answered or failed).
    bool settled(const QString& book, int chapter) {
        return qv::test::waitUntil([&] {
            return !container.read(chapterTagsProvider({book, chapter})).isLoading();
        });
    }

    // The order of these members matters. The client is built from the address of the service, so
    // the service must come first, and as members are destroyed in reverse, the container goes
    // before the provider, client and service it uses.
    qv::test::FakeTimeSource time;
    FakeService service;
    std::shared_ptr<qv::ApiClient> client;
    qv::state::Provider<std::shared_ptr<qv::ApiClient>> testClient{
        "apiClientProvider", [this](qv::state::Ref&) { return client; }};
    qv::state::Container container;
    qv::ui::TextStyle style = qv::ui::AppTypography::verseText();
};

// Each way to end up with the formatted verse is one row: mode off, a failed request, and a
// chapter that loads but has nothing for verse 99. Only mode and tags together give the tagged
// form.
TEST_F(TappableVerseTextTest, ChoosesTheFormFromModeAndTags) {
    struct Case {
        const char* name;
        bool mode;
        QString book;
        int verse;
        QString text;
        TappableVerseText::Form form;
    };
    const Case cases[] = {
        {"mode off", false, "John", 16, kJohn316, TappableVerseText::Form::formatted},
        {"tags failed", true, "Psalms", 1, kPsalm231, TappableVerseText::Form::formatted},
        {"verse without tags", true, "John", 99, kJohn316, TappableVerseText::Form::formatted},
        {"tags loaded", true, "John", 16, kJohn316, TappableVerseText::Form::tagged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setMode(c.mode);
        const int chapter = c.book == "John" ? 3 : 23;
        auto w = make(c.book, chapter, c.verse, c.text);
        // With the mode off there is nothing to wait for, as no tags are asked for.
        if (c.mode)
            ASSERT_TRUE(settled(c.book, chapter));
        EXPECT_EQ(w->form(), c.form);
        // The widget is never shown here, so isVisible would be false in every case. isVisibleTo
        // tells whether the child would show along with its parent.
        EXPECT_EQ(w->formattedText()->isVisibleTo(w.get()),
                  c.form == TappableVerseText::Form::formatted);
        // The formatted child holds the verse in the tagged form too, where it is hidden, so
        // switching back has its text ready.
        EXPECT_EQ(w->formattedText()->text(), c.text);
    }
}

TEST_F(TappableVerseTextTest, ModeOffAsksForNoTagsAndSwitchingItOnLoadsThem) {
    setMode(false);
    auto w = make("John", 3, 16, kJohn316);
    // Lets queued work run first, otherwise a request that is merely delayed would go unnoticed.
    QApplication::processEvents();
    EXPECT_TRUE(service.requests("GET", "/api/v1/strongs/verses/*").isEmpty());

    setMode(true);
    // While the request runs the verse is drawn formatted.
    EXPECT_EQ(w->form(), TappableVerseText::Form::formatted);
    ASSERT_TRUE(qv::test::waitUntil([&] { return w->form() == TappableVerseText::Form::tagged; }));
    EXPECT_EQ(service.requests("GET", "/api/v1/strongs/verses/John/3").size(), 1);

    setMode(false);
    // Checked without waiting: switching the mode off has to take effect at once.
    EXPECT_EQ(w->form(), TappableVerseText::Form::formatted);
}

TEST_F(TappableVerseTextTest, ATaggedVerseGetsTheHeightOfAllItsLinesInANarrowColumn) {
    // As the reading column holds it: in a layout, at the narrowest widths
    // the tab gives the reader in Strong's mode.
    setMode(true);
    struct Case {
        QString book;
        int chapter;
        int verse;
        QString text;
    };
    // Four widths for each of two verses, eight layouts in all. Each one gets its own column,
    // which deletes the text widget at the end of the round.
    for (const Case& c : {Case{"John", 3, 16, kJohn316}, Case{"Genesis", 1, 1, kGenesis11}}) {
        for (const int width : {60, 120, 137, 300}) {
            SCOPED_TRACE((c.book + u' ' + QString::number(width)).toStdString());
            QWidget column;
            auto* box = new QVBoxLayout(&column);
            // Without margins the text is exactly as wide as the column, which the width check
            // below relies on.
            box->setContentsMargins(0, 0, 0, 0);
            auto* text = new TappableVerseText(container);
            text->setTextStyle(style);
            text->setVerse(c.book, c.chapter, c.verse, c.text);
            box->addWidget(text);
            // Takes up the rest of the 2000 pixels. Without it the text could be stretched to the
            // full height, and the height checks would pass whatever the widget asked for.
            box->addStretch(1);
            column.resize(width, 2000);
            column.show();
            ASSERT_TRUE(qv::test::waitUntil(
                [&] { return text->form() == TappableVerseText::Form::tagged; }));
            // The change to the tagged form alters the needed height, and the layout applies that
            // only when its posted events are handled.
            QApplication::processEvents();
            EXPECT_EQ(text->width(), width);
            // The whole verse, every word once, in one layout.
            QString drawn;
            for (const auto& segment : text->segments())
                drawn += segment.text;
            // The joined segments must equal the verse without its brackets, so a word lost or
            // drawn twice at a segment border fails here.
            EXPECT_EQ(drawn, kjvStripBrackets(c.text));
            EXPECT_GE(text->height(), text->heightForWidth(width));
            EXPECT_GT(text->height(), QFontMetrics(style.font()).height())
                << "at least one line shows";
            // Every clickable span lies inside the widget.
            for (int i = 0; i < int(text->segments().size()); ++i)
                for (const QRectF& r : text->segmentRects(i))
                    EXPECT_LE(r.bottom(), text->height() + 0.5) << i;
        }
    }
}

TEST_F(TappableVerseTextTest, NoTagsAreAskedForBeforeTheVerseIsKnown) {
    setMode(true);
    // Has no verse yet, so the book name is empty. A request made now would have nothing between
    // two slashes of its path, which is what the loop below looks for.
    auto w = std::make_unique<TappableVerseText>(container);
    QApplication::processEvents();
    w->setVerse("John", 3, 16, kJohn316);
    ASSERT_TRUE(qv::test::waitUntil([&] { return w->form() == TappableVerseText::Form::tagged; }));
    for (const auto& request : service.requests())
        EXPECT_FALSE(request.path().contains("//")) << request.path().toStdString();
    // The wildcard counts requests for any chapter, so a second one for a wrong chapter would fail
    // as well.
    EXPECT_EQ(service.requests("GET", "/api/v1/strongs/verses/*").size(), 1);
}

TEST_F(TappableVerseTextTest, FailedTagsDrawItalicsAndSmallCaps) {
    setMode(true);
    auto w = make("Psalms", 23, 1, kPsalm231);
    ASSERT_TRUE(settled("Psalms", 23));
    // Settled also covers success, so this makes sure that the 404 arrived as an error and not as
    // a chapter without tags.
    ASSERT_TRUE(container.read(chapterTagsProvider({"Psalms", 23})).hasError());
    EXPECT_EQ(w->form(), TappableVerseText::Form::formatted);
    const auto& runs = w->formattedText()->runs();
    EXPECT_TRUE(std::any_of(runs.begin(), runs.end(), [](const KjvRun& r) { return r.italic; }));
    EXPECT_TRUE(std::any_of(runs.begin(), runs.end(), [](const KjvRun& r) { return r.smallCaps; }));
    EXPECT_TRUE(w->formattedText()->highlightWords().isEmpty());
}

// Each expected segment is a piece of text with the index of its tag, or -1 for plain text.
// Together the pieces give the whole verse, spaces included.
TEST_F(TappableVerseTextTest, TaggedSegments) {
    struct Case {
        const char* name;
        int verse;
        QString text;
        std::vector<TagSegment> segments;
        std::vector<bool> clickable; // per segment
    };
    // In verse 17 each tag takes one occurrence, so the closing "the world" stays plain, and "the"
    // with its empty id is a segment of its own that cannot be clicked. In verse 18 " the " is
    // matched without its spaces and regardless of case, so it takes "The" out of "There" and
    // leaves "re "; the next "the" is looked for after that point.
    const Case cases[] = {
        {"in text order although sent out of order; empty id plain; absent dropped",
         17,
         QStringLiteral("For God sent not his Son into the world to condemn the world"),
         {{"For God ", -1},
          {"sent", 2},
          {" ", -1},
          {"not", 3},
          {" his Son into ", -1},
          {"the", 1},
          {" ", -1},
          {"world", 0},
          {" to condemn the world", -1}},
         {false, true, false, true, false, false, false, true, false}},
        {"the first 'the' lands inside 'There', the second after it; brackets removed",
         18,
         QStringLiteral("[There] the man [is]"),
         {{"The", 0}, {"re ", -1}, {"the", 1}, {" man ", -1}, {"is", 2}},
         {true, false, true, false, true}},
    };
    setMode(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = make("John", 3, c.verse, c.text);
        ASSERT_TRUE(settled("John", 3));
        ASSERT_EQ(w->form(), TappableVerseText::Form::tagged);
        EXPECT_EQ(w->segments(), c.segments);
        // A segment that cannot be clicked is one without rectangles, so the same call serves for
        // hit areas and for this check.
        for (int i = 0; i < int(c.clickable.size()); ++i)
            EXPECT_EQ(!w->segmentRects(i).isEmpty(), c.clickable[i]) << "segment " << i;
    }
}

// Sends the event straight to the widget, with a position in the widget's own coordinates, and
// returns once it is handled.
void sendMouse(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButton button) {
    // Follows Qt's rule for the pressed buttons: a press already includes its own button, while a
    // release no longer does, and a move has no button of its own.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? button : Qt::NoButton;
    QMouseEvent event(type, at, w->mapToGlobal(at),
                      type == QEvent::MouseMove ? Qt::NoButton : button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// Turns the place of a tag in the response into a segment index, as the plain pieces between tags
// make the two differ. Gives -1 for a tag whose word is not in the verse.
int segmentOfTag(const TappableVerseText& w, int tagIndex) {
    for (int i = 0; i < int(w.segments().size()); ++i)
        if (w.segments()[i].tagIndex == tagIndex)
            return i;
    return -1;
}

TEST_F(TappableVerseTextTest, ClickingTheSecondTaggedWordOfJohn316SelectsIt) {
    setMode(true);
    auto w = make("John", 3, 16, kJohn316);
    w->show();
    ASSERT_TRUE(qv::test::waitUntil([&] { return w->form() == TappableVerseText::Form::tagged; }));
    // Index 1 is the second tag of verse 16, "God" with G2316, which is the id expected after the
    // click.
    const int segment = segmentOfTag(*w, 1);
    ASSERT_GE(segment, 0);
    EXPECT_EQ(w->segments()[segment].text, QStringLiteral("God"));
    const auto rects = w->segmentRects(segment);
    // A word broken over two lines would have two rectangles; at a width of 700 this one has to
    // stay whole, so its centre is a sure target.
    ASSERT_EQ(rects.size(), 1);
    const QPointF at = rects[0].center();

    sendMouse(w.get(), QEvent::MouseMove, at, Qt::NoButton);
    EXPECT_EQ(w->cursor().shape(), Qt::PointingHandCursor);
    sendMouse(w.get(), QEvent::MouseButtonPress, at, Qt::LeftButton);
    sendMouse(w.get(), QEvent::MouseButtonRelease, at, Qt::LeftButton);

    auto selected = container.read(selectedStrongsTagProvider);
    ASSERT_TRUE(selected);
    EXPECT_EQ(selected->strongsId, QStringLiteral("G2316"));
    EXPECT_EQ(selected->verseRef, QStringLiteral("John 3:16"));
    EXPECT_EQ(selected->englishWord, QStringLiteral("God"));

    // The same word again is a new selection.
    sendMouse(w.get(), QEvent::MouseButtonPress, at, Qt::LeftButton);
    sendMouse(w.get(), QEvent::MouseButtonRelease, at, Qt::LeftButton);
    auto again = container.read(selectedStrongsTagProvider);
    // Compares the objects, not their fields, since both selections hold the same id. Anything
    // that listens for a change can thus react to a repeated click.
    EXPECT_NE(again.get(), selected.get());
    EXPECT_EQ(again->strongsId, QStringLiteral("G2316"));

    // On plain text there is no hand and a click selects nothing new.
    const QRectF world = w->segmentRects(segmentOfTag(*w, 4)).at(0);
    // Ten pixels to the right of "world" is plain text, and the check with tagAt proves that
    // before the clicks rely on it.
    const QPointF gap(world.right() + 10, world.center().y());
    ASSERT_FALSE(w->tagAt(gap).has_value());
    sendMouse(w.get(), QEvent::MouseMove, gap, Qt::NoButton);
    EXPECT_NE(w->cursor().shape(), Qt::PointingHandCursor);
    sendMouse(w.get(), QEvent::MouseButtonPress, gap, Qt::LeftButton);
    sendMouse(w.get(), QEvent::MouseButtonRelease, gap, Qt::LeftButton);
    // The same object as before: a click on plain text neither replaces the selection nor clears
    // it.
    EXPECT_EQ(container.read(selectedStrongsTagProvider).get(), again.get());
}

// Counts only pixels of exactly this colour, so blended edges are left out. The area is rounded
// outwards and then cut to the image, so a rectangle over the edge reads nothing outside.
int countExact(const QImage& img, const QRectF& area, QRgb rgb) {
    int n = 0;
    const QRect r = area.toAlignedRect().intersected(img.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += img.pixel(x, y) == rgb;
    return n;
}

TEST_F(TappableVerseTextTest, UnderlinesTaggedWordsInTheThemeTextTone) {
    setMode(true);
    auto w = make("John", 3, 16, kJohn316);
    ASSERT_TRUE(qv::test::waitUntil([&] { return w->form() == TappableVerseText::Form::tagged; }));
    // The first size may have been measured for the formatted verse, before the tags came in. Too
    // small a height would cut off lines of the tagged form.
    w->resize(700, w->heightForWidth(700));
    // The theme is shared by the whole process, so it is put back after the loop to keep later
    // tests independent of this one.
    const bool wasDark = qv::ui::activeThemeIsDark();
    struct Case {
        const char* name;
        bool dark;
        QRgb tone;
    };
    const Case cases[] = {{"dark", true, 0xFFE2E8F0}, {"light", false, 0xFF1E293B}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qv::ui::ThemeHost::instance().setDark(c.dark, false);
        // Asked again for each theme, as the underline colour has to follow the theme in force and
        // not the red of the text style.
        EXPECT_EQ(TappableVerseText::underlineColor(), QColor::fromRgba(c.tone));
        QImage img(w->size(), QImage::Format_ARGB32);
        img.fill(Qt::black);
        // Painting without the window background keeps the black fill, so the pixels counted come
        // from the text and its underlines.
        w->render(&img, {}, {}, QWidget::DrawChildren);

        const QRectF word = w->segmentRects(segmentOfTag(*w, 4)).at(0); // "world"
        // A solid band at least one full pixel row high under the word.
        EXPECT_GE(countExact(img, word, c.tone), int(word.width()) - 2);
        // The plain text after it carries no underline.
        const QRectF after(word.right() + 8, word.top(), 40, word.height());
        ASSERT_FALSE(w->tagAt(after.center()).has_value());
        EXPECT_EQ(countExact(img, after, c.tone), 0);
    }
    qv::ui::ThemeHost::instance().setDark(wasDark, false);
}

} // namespace
