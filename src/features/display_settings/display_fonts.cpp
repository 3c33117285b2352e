/*
 * Lists the font families a text style may name and makes them known to Qt's font database. The
 * compiled-in fonts are registered first, then a table of Debian packages fills in the families
 * the database still lacks. Qt needs a QGuiApplication before fonts can be added, so loading must
 * wait for one.
 */
#include "features/display_settings/display_fonts.h"

#include "base/log/debug_print.h"
#include "core/ui/app_typography.h"

#include <QDirIterator>
#include <QFont>
#include <QFontDatabase>

namespace qv::display_settings {

namespace {

// The family name is both the lookup key and the test of success, so it must be spelled as the
// font files report it.
struct DebianFamily {
    const char* family;
    const char* package;
    // Where the package puts its files; every font file below is registered.
    const char* folder;
};

const DebianFamily kDebianFamilies[] = {
    {"EB Garamond", "fonts-ebgaramond", "/usr/share/fonts/opentype/ebgaramond"},
    {"Lato", "fonts-lato", "/usr/share/fonts/truetype/lato"},
    {"Manrope", "fonts-manrope", "/usr/share/fonts/truetype/manrope"},
    {"Open Sans", "fonts-open-sans", "/usr/share/fonts/truetype/open-sans"},
    {"PT Serif", "fonts-paratype", "/usr/share/fonts/truetype/paratype"},
    {"Quicksand", "fonts-quicksand", "/usr/share/fonts/truetype/quicksand"},
    {"Roboto", "fonts-roboto-unhinted", "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF"},
};

// A folder that does not exist yields no files, so nothing happens then. The result of
// addApplicationFont is not looked at; the caller asks the database again instead.
void registerFolder(const DebianFamily& entry) {
    QDirIterator files(QString::fromLatin1(entry.folder), {"*.ttf", "*.otf"}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext())
        QFontDatabase::addApplicationFont(files.next());
}

} // namespace

const QStringList& offeredFontFamilies() {
    static const QStringList families{
        "Baloo 2",    "Bitter",    "Crimson Text", "DM Sans",          "EB Garamond",
        "Inter",      "Lato",      "Lora",         "Manrope",          "Merriweather",
        "Montserrat", "Nunito",    "Open Sans",    "Playfair Display", "Poppins",
        "PT Serif",   "Quicksand", "Raleway",      "Roboto",           "Source Sans 3",
        "Work Sans",
    };
    return families;
}

void loadDisplayFonts() {
    // The initialiser of a local static runs once, even when first calls overlap, which makes
    // later calls do nothing.
    static const bool loaded = [] {
        // Inter, Nunito, Baloo 2 and the eleven families Debian does not
        // package are compiled in.
        ui::loadAppFonts();
        for (const DebianFamily& entry : kDebianFamilies) {
            const QString family = QString::fromLatin1(entry.family);
            // A family the system already provides is skipped, so its files are not registered a
            // second time.
            if (!QFontDatabase::hasFamily(family))
                registerFolder(entry);
            if (!QFontDatabase::hasFamily(family))
                debugPrint(QStringLiteral("[fonts] %1 not installed (Debian package %2); "
                                          "drawn with the default family")
                               .arg(family, QString::fromLatin1(entry.package)));
        }
        return true;
    }();
    (void)loaded;
}

} // namespace qv::display_settings
