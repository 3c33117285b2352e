// Shows the component gallery full screen; used for screenshots of the look.
//   quorvantis_gallery [--light|--dark] [--quit-after MS]
#include "core/ui/component_gallery.h"
#include "core/ui/look.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool dark = !args.contains(QStringLiteral("--light"));
    int quitAfter = -1;
    const int at = int(args.indexOf(QStringLiteral("--quit-after")));
    if (at >= 0 && at + 1 < args.size())
        quitAfter = args[at + 1].toInt();

    qv::ui::installLook(dark);

    qv::ui::ComponentGallery gallery;
    gallery.setWindowTitle(QStringLiteral("QuorVantis components"));
    gallery.setGeometry(app.primaryScreen()->geometry());
    gallery.show();
    // Tooltips leave after 2 s; opening again keeps one in every screenshot.
    QTimer popups;
    QObject::connect(&popups, &QTimer::timeout, &gallery, [&gallery] { gallery.openPopups(); });
    popups.start(1500);
    QTimer::singleShot(300, &gallery, [&gallery] { gallery.openPopups(); });
    if (quitAfter > 0)
        QTimer::singleShot(quitAfter, &app, &QCoreApplication::quit);
    return app.exec();
}
