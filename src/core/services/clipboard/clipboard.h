#pragma once

#include "platform/state/providers.h"

#include <QString>
#include <memory>

namespace qv {

// The text clipboard, behind a seam so that copying can be checked without
// the desktop's clipboard.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual void setText(const QString& text) = 0;
    virtual QString text() const = 0;
};

// The application's clipboard (QGuiApplication::clipboard()).
class SystemClipboard final : public Clipboard {
public:
    void setText(const QString& text) override;
    QString text() const override;
};

extern const state::Provider<std::shared_ptr<Clipboard>> clipboardProvider;

} // namespace qv
