#pragma once

#include "base/json/json.h"

#include <QHash>
#include <QString>

namespace qv::casting {

// One extended display as the cast-window host lists it.
struct DisplayInfo {
    QString id;
    QString name;
    int widthPx = 0;
    int heightPx = 0;
    double x = 0;
    double y = 0;
    double visibleWidth = 0;
    double visibleHeight = 0;
    // Listed displays never are the primary one.
    bool isPrimary = false;

    // "1920×1080".
    QString resolutionLabel() const;

    // The host's map; FormatError when one of the eight values is missing or
    // of the wrong type.
    static DisplayInfo fromMap(const Json& map);

    // isPrimary takes no part.
    bool operator==(const DisplayInfo& other) const;
};

size_t qHash(const DisplayInfo& display, size_t seed = 0);

} // namespace qv::casting
