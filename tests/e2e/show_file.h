#pragma once

// A song library file of the presentation program the song sync reads: one
// show of one slide, `lines` its lines. False when it could not be written.

#include "base/json/json.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace qv::test {

inline bool writeShowFile(const QString& folder, const QString& title, const QString& lines) {
    Json text = Json::array();
    for (const QString& line : lines.split(QLatin1Char('\n')))
        text.push_back({{"text", Json::array({{{"value", line.toStdString()}}})}});
    const Json show = Json::array(
        {"id",
         {{"name", title.toStdString()},
          {"category", "song"},
          {"settings", {{"activeLayout", "L"}}},
          {"layouts", {{"L", {{"slides", Json::array({{{"id", "a"}}})}}}}},
          {"slides", {{"a", {{"group", "Verse"}, {"items", Json::array({{{"lines", text}}})}}}}}}});
    QFile file(folder + QLatin1Char('/') + title + QStringLiteral(".show"));
    return file.open(QIODevice::WriteOnly) &&
           file.write(QByteArray::fromStdString(show.dump())) > 0;
}

} // namespace qv::test
