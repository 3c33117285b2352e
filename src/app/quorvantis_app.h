#pragma once

#include <QWidget>
#include <functional>
#include <memory>

namespace qv {
namespace state {
class Container;
}
namespace router {
class Router;
class RouterView;
} // namespace router
namespace ui {
class ThemeHost;
}
} // namespace qv

namespace qv::app {

// The text size the operating system asks for, as a factor of the nominal one.
double platformTextScale();

// The root window: the router's pages, light and dark themes following the
// theme mode, English, and text never smaller than nominal nor larger than
// 1.3 times it whatever the system's text size.
class QuorvantisApp : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kTitle = "QuorVantis";

    struct Options {
        // Read at start and whenever a screen's text density changes.
        std::function<double()> systemTextScale = platformTextScale;
        // Where the theme goes; the program's one host when null.
        ui::ThemeHost* themeHost = nullptr;
    };

    explicit QuorvantisApp(state::Container& container, QWidget* parent = nullptr);
    QuorvantisApp(state::Container& container, Options options, QWidget* parent = nullptr);
    ~QuorvantisApp() override;

    router::Router& router() const { return *router_; }
    router::RouterView* routerView() const { return view_; }

    // Applies the system's text size again, clamped.
    void refreshTextScale();

protected:
    void showEvent(QShowEvent* event) override;

private:
    ui::ThemeHost& themeHost() const;

    Options options_;
    std::shared_ptr<router::Router> router_;
    router::RouterView* view_ = nullptr;
    bool lifecycleWatched_ = false;
};

} // namespace qv::app
