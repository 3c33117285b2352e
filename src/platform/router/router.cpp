/*
 * Turns a location into the route to show and remembers where each shell branch was. A navigation
 * goes through go, which has resolve follow the redirects, stores the outcome in current_ and then
 * emits locationChanged, so receivers read a finished result. Routes are held as pointers into
 * config_, which therefore must stay unchanged after construction.
 */
#include "platform/router/router.h"

#include "base/errors.h"

#include <QUrl>

namespace qv::router {

namespace {
// Cuts the query, then the fragment: "/a?x=1" and "/a#top" both give "/a", and "?x=1" gives "/".
QString pathOf(const QString& location) {
    const int q = location.indexOf(QLatin1Char('?'));
    QString path = q < 0 ? location : location.left(q);
    const int hash = path.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        path.truncate(hash);
    if (path.isEmpty())
        path = QStringLiteral("/");
    return path;
}
} // namespace

state::Container& Router::container() const {
    if (!config_.container)
        throw StateError("the router was made without a container for its pages");
    return *config_.container;
}

Router::Router(RouterConfig config, QObject* parent) : QObject(parent), config_(std::move(config)) {
    if (config_.shell) {
        for (const BranchDef& branch : config_.shell->branches)
            branchLocations_.push_back(branch.initialLocation);
    }
    // branchLocations_ needs its entry per branch before this, since the result may be stored by
    // branch index. No signal is sent for the first location.
    current_ = resolve(config_.initialLocation);
    if (current_.branch >= 0)
        branchLocations_[size_t(current_.branch)] = current_.location;
}

// Paths are compared whole, without patterns. Flat routes come first, then the branches in order;
// the first hit wins, so a duplicate path further on is not reached.
Router::Match Router::match(const QString& path) const {
    for (const RouteDef& route : config_.routes)
        if (route.path == path)
            return {&route, -1};
    if (config_.shell) {
        const auto& branches = config_.shell->branches;
        for (size_t b = 0; b < branches.size(); ++b)
            for (const RouteDef& route : branches[b].routes)
                if (route.path == path)
                    return {&route, int(b)};
    }
    return {};
}

Resolution Router::resolve(const QString& start) const {
    QString location = start.isEmpty() ? QStringLiteral("/") : start;
    // With redirectLimit 8 there are nine passes: eight redirects may be followed, and a ninth
    // ends in the error below.
    for (int step = 0; step <= config_.redirectLimit; ++step) {
        const QString path = pathOf(location);
        const Match m = match(path);
        if (config_.redirect && m.route) {
            // The comparison includes the query: at "/a?x=1" an answer of "/a" drops the query,
            // and the next pass sees no difference and stays.
            if (auto next = config_.redirect(path); next && *next != location) {
                location = *next;
                continue;
            }
        }
        if (!m.route) {
            Resolution r;
            r.location = location;
            r.path = path;
            r.error = QStringLiteral("Page not found: ") + location;
            return r;
        }
        if (!m.route->redirectTo.isEmpty()) {
            location = m.route->redirectTo;
            continue;
        }
        Resolution r;
        r.location = location;
        r.path = path;
        r.route = m.route;
        r.branch = m.branch;
        return r;
    }
    Resolution r;
    r.location = location;
    r.path = pathOf(location);
    r.error = QStringLiteral("Too many redirects at ") + start;
    return r;
}

void Router::go(const QString& location) {
    current_ = resolve(location);
    // An error or a flat route has branch -1 and leaves the remembered branch locations as they
    // were.
    if (current_.branch >= 0)
        branchLocations_[size_t(current_.branch)] = current_.location;
    Q_EMIT locationChanged();
}

void Router::refresh() {
    go(current_.location);
}

void Router::goBranch(int index) {
    if (index < 0 || size_t(index) >= branchLocations_.size())
        return;
    if (index == current_.branch)
        go(config_.shell->branches[size_t(index)].initialLocation);
    else
        go(branchLocations_[size_t(index)]);
}

} // namespace qv::router

#include "moc_router.cpp"
