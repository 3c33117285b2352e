#pragma once

namespace qv::ui {

// Makes the compiled-in fonts and icons reachable under ":/" even when the
// code is linked from a static library. Safe to call many times.
void ensureUiResources();

} // namespace qv::ui
