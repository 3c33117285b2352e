#pragma once

// Error reports of the test go to a fake service; reports() reads them back.

#include "core/services/error/app_error_handler.h"
#include "core/settings/app_settings.h"
#include "support/fake_service.h"
#include "support/test_util.h"

namespace qv::test {

class ReportSink {
public:
    ReportSink() : saved_(appSettings()) {
        AppSettings settings = saved_;
        settings.apiBaseUrl = service.baseUrl();
        setAppSettings(settings);
        AppErrorHandler::resetForTests();
        service.on("POST", "/api/v1/client-errors", FakeResponse::json(201, {{"ok", true}}));
    }
    ~ReportSink() {
        AppErrorHandler::resetForTests();
        setAppSettings(saved_);
    }
    std::vector<Json> reports() const {
        std::vector<Json> out;
        for (const auto& r : service.requests("POST", QStringLiteral("/api/v1/client-errors")))
            out.push_back(r.json());
        return out;
    }
    // Waits for n reports to arrive (they are sent without waiting).
    std::vector<Json> awaitReports(size_t n) const {
        waitUntil([&] { return reports().size() >= n; });
        return reports();
    }

    FakeService service;

private:
    AppSettings saved_;
};

} // namespace qv::test
