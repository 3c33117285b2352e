/*
 * Handles the casting channel for as long as the object lives. Each call is logged before its
 * answer is looked up, so failing and unanswered calls are logged too. Tests fill the table by
 * method name and read the log back by method or as a short trace.
 */
#pragma once

// The native side of "quorvantis.casting" as a test scripts it: records every
// call and answers from a table (a JSON value, or an exception to throw).

#include "base/errors.h"
#include "platform/channels/method_channel.h"

#include <QString>
#include <functional>
#include <map>
#include <vector>

namespace qv::test {

// The installed handler captures this, so an instance must stay at its address while it lives.
class FakeCastHost {
public:
    using Answer = std::function<Json(const channels::MethodCall&)>;

    FakeCastHost() {
        channels::MethodChannel::setCallHandler(
            kChannel, [this](channels::MethodCall call) -> QCoro::Task<Json> {
                calls.push_back(call);
                const auto it = answers.find(call.method);
                // A method without an entry gets a null value and does not fail.
                if (it == answers.end())
                    co_return Json();
                co_return it->second(call);
            });
    }
    // An empty handler replaces the capturing one, so later calls cannot reach a destroyed host.
    ~FakeCastHost() { channels::MethodChannel::setCallHandler(kChannel, {}); }

    // The value is kept and returned for every call until another answer or fail for the same
    // method replaces it.
    void answer(const QString& method, Json value) {
        answers[method] = [value](const channels::MethodCall&) { return value; };
    }
    void fail(const QString& method, const QString& message) {
        // The return type is spelled out because a body that only throws would deduce void.
        answers[method] = [message](const channels::MethodCall&) -> Json { throw Error(message); };
    }
    // The calls of one method, in order.
    std::vector<channels::MethodCall> of(const QString& method) const {
        // Returns copies, so calls made later do not appear in a result already taken.
        std::vector<channels::MethodCall> out;
        for (const auto& c : calls)
            if (c.method == method)
                out.push_back(c);
        return out;
    }
    // "method displayId" of every call but pushes, for sequence checks.
    QStringList trace() const {
        QStringList out;
        for (const auto& c : calls) {
            // Display listings are skipped as well, because the refresh repeats them and would
            // disturb the sequence.
            if (c.method == QLatin1String("pushCastFrame") ||
                c.method == QLatin1String("getDisplays"))
                continue;
            QString line = c.method;
            // A videoSetLoop call for display A becomes "videoSetLoop A"; without a displayId the
            // line is the method alone.
            if (c.arguments.is_object() && c.arguments.contains("displayId"))
                line += QLatin1Char(' ') + fromStd(c.arguments["displayId"].get<std::string>());
            out << line;
        }
        return out;
    }
    inline static const QString kChannel = QStringLiteral("quorvantis.casting");
    std::vector<channels::MethodCall> calls;
    std::map<QString, Answer> answers;
};

// The id "A" gives the name "Display A". Sizes mix whole and fractional numbers, so the reader
// must accept both.
inline Json display(const char* id, bool primary = false) {
    return Json{{"id", id},
                {"name", std::string("Display ") + id},
                {"widthPx", 1920.0},
                {"heightPx", 1080},
                {"x", 1920},
                {"y", 0},
                {"visibleWidth", 1920},
                {"visibleHeight", 1040.5},
                {"isPrimary", primary}};
}

} // namespace qv::test
