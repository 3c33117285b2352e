#pragma once

#include "features/transcription/upload_schedule.h"

#include <deque>

namespace qv::test {

// Draws the values it was given, in order, then the last one again; records
// the bounds it was asked for.
class ScriptedRandom final : public qv::transcription::RandomSource {
public:
    explicit ScriptedRandom(std::deque<int> values = {0}) : values_(std::move(values)) {}
    int nextInt(int bound) override {
        bounds.push_back(bound);
        const int v = values_.front();
        if (values_.size() > 1)
            values_.pop_front();
        return v;
    }
    std::vector<int> bounds;

private:
    std::deque<int> values_;
};

} // namespace qv::test
