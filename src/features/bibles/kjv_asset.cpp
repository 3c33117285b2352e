/*
 * Reads a whole file or compiled-in resource into memory and turns a failed open into an exception
 * naming the path.
 */
#include "features/bibles/kjv_asset.h"

#include "base/errors.h"

#include <QFile>

namespace qv::bibles {

QByteArray loadAsset(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Unable to load asset: %1").arg(path));
    return file.readAll();
}

} // namespace qv::bibles
