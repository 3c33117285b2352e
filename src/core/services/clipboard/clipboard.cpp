/*
 * Hands text straight to and from Qt's clipboard, which needs a running QGuiApplication, and
 * supplies this implementation to whoever reads clipboardProvider.
 */
#include "core/services/clipboard/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace qv {

void SystemClipboard::setText(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
}

QString SystemClipboard::text() const {
    return QGuiApplication::clipboard()->text();
}

const state::Provider<std::shared_ptr<Clipboard>>
    clipboardProvider("clipboardProvider", [](state::Ref&) -> std::shared_ptr<Clipboard> {
        return std::make_shared<SystemClipboard>();
    });

} // namespace qv
