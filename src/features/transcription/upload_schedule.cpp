/*
 * Draws upload delays through a replaceable random source: 30,000 - 5,000 plus a draw from 0 to
 * 9,999 gives 25,000 to 34,999 ms.
 */
#include "features/transcription/upload_schedule.h"

#include <QRandomGenerator>

namespace qv::transcription {

namespace {

class GlobalRandomSource final : public RandomSource {
public:
    int nextInt(int bound) override { return int(QRandomGenerator::global()->bounded(bound)); }
};

} // namespace

std::shared_ptr<RandomSource> plainRandomSource() {
    return std::make_shared<GlobalRandomSource>();
}

int nextUploadDelayMs(RandomSource& random) {
    return kUploadBaseDelayMs - kUploadJitterMs + random.nextInt(2 * kUploadJitterMs);
}

} // namespace qv::transcription
