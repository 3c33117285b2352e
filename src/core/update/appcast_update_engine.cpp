/*
 * Fetches an RSS feed of releases and tells a listener whether one is newer than the installed
 * version. checkForUpdates() downloads the feed, parseAppcast() turns it into items, and
 * compareVersions() picks the highest and sets it against the installed one. A feed URL has to be
 * set first. Failures of the fetch or the parsing reach the listener as an error, not the caller
 * as an exception.
 */
#include "core/update/appcast_update_engine.h"

#include "base/errors.h"
#include "core/services/api/application_network.h"
#include "core/services/api/reply_deadline.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace qv::update {

namespace {
// Compared with the namespace the reader resolves, so the prefix a feed chooses does not matter.
constexpr auto kSparkleNs = "http://www.andymatuschak.org/xml-namespaces/sparkle";

std::optional<QString> nonEmpty(const QString& text) {
    const QString t = text.trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

// Splits at dots, plus signs and hyphens. A piece that is not a number, or too big for 64 bits,
// counts as 0: "1.2-beta+7" gives 1, 2, 0, 7.
std::vector<qint64> versionParts(const QString& version) {
    std::vector<qint64> parts;
    static const QRegularExpression separators(QStringLiteral("[.+\\-]"));
    for (const QString& piece : version.trimmed().split(separators, Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 n = piece.toLongLong(&ok);
        parts.push_back(ok ? n : 0);
    }
    return parts;
}
} // namespace

// Compares piece by piece as numbers, so 1.10 is above 1.9. Missing pieces count as 0, which makes
// 1.2 equal to 1.2.0.
int compareVersions(const QString& a, const QString& b) {
    const auto pa = versionParts(a);
    const auto pb = versionParts(b);
    for (size_t i = 0; i < std::max(pa.size(), pb.size()); ++i) {
        const qint64 x = i < pa.size() ? pa[i] : 0;
        const qint64 y = i < pb.size() ? pb[i] : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

Appcast parseAppcast(const QByteArray& xml) {
    Appcast feed;
    QXmlStreamReader reader(xml);
    bool sawRss = false;
    // Set only between the start and end of an item, so that a version or enclosure elsewhere in
    // the feed is passed over.
    std::optional<UpdateItem> item;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const auto name = reader.name();
            const bool sparkle = reader.namespaceUri() == QLatin1String(kSparkleNs);
            if (name == QLatin1String("rss"))
                sawRss = true;
            else if (name == QLatin1String("item") && !sparkle)
                item.emplace();
            else if (item && name == QLatin1String("enclosure")) {
                const auto attrs = reader.attributes();
                if (auto url = nonEmpty(attrs.value(QStringLiteral("url")).toString()))
                    item->fileUrl = url;
                // Attributes only fill a gap: a filled version element in the same item wins,
                // whether it comes before or after the enclosure.
                if (auto v =
                        nonEmpty(attrs.value(QLatin1String(kSparkleNs), QStringLiteral("version"))
                                     .toString());
                    v && !item->versionString)
                    item->versionString = v;
                if (auto v = nonEmpty(
                        attrs.value(QLatin1String(kSparkleNs), QStringLiteral("shortVersionString"))
                            .toString());
                    v && !item->displayVersionString)
                    item->displayVersionString = v;
            } else if (item && sparkle && name == QLatin1String("version")) {
                // Reads on to the element's end tag, so the loop carries on behind it. A nested
                // element makes this a reader error.
                item->versionString = nonEmpty(reader.readElementText());
            } else if (item && sparkle && name == QLatin1String("shortVersionString")) {
                item->displayVersionString = nonEmpty(reader.readElementText());
            }
        } else if (reader.isEndElement() && item && reader.name() == QLatin1String("item")) {
            feed.items.push_back(std::move(*item));
            // A moved-from optional still holds a value, so it has to be emptied by hand.
            item.reset();
        }
    }
    // The loop also ends on an error, so this check tells a broken feed from a finished one. Items
    // read up to then are dropped.
    if (reader.hasError())
        throw FormatError(QStringLiteral("appcast is not well-formed: ") + reader.errorString());
    // Other well-formed XML would otherwise pass as a feed without updates.
    if (!sawRss)
        throw FormatError("appcast has no rss element");
    return feed;
}

AppcastUpdateEngine::AppcastUpdateEngine(QString installedVersion)
    : installedVersion_(std::move(installedVersion)), network_(createApplicationNetwork()) {}

// The flag is cleared before the abort, because the abort resumes a waiting check, which reads the
// flag to learn that it must not touch the engine.
AppcastUpdateEngine::~AppcastUpdateEngine() {
    *alive_ = false;
    // A check still waiting on the feed ends now, seeing this gone: its reply,
    // deleted unfinished with the manager, would never resume it.
    abortWaitingReplies(*network_);
    // Later, as a reply's handler may be on the stack; when no event loop
    // runs any more (at exit) the application's teardown deletes it instead.
    network_->deleteLater();
}

QCoro::Task<> AppcastUpdateEngine::setFeedUrl(QString url) {
    const QUrl parsed(url);
    if (!parsed.isValid() ||
        (parsed.scheme() != QLatin1String("https") && parsed.scheme() != QLatin1String("http")))
        throw ArgumentError(QStringLiteral("not a feed URL: ") + url);
    feedUrl_ = parsed;
    co_return;
}

QCoro::Task<> AppcastUpdateEngine::setScheduledCheckInterval(int seconds) {
    interval_ = seconds;
    co_return;
}

QCoro::Task<> AppcastUpdateEngine::checkForUpdates(bool) {
    if (feedUrl_.isEmpty())
        throw StateError("no feed URL set");
    // Exactly one of these two is set by the time the listener is called, so the feed can be read
    // once failure is ruled out.
    std::optional<Appcast> feed;
    std::optional<UpdateError> failure;
    {
        QNetworkRequest request(feedUrl_);
        // Follows redirects, but not from https to http.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::NoLessSafeRedirectPolicy);
        QNetworkReply* reply = network_->get(request);
        // This copy lives in the coroutine, so it can still be read after the engine and its
        // member are gone.
        const std::shared_ptr<bool> alive = alive_;
        const bool timedOut = co_await awaitReplyWithin(reply, kFetchTimeoutMs);
        if (!*alive)
            co_return;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // The timeout is tested first, so that it is reported as such and not as whatever error
        // the reply holds.
        if (timedOut)
            failure = UpdateError{QStringLiteral("feed fetch timed out")};
        else if (reply->error() != QNetworkReply::NoError)
            failure = UpdateError{reply->errorString()};
        else if (status < 200 || status > 299)
            failure = UpdateError{QStringLiteral("feed answered HTTP %1").arg(status)};
        else if (reply->size() > kFeedSizeLimit)
            failure = UpdateError{QStringLiteral("feed too large")};
        else {
            try {
                feed = parseAppcast(reply->readAll());
            } catch (const std::exception& e) {
                failure = UpdateError{QString::fromUtf8(e.what())};
            }
        }
        reply->deleteLater();
    }
    if (!listener_)
        co_return;
    // Comes after the fetch, as it passes the feed along; the feed is empty on failure. The
    // outcome follows in a second step.
    listener_->onCheckingForUpdate(feed);
    if (failure) {
        listener_->onUpdaterError(failure);
        listener_->onUpdateNotAvailable(failure);
        co_return;
    }
    // Points into the feed's items, which stay unchanged until the end. The feed may be in any
    // order, and of equal versions the first is kept.
    const UpdateItem* newest = nullptr;
    for (const UpdateItem& item : feed->items) {
        if (!item.versionString)
            continue;
        if (!newest || compareVersions(*item.versionString, *newest->versionString) > 0)
            newest = &item;
    }
    // Only a strictly higher version is offered: with 1.10.0 installed, a feed ending at 1.10 has
    // no update.
    if (newest && compareVersions(*newest->versionString, installedVersion_) > 0)
        listener_->onUpdateAvailable(*newest);
    else
        listener_->onUpdateNotAvailable(std::nullopt);
}

} // namespace qv::update
