#include "core/ui/look.h"

#include "base/log/startup_trace.h"
#include "core/ui/app_colors.h"
#include "core/ui/app_typography.h"
#include "core/ui/ink.h"
#include "core/ui/text_scale.h"
#include "core/ui/theme_host.h"

#include <QApplication>
#include <QPainter>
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

namespace qv::ui {

void paintDialogFace(QPainter& painter, const QRect& rect) {
    painter.fillRect(rect, activeTheme().cards.fill);
    // The field border of the look (slate 300 on light, slate 600 on dark):
    // it stands out from white and from the dark page alike.
    painter.setPen(QPen(lookColor(AppColors::slate600, AppColors::slate300), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5));
}

} // namespace qv::ui
