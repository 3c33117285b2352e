/*
 * Serves the studio with a list of transcripts and with ready-made study material for them. The
 * list joins the sessions recorded in the log with fixed samples, so it has content even before
 * anything was recorded. A generation request names a panel, and items() supplies that panel's
 * fixed text, whichever sessions were chosen. A null from items() means an unknown panel and
 * passes through generation() to the route, which turns it into a 422.
 */
#include "support/dev_studio_data.h"

#include "support/dev_session_log.h"
#include "support/fake_service.h"

namespace qv::test {

namespace {

// The optional fields are left out of the object when not given, not set to null. The index counts
// only together with a group, where 0 is a real value; to give a reference without a group, pass
// nullptr and 0 in between, as the key scripture of the summary does.
Json item(const std::string& id, const char* kind, const char* text, const char* group = nullptr,
          int index = 0, const char* ref = nullptr) {
    Json j{{"id", id}, {"kind", kind}, {"text", text}};
    if (group) {
        j["group_kind"] = group;
        j["group_index"] = index;
    }
    if (ref)
        j["ref"] = ref;
    return j;
}

Json items(const std::string& panel) {
    if (panel == "quotes")
        return Json::array(
            {item("q1", "quote", "Grace is not a reward for the good; it is a gift for the needy."),
             item("q2", "quote", "You cannot earn what has already been given."),
             item("q3", "quote", "Faith is the hand that receives the gift.")});
    if (panel == "application")
        return Json::array(
            {item("a1", "application",
                  "Thank God each morning this week for one gift you did not earn."),
             item("a2", "application", "Forgive one person who has not asked for it.")});
    // The outline is flat: order and group index carry its structure. s4 to s6 share point 1, so
    // the two lower levels belong to "Grace is a gift"; s7 and s8 form point 2. Title, key
    // scripture and summary stand outside any point.
    if (panel == "summary")
        return Json::array(
            {item("s1", "title", "Grace that saves"),
             item("s2", "key_scripture",
                  "For by grace are ye saved through faith; and that not of yourselves: it is the "
                  "gift of God:",
                  nullptr, 0, "Ephesians 2:8"),
             item("s3", "summary",
                  "Salvation is God's gift, received by faith and never earned by works."),
             item("s4", "main_point", "Grace is a gift", "point", 1, "Ephesians 2:8"),
             item("s5", "sub_point", "It cannot be earned", "point", 1),
             item("s6", "sub_sub_point", "Not by works", "point", 1),
             item("s7", "main_point", "Grace changes how we live", "point", 2, "Titus 2:11-12"),
             item("s8", "sub_point", "We forgive as we were forgiven", "point", 2)});
    // Three kinds of group here: "head" for what comes before the points, "point" for the numbered
    // ones and "tail" for the close. The title and the aims have none.
    if (panel == "bible_study")
        return Json::array(
            {item("b1", "title", "Walking in grace"),
             item("b2", "aim", "Understand grace as a gift"),
             item("b3", "aim", "Respond to grace with thanksgiving"),
             item("b4", "prayer_point", "Thank God for his kindness", "head", 0),
             item("b5", "main_point", "Saved by grace", "point", 1),
             item("b6", "verse", "For by grace are ye saved through faith", "point", 1,
                  "Ephesians 2:8"),
             item("b7", "sub_point", "Not of works", "point", 1),
             item("b8", "discussion_question", "Where have you tried to earn God's favour?", "tail",
                  0),
             item("b9", "closing_prayer", "Lord, teach us to rest in your grace", "tail", 0),
             item("b10", "salvation_call", "Receive the gift today by faith in Christ", "tail",
                  0)});
    if (panel == "devotional") {
        Json list = Json::array();
        const char* titles[] = {"A gift received", "Rest from striving", "Grace for others",
                                "Thankful hearts", "Walking it out"};
        // Four items a day for five days, 20 in all, with ids such as "d1t", "d1k", "d1r" and
        // "d1p" for the first day. Days count from 1 and the titles from 0, so a longer loop needs
        // as many titles.
        for (int d = 1; d <= 5; ++d) {
            const std::string n = std::to_string(d);
            list.push_back(item("d" + n + "t", "title", titles[d - 1], "day", d));
            list.push_back(item("d" + n + "k", "key_verse",
                                "For by grace are ye saved through faith", "day", d,
                                "Ephesians 2:8"));
            list.push_back(item("d" + n + "r", "reflection",
                                "Grace meets us before we move toward God.", "day", d));
            list.push_back(
                item("d" + n + "p", "prayer", "Lord, help me receive what you give.", "day", d));
        }
        return list;
    }
    // Becomes a JSON null, which is different from an empty list: it says that the panel is
    // unknown, not that it has nothing to show.
    return nullptr;
}

} // namespace

// The log is not owned and must outlive this object. It may be null, in which case only the
// samples are listed.
DevStudioData::DevStudioData(FakeService& service,
                             std::function<bool(const RecordedRequest&)> signedIn,
                             const DevSessionLog* log)
    : signedIn_(std::move(signedIn)), log_(log) {
    service.on("GET", "/api/v1/studio/transcripts", [this](const RecordedRequest& r) {
        if (!signedIn_(r))
            return FakeResponse::json(401, {{"message", "Unauthenticated."}});
        return FakeResponse::json({{"transcripts", listed()}});
    });
    service.on("POST", "/api/v1/studio/generations", [this](const RecordedRequest& r) {
        if (!signedIn_(r))
            return FakeResponse::json(401, {{"message", "Unauthenticated."}});
        Json body;
        try {
            body = r.json();
        } catch (...) {
            return FakeResponse::json(422, {{"message", "The body is not JSON."}});
        }
        // A missing panel becomes an empty name, which matches none in items() and so ends in the
        // 422 below. Missing session ids become an empty list and are no error.
        const Json g = generation(body.value("panel", std::string()),
                                  body.value("session_ids", Json::array()));
        if (g.is_null())
            return FakeResponse::json(422, {{"message", "Unknown panel."}});
        // Only the finished generation is delayed, so that the application's waiting state can be
        // seen; refusals come back at once.
        return FakeResponse::json({{"generation", g}}).delay(kGenerateDelayMs);
    });
}

// Recorded sessions come first, newest at the top, and the samples follow. The list is built anew
// on each request, so a running session shows up as soon as its first line is saved.
Json DevStudioData::listed() const {
    Json list = log_ ? log_->studioTranscripts() : Json::array();
    for (const Json& sample : transcripts())
        list.push_back(sample);
    return list;
}

// The lengths agree with the times: 10:05:00 to 10:50:10 is 2710 seconds and 09:30 to 10:25 is
// 3300. The last sample has no times at all and a very short length, and none has the status that
// recorded sessions carry, so a reader of the list must cope with absent fields.
Json DevStudioData::transcripts() {
    return Json::array({
        {{"id", "7f3c9a21-5b1e-4c2a-9d1f-2a6b8e4c1d01"},
         {"title", ""},
         {"duration_seconds", 2710},
         {"started_at", "2026-03-01T10:05:00Z"},
         {"ended_at", "2026-03-01T10:50:10Z"}},
        {{"id", "2b8e4f10-9c3d-4e5a-8b7c-1d2e3f4a5b6c"},
         {"title", "Grace that saves"},
         {"duration_seconds", 3300},
         {"started_at", "2026-02-22T09:30:00Z"},
         {"ended_at", "2026-02-22T10:25:00Z"}},
        {{"id", "c41d"}, {"title", ""}, {"duration_seconds", 45}},
    });
}

Json DevStudioData::generation(const std::string& panel, const Json& sessionIds) {
    Json list = items(panel);
    if (list.is_null())
        return nullptr;
    // The id depends on the panel alone, so asking again for "quotes" gives "gen-quotes" once
    // more. The session ids are handed back as they came, without a look at whether such sessions
    // exist; anything but a list becomes an empty one.
    return Json{{"id", "gen-" + panel},
                {"panel", panel},
                {"status", "complete"},
                {"session_ids", sessionIds.is_array() ? sessionIds : Json::array()},
                {"items", list}};
}

} // namespace qv::test
