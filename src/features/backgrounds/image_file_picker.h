#pragma once

#include "platform/state/providers.h"

#include <QString>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class QWidget;

namespace qv::backgrounds {

// Asks the operator for one image file (JPG, PNG, WebP); none when cancelled.
using ImageFilePicker = std::function<QCoro::Task<std::optional<QString>>(QWidget* context)>;

// The system's file dialog; tests put their own answer in its place.
extern const state::Provider<ImageFilePicker> imageFilePickerProvider;

} // namespace qv::backgrounds
