#pragma once

#include "base/json/json.h"

namespace qv::delta {

// Deep equality of two JSON values as a reader of the format sees them: the
// order of an object's keys does not count (ordered_json's own == does count
// it), numbers compare by value (1 equals 1.0), lists compare in order.
bool jsonEquals(const Json& a, const Json& b);

} // namespace qv::delta
