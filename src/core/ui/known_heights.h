#pragma once

#include <array>
#include <cstddef>
#include <limits>
#include <optional>

namespace qv::ui {

// The heights a widget laid its text out to for the last few widths asked: a
// list's layout pass asks each row for the same few widths many times over.
template <std::size_t N> class KnownHeights {
public:
    std::optional<int> at(int width) const {
        for (const Known& known : known_)
            if (known.width == width)
                return known.height;
        return std::nullopt;
    }
    void keep(int width, int height) {
        known_[next_] = {width, height};
        next_ = (next_ + 1) % N;
    }
    void forget() { known_.fill({}); }

private:
    struct Known {
        int width = std::numeric_limits<int>::min();
        int height = 0;
    };
    std::array<Known, N> known_{};
    std::size_t next_ = 0;
};

} // namespace qv::ui
