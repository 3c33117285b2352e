/*
 * Paints the live screen into in-memory images for tests and builds the small values they put on
 * it. The constructor prepares the container and then makes a painter on it; render() uses that
 * one painter for a fresh image at each call. A test usually feeds verse(), word() or strongs()
 * into the inputs, renders them over a solid() background, and measures the result with
 * pixelsUnlike().
 */
#include "screen_fixture.h"

#include <QDir>
#include <QPainter>
#include <cstdlib>

namespace qv::test {

using display_settings::DisplaySettings;

ScreenFixture::ScreenFixture() {
    // The override goes in before the painter is built on the same container, so a lookup of the
    // auth provider already finds the signed-out notifier.
    container.overrideWith(authNotifierProvider, signedOut);
    painter = std::make_unique<live_output::DisplayScreenPainter>(container);
}

QImage ScreenFixture::render(const live_output::DisplayScreenInputs& inputs,
                             const DisplaySettings& settings, QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage of a given size has undefined pixels, so without this fill the places the
    // painter leaves alone would hold random colours.
    image.fill(Qt::transparent);
    QPainter p(&image);
    painter->paint(p, QRectF(QPointF(0, 0), QSizeF(size)), inputs, settings);
    return image;
}

void ScreenFixture::keep(const QImage& image, const QString& name) {
    const QString dir = qEnvironmentVariable("QV_SHOT_DIR");
    // An unset and an empty variable are treated alike: nothing is written.
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

DisplaySettings ScreenFixture::solid(QRgb argb) {
    return DisplaySettings::defaults().copyWith(
        {.bgMode = display_settings::BackgroundMode::solid, .bgColor = argb});
}

verses::VerseRefPtr ScreenFixture::verse(QString text) {
    auto ref = std::make_shared<verses::VerseRef>();
    ref->book = QStringLiteral("John");
    ref->chapter = 3;
    ref->verse = 16;
    ref->text = std::move(text);
    ref->version = QStringLiteral("KJV");
    return ref;
}

verses::WordEntryPtr ScreenFixture::word() {
    auto entry = std::make_shared<verses::WordEntry>();
    entry->word = QStringLiteral("grace");
    entry->phonetic = QStringLiteral("/ɡreɪs/");
    verses::WordMeaning meaning;
    meaning.partOfSpeech = QStringLiteral("noun");
    meaning.definitions.append(
        verses::WordDefinition{QStringLiteral("Unmerited favour and kindness."), {}});
    meaning.definitions.append(
        verses::WordDefinition{QStringLiteral("Elegance or beauty of movement."), {}});
    entry->meanings.append(meaning);
    entry->source = QStringLiteral("test");
    return entry;
}

verses::StagedStrongsPtr ScreenFixture::strongs() {
    auto staged = std::make_shared<verses::StagedStrongs>();
    staged->entry.id = QStringLiteral("G26");
    staged->entry.lemma = QStringLiteral("ἀγάπη");
    staged->entry.transliteration = QStringLiteral("agapē");
    staged->entry.definition = QStringLiteral("love, goodwill, benevolence");
    staged->entry.kjvUsage = QStringLiteral("love, charity, dear");
    staged->tag.strongsId = QStringLiteral("G26");
    staged->tag.englishWord = QStringLiteral("love");
    return staged;
}

int ScreenFixture::pixelsUnlike(const QImage& image, QColor base, QRect inside) {
    int count = 0;
    // Clipping keeps pixelColor() within the image. A rectangle wholly outside it becomes empty,
    // with its bottom above its top, and the count is 0.
    const QRect r = inside.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // One channel is enough, and the limit itself still passes: against a base red of 100,
            // a red of 124 is alike and 125 is counted.
            if (std::abs(c.red() - base.red()) > 24 || std::abs(c.green() - base.green()) > 24 ||
                std::abs(c.blue() - base.blue()) > 24 || std::abs(c.alpha() - base.alpha()) > 24)
                ++count;
        }
    return count;
}

} // namespace qv::test
