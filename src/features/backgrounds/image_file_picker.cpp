/*
 * Opens a file dialog without blocking and turns its signals into one awaited answer, handed out
 * through a provider.
 */
#include "features/backgrounds/image_file_picker.h"

#include "base/async/deferred.h"

#include <QFileDialog>

namespace qv::backgrounds {

namespace {

QCoro::Task<std::optional<QString>> pickWithDialog(QWidget* context) {
    auto* dialog =
        new QFileDialog(context ? context->window() : nullptr, QStringLiteral("Choose an image"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(QStringLiteral("Images (*.jpg *.jpeg *.png *.webp)"));
    Deferred<std::optional<QString>> chosen;
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                     [chosen](const QString& file) mutable { chosen.resolve(file); });
    // Closing deletes the dialog, so a cancel arrives here and ends the wait. After a choice this
    // is a second resolve, and the result depends on the first one counting.
    QObject::connect(dialog, &QObject::destroyed,
                     [chosen]() mutable { chosen.resolve(std::nullopt); });
    dialog->open();
    co_return co_await chosen;
}

} // namespace

const state::Provider<ImageFilePicker>
    imageFilePickerProvider("imageFilePickerProvider",
                            [](state::Ref&) { return ImageFilePicker(&pickWithDialog); });

} // namespace qv::backgrounds
