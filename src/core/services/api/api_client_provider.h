#pragma once

#include <memory>

namespace qv {
class ApiClient;
namespace state {
template <typename T> class Provider;
}

// The one ApiClient of the run: the configured base URL, no token, kept for
// the whole run. Read it and call its verbs:
//   co_await ref.read(apiClientProvider)->get("/api/v1/user");
extern const state::Provider<std::shared_ptr<ApiClient>> apiClientProvider;

} // namespace qv
