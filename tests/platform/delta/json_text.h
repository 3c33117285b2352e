#pragma once

#include "base/json/json.h"

namespace qv::delta::test {

// A document's JSON as a test writes it out.
inline Json j(const char* text) {
    return Json::parse(text);
}

} // namespace qv::delta::test
