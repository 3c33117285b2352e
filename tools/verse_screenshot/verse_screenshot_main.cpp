// Shows Psalms 23:1 of the built-in King James text on the projected-screen
// canvas, full screen, for screenshots of the verse column.
//   quorvantis_verse_shot [--quit-after MS] [--save PATH]
// --save writes the window's own drawing to PATH once it is shown.
#include "core/ui/look.h"
#include "core/ui/virtual_canvas.h"
#include "features/bibles/kjv_asset.h"
#include "features/verses/widgets/auto_fit_verse_column.h"

#include <QApplication>
#include <QPalette>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace {

// Looks the verse up by book, chapter and verse, all of them string keys. parse() and at() throw
// on malformed text or a missing key, so a problem with the asset ends the program instead of
// showing an empty verse.
QString psalm23v1() {
    const QByteArray bytes = qv::bibles::loadAsset(qv::bibles::kKjvAssetPath);
    const auto kjv = nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size());
    return QString::fromStdString(kjv.at("Psalms").at("23").at("1").get<std::string>());
}

// Sets family, size, weight and colour; the other style fields keep their defaults unless the
// caller changes them, as main does with the verse height.
qv::ui::TextStyle interStyle(double size, int weight, QColor color) {
    qv::ui::TextStyle s;
    s.family = QStringLiteral("Inter");
    s.fontSize = size;
    s.fontWeight = weight;
    s.color = color;
    return s;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Gives the argument after the name, or an empty string if there is none; an empty --save
    // turns saving off, and an empty --quit-after becomes 0.
    auto option = [&args](const char* name) {
        const int at = int(args.indexOf(QString::fromLatin1(name)));
        return at >= 0 && at + 1 < args.size() ? args[at + 1] : QString();
    };
    const int quitAfter = option("--quit-after").toInt();
    const QString savePath = option("--save");

    qv::ui::installLook(true);

    qv::verses::AutoFitVerseInputs in;
    in.reference = QStringLiteral("Psalms 23:1 (KJV)");
    in.referenceStyle = interStyle(64, 700, QColor(0x7D, 0xD3, 0xFC));
    in.verseText = psalm23v1();
    in.verseStyle = interStyle(96, 500, Qt::white);
    in.verseStyle.height = 1.25;
    in.verseVerticalAlign = qv::verses::VerticalAlign::middle;

    qv::ui::VirtualCanvas canvas;
    // palette() returns a copy, so the change counts only once it is set back. Auto-fill then
    // paints the canvas background in this black Window colour.
    QPalette palette = canvas.palette();
    palette.setColor(QPalette::Window, Qt::black);
    canvas.setPalette(palette);
    canvas.setAutoFillBackground(true);
    auto* column = new qv::verses::AutoFitVerseColumn;
    column->setInputs(in);
    canvas.setChild(column);
    canvas.setWindowTitle(QStringLiteral("QuorVantis verse"));
    // Takes the whole screen rectangle, not the available area that leaves out panels and
    // taskbars, so the saved picture has the proportions of the screen.
    canvas.setGeometry(app.primaryScreen()->geometry());
    canvas.show();

    // Waits a second after show() so that layout and painting have settled; a --quit-after shorter
    // than 1000 leaves no file.
    if (!savePath.isEmpty())
        QTimer::singleShot(1000, &canvas, [&canvas, savePath] {
            if (!canvas.grab().save(savePath))
                std::fprintf(stderr, "could not write %s\n", qPrintable(savePath));
        });
    if (quitAfter > 0)
        QTimer::singleShot(quitAfter, &app, &QCoreApplication::quit);
    return app.exec();
}
