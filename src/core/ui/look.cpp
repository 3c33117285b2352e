#include "core/ui/look.h"

#include "base/log/startup_trace.h"
#include "core/ui/app_typography.h"
#include "core/ui/text_scale.h"
#include "core/ui/theme_host.h"

#include <QApplication>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>

namespace qv::ui {

void installLook(bool dark, double systemTextScale, ThemeHost* themeHost) {
    loadAppFonts();
    startupTrace("look: the program's fonts registered");
    // The native Windows style ignores parts of the palette; Fusion draws
    // with it everywhere.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    startupTrace("look: style made");
    setAppTextScale(systemTextScale);
    // Text that chooses no face of its own (a field, a table, a page built
    // from plain labels) is drawn in the program's type, not the system's.
    QApplication::setFont(defaultTextStyle().font(appTextScale()));
    ThemeHost& host = themeHost ? *themeHost : ThemeHost::instance();
    host.setDark(dark, false);
    host.setApplyToApplication(true);
}

TextStyle defaultTextStyle() {
    return AppTypography::body({.fontSize = 13});
}

void styleButton(QPushButton* button, ButtonKind kind) {
    const char* name = kind == ButtonKind::filled     ? "filled"
                       : kind == ButtonKind::outlined ? "outlined"
                                                      : "text";
    button->setProperty("qvButton", QLatin1String(name));
    if (kind != ButtonKind::text)
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setCursor(Qt::PointingHandCursor);
    // Style sheets match dynamic properties at polish time.
    button->style()->unpolish(button);
    button->style()->polish(button);
}

} // namespace qv::ui
