/*
 * Uploads a batch of files strictly in sequence, reporting progress through the callback and
 * results through notices. The owner is a guarded pointer that is checked again after waiting,
 * since the widget can be destroyed while an upload is suspended. A failed file does not end the
 * batch.
 */
#include "features/backgrounds/image_upload.h"

#include "core/services/api/api_exception.h"
#include "core/ui/app_notification.h"
#include "features/backgrounds/background_library.h"
#include "platform/state/container.h"

namespace qv::backgrounds {

// The index counts from 1; the upload loop passes i + 1.
QString uploadStatusText(int index, int count, const QString& name) {
    if (count == 1)
        return QStringLiteral("Uploading %1…").arg(name);
    return QStringLiteral("Uploading %1 of %2 (%3)…").arg(index).arg(count).arg(name);
}

QString uploadFirstStatusText(int count, const QString& firstName) {
    if (count == 1)
        return QStringLiteral("Uploading %1…").arg(firstName);
    return QStringLiteral("Uploading 1 of %1…").arg(count);
}

// The container is held by reference and must outlive the task; the other arguments are copied
// into it.
QCoro::Task<int> uploadImageFiles(QPointer<QWidget> owner, state::Container& container,
                                  QString collectionId, std::vector<DroppedFile> files,
                                  std::function<void(const QString&)> setStatus) {
    const int count = static_cast<int>(files.size());
    int stored = 0;
    for (int i = 0; i < count; ++i) {
        if (!owner)
            co_return stored;
        const DroppedFile& file = files[i];
        // Only the name goes to the service, never the folders of the path.
        const QString name = uploadFileName(file);
        if (setStatus)
            setStatus(uploadStatusText(i + 1, count, name));
        // Stays empty on success. Each catch fills it with at least the name and a colon, so
        // emptiness is the test for success below.
        QString failure;
        try {
            const QByteArray bytes = uploadBytes(file);
            co_await container.notifier(backgroundLibraryProvider)
                .uploadImage(bytes, collectionId, name);
            // Reached only when the awaited upload did not throw, so the count holds completed
            // uploads alone.
            ++stored;
        } catch (const ApiException& e) {
            failure = name + QStringLiteral(": ") + e.message();
        } catch (const ArgumentError& e) {
            failure = name + QStringLiteral(": ") + QString::fromUtf8(e.what());
        } catch (...) {
            failure = name + QStringLiteral(": upload failed");
        }
        if (failure.isEmpty())
            continue;
        // The notice needs a living owner, which may have gone during the upload; the count so far
        // is still returned.
        if (!owner)
            co_return stored;
        ui::AppNotification::error(owner, failure);
    }
    if (owner && stored > 0)
        ui::AppNotification::success(owner, stored == 1
                                                ? QStringLiteral("Image uploaded")
                                                : QStringLiteral("%1 images uploaded").arg(stored));
    co_return stored;
}

} // namespace qv::backgrounds
