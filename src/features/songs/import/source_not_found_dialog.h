#pragma once

// Offered when no library folder of a source was found: the operator may
// point at the folder by hand (the caller then opens the folder picker).

#include "features/songs/import/song_importer.h"

#include <QDialog>
#include <optional>

namespace qv::songs {

class SongImportEnvironment;

// "ProPresenter library not found".
QString sourceNotFoundTitle(SongSource source);
// "We looked in:" and the default folder, or that there is none on this OS.
QString sourceNotFoundBody(SongSource source, const std::optional<QString>& defaultPath);
inline const QString kSourceNotFoundHint =
    QStringLiteral("Want to point us at the folder manually?");

class SourceNotFoundDialog : public QDialog {
    Q_OBJECT
public:
    SourceNotFoundDialog(SongSource source, const std::optional<QString>& defaultPath,
                         QWidget* parent = nullptr);
};

// True when the operator chose to pick a folder; false for "Cancel" and for a
// dialog closed any other way.
bool showSourceNotFoundDialog(SongSource source, const SongImportEnvironment& env,
                              QWidget* parent = nullptr);

} // namespace qv::songs
