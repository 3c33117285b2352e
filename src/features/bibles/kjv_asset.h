#pragma once

#include <QByteArray>
#include <QString>

namespace qv::bibles {

// The built-in King James text, compiled into the application's resources.
inline const QString kKjvAssetPath = QStringLiteral(":/assets/data/kjv.json");

// Reads an asset as bytes; throws qv::Error when it cannot be read.
QByteArray loadAsset(const QString& path);

} // namespace qv::bibles
