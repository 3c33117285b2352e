#pragma once

#include "base/json/json.h"

#include <optional>

namespace qv::delta {

// Deep equality of two JSON values as a reader of the format sees them: the
// order of an object's keys does not count (ordered_json's own == does count
// it), numbers compare by value (1 equals 1.0), lists compare in order.
bool jsonEquals(const Json& a, const Json& b);

// The same, where an absent value equals only another absent one.
bool jsonEquals(const std::optional<Json>& a, const std::optional<Json>& b);

} // namespace qv::delta
