#pragma once

#include <QUrl>

#include <qcoro/qcorotask.h>

namespace qv {

// Opens a URL in the user's own browser (never an embedded view).
class BrowserLauncher {
public:
    virtual ~BrowserLauncher() = default;
    // False when the platform could not open it.
    virtual QCoro::Task<bool> openExternal(QUrl url) = 0;
};

class DesktopBrowserLauncher final : public BrowserLauncher {
public:
    QCoro::Task<bool> openExternal(QUrl url) override;
};

} // namespace qv
