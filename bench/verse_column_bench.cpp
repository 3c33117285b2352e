// The live verse column on the 1920x1080 canvas: finding the size of a long
// verse (every layout of the screen does it) and drawing it.
#include "features/bibles/kjv_asset.h"
#include "features/verses/widgets/auto_fit_verse_column.h"

#include <QImage>
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

namespace {

using namespace qv::verses;

// Esther 8:9, the longest verse of the built-in King James text.
QString longVerse() {
    static const QString text = [] {
        const QByteArray bytes = qv::bibles::loadAsset(qv::bibles::kKjvAssetPath);
        const auto kjv = nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size());
        return QString::fromStdString(kjv.at("Esther").at("8").at("9").get<std::string>());
    }();
    return text;
}

AutoFitVerseInputs liveInputs(QString verse = longVerse(),
                              QString reference = QStringLiteral("Esther 8:9 (KJV)")) {
    qv::ui::loadAppFonts();
    AutoFitVerseInputs in;
    in.reference = std::move(reference);
    in.referenceStyle.family = QStringLiteral("Inter");
    in.referenceStyle.fontSize = 64;
    in.referenceStyle.fontWeight = 700;
    in.verseText = std::move(verse);
    in.verseStyle.family = QStringLiteral("Inter");
    in.verseStyle.fontSize = 120;
    in.verseStyle.height = 1.25;
    in.verseStyle.color = QColor(Qt::white);
    return in;
}

void BM_FitLongVerse(benchmark::State& state) {
    AutoFitVerseColumn column;
    column.setInputs(liveInputs());
    for (auto _ : state)
        benchmark::DoNotOptimize(column.fitSizes(1804, 1016));
}
BENCHMARK(BM_FitLongVerse)->Unit(benchmark::kMillisecond);

// A new verse on the live screen: the sizes, the rectangles and the verse's
// drawn height, as the screen asks for them once per verse.
void placeNewVerse(benchmark::State& state, const AutoFitVerseInputs& in) {
    AutoFitVerseColumn column;
    column.resize(1804, 1016);
    for (auto _ : state) {
        column.setInputs(in);
        benchmark::DoNotOptimize(column.placement());
    }
}

void BM_PlaceLongestVerse(benchmark::State& state) {
    placeNewVerse(state, liveInputs());
}
BENCHMARK(BM_PlaceLongestVerse)->Unit(benchmark::kMillisecond);

void BM_PlaceShortVerse(benchmark::State& state) {
    placeNewVerse(state,
                  liveInputs(QStringLiteral("Jesus wept."), QStringLiteral("John 11:35 (KJV)")));
}
BENCHMARK(BM_PlaceShortVerse)->Unit(benchmark::kMillisecond);

void BM_DrawLongVerse(benchmark::State& state) {
    AutoFitVerseColumn column;
    column.setInputs(liveInputs());
    column.resize(1804, 1016);
    QImage frame(column.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        frame.fill(Qt::black);
        column.setInputs(liveInputs()); // a new verse: fit again, then draw
        column.render(&frame, {}, {}, QWidget::DrawChildren);
    }
}
BENCHMARK(BM_DrawLongVerse)->Unit(benchmark::kMillisecond);

} // namespace
