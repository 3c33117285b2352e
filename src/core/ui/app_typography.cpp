/*
 * Defines the app's text styles as plain values, turns a style into a QFont at a given scale, and
 * registers the bundled font files. The named styles all go through make() and refer to a font
 * family only by its name. The bundled files therefore have to be registered with loadAppFonts()
 * before text is drawn, and that needs a running QGuiApplication.
 */
#include "core/ui/app_typography.h"

#include <QDir>
#include <QFontDatabase>
#include <QResource>
#include <QSet>
#include <cmath>

#include "core/ui/ui_resources.h"

namespace qv::ui {

// Size and letter spacing are multiplied by the scale; a size of 13 at scale 1.5 is 19.5 and
// rounds to 20 pixels. A QFont has no place for the colour or the line height, so whoever draws
// the text must apply those from the style.
QFont TextStyle::font(double textScale) const {
    QFont f(family);
    // Families are listed explicitly so a missing weight never falls back to
    // an unrelated system family.
    f.setFamilies({family});
    // Qt refuses a pixel size of zero or less, so a tiny scale ends at 1.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(fontSize * textScale))));
    f.setWeight(static_cast<QFont::Weight>(fontWeight));
    f.setItalic(italic);
    // Absolute spacing is in pixels and does not grow with the font by itself: -0.5 at scale 2 has
    // to become -1.
    if (letterSpacing)
        f.setLetterSpacing(QFont::AbsoluteSpacing, *letterSpacing * textScale);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

TextStyle TextStyle::withColor(const Ink& c) const {
    TextStyle s = *this;
    s.color = c;
    return s;
}

TextStyle TextStyle::withSize(double size) const {
    TextStyle s = *this;
    s.fontSize = size;
    return s;
}

namespace {

// An omitted colour or height stays unset instead of getting a value here, so the text can inherit
// it. Letter spacing and italics keep the struct's defaults.
TextStyle make(const char* family, double size, int weight, std::optional<Ink> color = {},
               std::optional<double> height = {}) {
    TextStyle s;
    s.family = QString::fromLatin1(family);
    s.fontSize = size;
    s.fontWeight = weight;
    s.color = color;
    s.height = height;
    return s;
}

} // namespace

TextStyle AppTypography::body(const BodyArgs& a) {
    return make(kFamilyNunito, a.fontSize.value_or(16), a.fontWeight.value_or(400), a.color,
                a.height);
}

TextStyle AppTypography::caption(const Args& a) {
    return make(kFamilyNunito, a.fontSize.value_or(12), a.fontWeight.value_or(400), a.color);
}

TextStyle AppTypography::label(const Args& a) {
    return make(kFamilyNunito, a.fontSize.value_or(14), a.fontWeight.value_or(500), a.color);
}

TextStyle AppTypography::heading(double fontSize, const HeadingArgs& a) {
    return make(kFamilyBaloo, fontSize, a.fontWeight.value_or(700), a.color);
}

TextStyle AppTypography::verseText(const ColorArg& a) {
    return make(kFamilyNunito, 14, 400, a.color, 1.4);
}

TextStyle AppTypography::buttonLabel(const Ink& color, std::optional<double> fontSize) {
    return make(kFamilyNunito, fontSize.value_or(12), 700, color);
}

TextStyle AppTypography::transcript(const Ink& color) {
    return make(kFamilyNunito, 16, 400, color, 1.5);
}

TextStyle AppTypography::formInput(const ColorArg& a) {
    return make(kFamilyNunito, 13, 400, a.color);
}

TextStyle AppTypography::displayVerse(const Ink& color) {
    return make(kFamilyNunito, 22, 400, color, 1.4);
}

TextStyle AppTypography::displayHeading(const Ink& color) {
    return make(kFamilyBaloo, 18, 700, color);
}

TextStyle AppTypography::appName(const ColorArg& a) {
    TextStyle s = make(kFamilyBaloo, 32, 800, a.color);
    // make() has no parameter for the spacing, so it is set on the finished style.
    s.letterSpacing = -0.5;
    return s;
}

TextStyle AppTypography::badge() {
    return make(kFamilyNunito, 11, 700, QColor(Qt::white));
}

TextStyle AppTypography::verseReference() {
    return make(kFamilyBaloo, 15, 700);
}

// The work runs in the initialiser of a static, so it happens once, even with several threads
// calling. Later calls return the same list, including when some files failed to load.
QStringList loadAppFonts() {
    static QStringList families = [] {
        // Has to come before the directory is listed, because the fonts are read from the resource
        // system.
        ensureUiResources();
        QSet<QString> found;
        const QDir dir(QStringLiteral(":/fonts"));
        for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
            // The font resources are stored uncompressed: the database reads
            // the tables it needs straight from the library's mapped data
            // instead of a decompressed copy of every file.
            const QResource resource(dir.filePath(name));
            // fromRawData() does not copy, so the bytes must outlive the registered font; resource
            // data built into the program does. For a compressed resource data() would return the
            // packed bytes, so that case is loaded by path.
            const int id = resource.compressionAlgorithm() == QResource::NoCompression
                               ? QFontDatabase::addApplicationFontFromData(QByteArray::fromRawData(
                                     reinterpret_cast<const char*>(resource.data()),
                                     qsizetype(resource.size())))
                               : QFontDatabase::addApplicationFont(dir.filePath(name));
            // A file that cannot be registered gives -1 and is skipped; the others still load.
            if (id < 0)
                continue;
            for (const QString& family : QFontDatabase::applicationFontFamilies(id))
                found.insert(family);
        }
        // Several files can belong to one family, hence the set. Its order is unspecified, so the
        // list is sorted to be the same on each run.
        QStringList list(found.begin(), found.end());
        list.sort();
        return list;
    }();
    return families;
}

} // namespace qv::ui
