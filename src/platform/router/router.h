#pragma once

#include <QObject>
#include <QString>
#include <QUrlQuery>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace qv::state {
class Container;
}

namespace qv::router {

class Router;

// What a page builder gets: where the navigation landed.
struct RouteState {
    QString location; // path with query
    QString path;     // matched path, without query
    QUrlQuery query;
};

// A page gets the router and the run's container, so that it never reaches for
// a global.
using PageBuilder = std::function<QWidget*(Router&, state::Container&, const RouteState&)>;

// One path. A route with redirectTo never shows a page of its own.
struct RouteDef {
    QString path;
    PageBuilder builder;
    QString redirectTo;
};

// A branch of the shell keeps its own location (and page) while another
// branch is shown.
struct BranchDef {
    std::vector<RouteDef> routes;
    QString initialLocation;
};

// The shell gets the area in which the current branch's page is shown and
// places it in its own frame.
using ShellBuilder = std::function<QWidget*(Router&, state::Container&, QWidget* branchArea)>;

struct ShellDef {
    ShellBuilder builder;
    std::vector<BranchDef> branches;
};

// Top-level redirect: input the matched path (no query); output a new location,
// or nothing to stay. Must not throw.
using Redirect = std::function<std::optional<QString>(const QString& path)>;

struct RouterConfig {
    QString initialLocation = QStringLiteral("/");
    std::vector<RouteDef> routes;
    std::optional<ShellDef> shell;
    Redirect redirect;
    int redirectLimit = 8;
    // Handed to every page the router builds; must outlive the router.
    state::Container* container = nullptr;
};

// Where a location leads after every redirect.
struct Resolution {
    QString location;
    QString path;
    const RouteDef* route = nullptr; // nullptr: error
    int branch = -1;                 // -1: a flat route
    QString error;
    bool ok() const { return route != nullptr; }
};

// Decides the page to show. `go` replaces the location; redirects are applied
// on every navigation and on `refresh`.
class Router : public QObject {
    Q_OBJECT
public:
    explicit Router(RouterConfig config, QObject* parent = nullptr);

    const RouterConfig& config() const { return config_; }
    // The container of the run; StateError when the router was made without one.
    state::Container& container() const;

    void go(const QString& location);
    // Runs the redirect again for the current location.
    void refresh();
    // Shows branch index with the location it had; for the branch already
    // shown, goes back to its initial location.
    void goBranch(int index);

    const Resolution& current() const { return current_; }
    QString location() const { return current_.location; }
    QString path() const { return current_.path; }
    int currentBranch() const { return current_.branch; }

    Resolution resolve(const QString& location) const;

Q_SIGNALS:
    void locationChanged();

private:
    struct Match {
        const RouteDef* route = nullptr;
        int branch = -1;
    };
    Match match(const QString& path) const;

    RouterConfig config_;
    Resolution current_;
    std::vector<QString> branchLocations_;
};

} // namespace qv::router
