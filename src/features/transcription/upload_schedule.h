#pragma once

// What the transcript and metrics buffers share: the random spread of their
// upload timer and the arithmetic of putting a failed batch back.

#include <cstddef>
#include <deque>
#include <memory>
#include <vector>

namespace qv::transcription {

// A plain (not secure) pseudo-random source; tests give a scripted one.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    // A whole number drawn uniformly from [0, bound).
    virtual int nextInt(int bound) = 0;
};

// Backed by the process's shared pseudo-random generator.
std::shared_ptr<RandomSource> plainRandomSource();

// 30 s plus a whole number of milliseconds drawn from -5000 to 4999: so many
// devices do not upload in step. A new draw on every call.
inline constexpr int kUploadBaseDelayMs = 30'000;
inline constexpr int kUploadJitterMs = 5'000;
int nextUploadDelayMs(RandomSource& random);

// Puts a failed batch back in front of what was queued meanwhile, oldest
// first, as far as the cap leaves room; the newest taken items are dropped
// when it does not.
template <typename T>
void putBackFront(std::deque<T>& queue, std::vector<T> taken, std::size_t cap) {
    const std::size_t room = queue.size() >= cap ? 0 : cap - queue.size();
    const std::size_t keep = taken.size() < room ? taken.size() : room;
    queue.insert(queue.begin(), std::make_move_iterator(taken.begin()),
                 std::make_move_iterator(taken.begin() + std::ptrdiff_t(keep)));
}

} // namespace qv::transcription
