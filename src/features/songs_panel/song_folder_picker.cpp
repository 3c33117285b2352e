/*
 * Puts the folder questions of a sync to the operator through real dialogs and hands the answers
 * back. The provider at the end supplies this picker under its interface type, so callers don't
 * depend on the dialogs.
 */
#include "features/songs_panel/song_folder_picker.h"

#include "features/songs/import/song_import_notifier.h"
#include "features/songs/import/source_not_found_dialog.h"

#include <QFileDialog>

namespace qv::songs_panel {

bool DialogSongFolderPicker::offerManualPick(songs::SongSource source,
                                             const songs::SourceNotFoundReport& report,
                                             QWidget* parent) {
    return songs::showSourceNotFoundDialog(source, report, parent);
}

std::optional<QString> DialogSongFolderPicker::pickFolder(songs::SongSource source,
                                                          QWidget* parent) {
    // Waits until the dialog is closed. Cancelling gives an empty string, which is turned into
    // none so that callers don't take it for a path.
    const QString folder = QFileDialog::getExistingDirectory(
        parent,
        QStringLiteral("Choose the %1 library folder").arg(songs::sourceDisplayName(source)));
    if (folder.isEmpty())
        return std::nullopt;
    return folder;
}

const state::Provider<std::shared_ptr<SongFolderPicker>>
    songFolderPickerProvider("songFolderPicker",
                             [](state::Ref& ref) -> std::shared_ptr<SongFolderPicker> {
                                 // The picker keeps a reference to the container and must not be
                                 // used after it is gone.
                                 return std::make_shared<DialogSongFolderPicker>(ref.container());
                             });

} // namespace qv::songs_panel
