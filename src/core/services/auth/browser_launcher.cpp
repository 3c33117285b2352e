/*
 * Hands a URL to the desktop's handler and returns its yes or no.
 */
#include "core/services/auth/browser_launcher.h"

#include <QDesktopServices>

namespace qv {

QCoro::Task<bool> DesktopBrowserLauncher::openExternal(QUrl url) {
    co_return QDesktopServices::openUrl(url);
}

} // namespace qv
