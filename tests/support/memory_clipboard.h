#pragma once

#include "core/services/clipboard/clipboard.h"

#include <QStringList>

namespace qv::test {

// A clipboard kept in memory; remembers every text put on it.
class MemoryClipboard final : public Clipboard {
public:
    void setText(const QString& text) override { history.append(text); }
    QString text() const override { return history.isEmpty() ? QString() : history.last(); }

    QStringList history;
};

} // namespace qv::test
