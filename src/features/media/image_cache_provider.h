#pragma once

#include "features/media/image_cache.h"
#include "platform/state/providers.h"

#include <memory>

namespace qv::media {

// The run's image cache.
extern const state::Provider<std::shared_ptr<ImageCache>> imageCacheProvider;

} // namespace qv::media
