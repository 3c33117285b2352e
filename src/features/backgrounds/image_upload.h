#pragma once

#include "features/backgrounds/dropped_file.h"

#include <QPointer>
#include <QWidget>
#include <functional>

#include <qcoro/qcorotask.h>

namespace qv::state {
class Container;
}

namespace qv::backgrounds {

// "Uploading a.png…" for one file, "Uploading 2 of 3 (b.png)…" for several.
QString uploadStatusText(int index, int count, const QString& name);
// What the status says before the first file starts.
QString uploadFirstStatusText(int count, const QString& firstName);

// Uploads the files into the collection one after another through the
// background library. Each failure shows its own error notice; the run stops
// when the owner goes. At the end, while the owner is shown, a success notice
// counts the images that were stored (none when none was). Returns that count.
QCoro::Task<int> uploadImageFiles(QPointer<QWidget> owner, state::Container& container,
                                  QString collectionId, std::vector<DroppedFile> files,
                                  std::function<void(const QString&)> setStatus);

} // namespace qv::backgrounds
