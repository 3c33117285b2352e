#pragma once

// Offered when no library folder of a source was found: the operator may
// point at the folder by hand (the caller then opens the folder picker).

#include "features/songs/import/song_importer.h"

#include <QDialog>
#include <optional>

namespace qv::songs {

class SongImportEnvironment;
struct SourceNotFoundReport;

// "ProPresenter library not found".
QString sourceNotFoundTitle(SongSource source);
// "We looked in:" and the default folder, or that there is none on this OS.
QString sourceNotFoundBody(SongSource source, const std::optional<QString>& defaultPath);
// What the look that found nothing did: the folders it looked in and the
// drives it searched (how many files), or how the search failed.
QString sourceNotFoundBody(SongSource source, const SourceNotFoundReport& report);
inline const QString kSourceNotFoundHint =
    QStringLiteral("Want to point us at the folder manually?");

class SourceNotFoundDialog : public QDialog {
    Q_OBJECT
public:
    SourceNotFoundDialog(SongSource source, const std::optional<QString>& defaultPath,
                         QWidget* parent = nullptr);
    SourceNotFoundDialog(SongSource source, const SourceNotFoundReport& report,
                         QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void build(SongSource source, const QString& body);
};

// True when the operator chose to pick a folder; false for "Cancel" and for a
// dialog closed any other way.
bool showSourceNotFoundDialog(SongSource source, const SongImportEnvironment& env,
                              QWidget* parent = nullptr);
bool showSourceNotFoundDialog(SongSource source, const SourceNotFoundReport& report,
                              QWidget* parent = nullptr);

} // namespace qv::songs
