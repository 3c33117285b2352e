#pragma once

// The program's look in one brightness for as long as a scope lives, given to
// the whole application as the program gives it (palette and style sheet);
// afterwards the brightness and the application's look from before. The
// program-wide theme host keeps whatever a test leaves it in.

#include "core/ui/theme_host.h"

#include <QApplication>
#include <QPalette>
#include <QString>

namespace qv::test {

class LookScope {
public:
    explicit LookScope(bool dark)
        : wasDark_(ui::ThemeHost::instance().isDark()),
          wasApplied_(ui::ThemeHost::instance().appliesToApplication()),
          palette_(QApplication::palette()), sheet_(qApp->styleSheet()) {
        ui::ThemeHost::instance().setDark(dark, false);
        ui::ThemeHost::instance().setApplyToApplication(true);
    }
    ~LookScope() {
        ui::ThemeHost::instance().setApplyToApplication(wasApplied_);
        ui::ThemeHost::instance().setDark(wasDark_, false);
        if (!wasApplied_) {
            qApp->setStyleSheet(sheet_);
            QApplication::setPalette(palette_);
        }
    }
    LookScope(const LookScope&) = delete;
    LookScope& operator=(const LookScope&) = delete;

private:
    bool wasDark_;
    bool wasApplied_;
    QPalette palette_;
    QString sheet_;
};

} // namespace qv::test
