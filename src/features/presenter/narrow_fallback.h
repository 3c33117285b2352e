#pragma once

#include <QWidget>

namespace qv::state {
class Container;
}

namespace qv::presenter {

// What a window narrower than 600 px shows instead of the console: a word
// that the console needs a larger screen, and a way to sign out.
class NarrowFallback : public QWidget {
    Q_OBJECT
public:
    static constexpr auto kHeading = "QuorVantis is designed for desktop";
    static constexpr auto kBody =
        "Please open QuorVantis on a laptop, desktop, or tablet in landscape for the full "
        "sermon control surface \u2014 live transcript, preview + live display, semantic "
        "search, and queue.";

    explicit NarrowFallback(state::Container& container, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace qv::presenter
