/*
 * Puts a small fake Bible service behind the real verses controller, so verse and search panels
 * can be tested without a network. Chapter loads and phrase searches go through the routes set up
 * in the constructor, which count requests and read their answers from the public tables at the
 * bottom. Tests fill those tables or the delay before the request they are meant for, then load or
 * search and check the counters or the controller's state.
 */
#pragma once

#include "features/bibles/bible_versions_providers.h"
#include "features/transcription_panels/panel_fixture.h"
#include "features/verses/verses_controller.h"
#include "support/look_scope.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QUrlQuery>
#include <set>

namespace qv::test {

// A signed-in operator, a service that knows John 1 to 21 (John 3 has 36
// verses, the others 20) and answers phrase searches from a table, and two
// cloud versions.
class ContextFixture : public PanelFixture {
protected:
    // The program's dark look on the whole application, so the panels are
    // drawn on the fills the program gives them.
    LookScope look_{true};

    ContextFixture() {
        container.overrideWith(bibles::mergedBibleVersionsProvider, testVersions);
        service.on("GET", "/api/v1/verses", [this](const RecordedRequest& r) {
            // Counted before the reference is checked, so loads of unknown chapters count too.
            ++chapterLoads;
            QUrlQuery q(QString::fromUtf8(r.query()));
            // QUrlQuery leaves a plus sign as it is, so a book sent as "1+John" needs this to
            // become "1 John".
            const QString book = q.queryItemValue("book", QUrl::FullyDecoded).replace('+', ' ');
            const int chapter = q.queryItemValue("chapter").toInt();
            // Id 6 is the ESV in versionList; every other id, or none, answers as the NIV.
            const QString version = q.queryItemValue("version_id") == "6" ? "ESV" : "NIV";
            if (book != "John" || chapter < 1 || chapter > 21)
                return FakeResponse::json(Json{{"verses", Json::array()}});
            // Found verses come as an object keyed by verse number, while an unknown chapter
            // answers with an empty array. Each text names its version and place, such as "ESV
            // John 3:16", so a test can see which version was loaded.
            Json verses = Json::object();
            for (int v = chapter == 3 ? 36 : 20; v >= 1; --v)
                verses[std::to_string(v)] =
                    toStd(QString("%1 John %2:%3").arg(version).arg(chapter).arg(v));
            auto answer = FakeResponse::json(Json{{"verses", verses}});
            // Read at each request, so a test can slow down one load and not the next.
            answer.delay(chapterDelayMs);
            return answer;
        });
        auto lookup = [this](const RecordedRequest& r) {
            const std::string q = r.json().value("q", std::string());
            // Both search routes share this handler, so the count for a phrase is the sum over the
            // two. It goes up before a failure is answered, and a phrase listed in phraseFailures
            // fails even if it also has an answer.
            ++phraseSearches[q];
            if (phraseFailures.count(q))
                return FakeResponse::json(500, Json{{"message", "search is down"}});
            Json matches = Json::array();
            // Looked up before indexing, because operator[] on a map would add an entry for a
            // phrase that has none; such a phrase gets an empty list of matches.
            if (phraseAnswers.count(q))
                matches = phraseAnswers[q];
            return FakeResponse::json(Json{{"matches", matches}});
        };
        service.on("POST", "/api/v1/passage/lookup-fts", lookup);
        service.on("POST", "/api/v1/passage/lookup", lookup);
    }

    // The widgets go before the providers this fixture overrides with.
    ~ContextFixture() override {
        // Only direct children are deleted, as each takes its own descendants with it; a recursive
        // list would hold pointers already freed. Without this step the widgets would live until
        // the base class destroys the window, after testVersions is gone.
        qDeleteAll(window.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    }

    verses::VersesController& verses() {
        return container.notifier(verses::versesControllerProvider);
    }
    const verses::VersesState& vs() { return container.read(verses::versesControllerProvider); }
    void load(const QString& book, int chapter) { run(verses().loadChapter(book, chapter)); }

    static Json match(int start, int end) {
        return {{"book", "John"},   {"chapter", 3},         {"verse_start", start},
                {"verse_end", end}, {"text", "For God so"}, {"score", 5}};
    }

    static void click(QWidget* w, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        const QPointF at(w->width() / 2.0, w->height() / 2.0);
        QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, mods);
        QApplication::sendEvent(w, &press);
        // On release the left button is the one that changed, but no button is held any more,
        // hence NoButton.
        QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, mods);
        QApplication::sendEvent(w, &release);
    }
    // Sends the press alone; no release follows.
    static void key(QWidget* w, int k, Qt::KeyboardModifiers mods = Qt::NoModifier,
                    const QString& text = {}) {
        QKeyEvent press(QEvent::KeyPress, k, mods, text);
        QApplication::sendEvent(w, &press);
    }

    int chapterLoads = 0;
    int chapterDelayMs = 0;
    std::map<std::string, int> phraseSearches;
    std::map<std::string, Json> phraseAnswers;
    std::set<std::string> phraseFailures;
    // The order counts: tests expect the first entry, NIV, to be the marked row when no version is
    // chosen.
    bibles::BibleVersionList versionList{
        bibles::BibleVersion{5, "New International Version", "NIV", 2011,
                             bibles::BibleVersionSource::cloud},
        bibles::BibleVersion{6, "English Standard Version", "ESV", 2001,
                             bibles::BibleVersionSource::cloud}};
    state::FutureProvider<bibles::BibleVersionList> testVersions{
        "mergedBibleVersionsProvider",
        [this](state::Ref&) -> QCoro::Task<bibles::BibleVersionList> { co_return versionList; }};
};

} // namespace qv::test
