#pragma once

#include <QString>
#include <QStringList>

namespace qv::media {

// The ".part" copies that this program's imports write. Each run of the
// program notes the copies it is writing in a file of its own in a folder
// beside media.db, and holds a lock file there while it runs; an import
// crosses its copy off when it ends. A run that was killed leaves its notes
// and a lock that nobody holds: the next library refresh of any run deletes
// those copies. A ".part" file that another program writes into the media
// folder (a browser's download) is never noted, never touched, and neither is
// a copy that another running instance is writing.
class ImportPartJournal {
public:
    explicit ImportPartJournal(QString folder = defaultFolder());

    // "media-import-parts" in the "quorvantis" folder of the
    // application-support directory.
    static QString defaultFolder();

    // Notes a part file before its copy starts; end() crosses it off.
    void begin(const QString& partPath);
    void end(const QString& partPath);

    // Deletes the part files noted by runs that are no longer running and
    // crosses them off; gives the paths it deleted. A file that cannot be
    // deleted stays noted for the next sweep.
    QStringList sweep();

    // The part files this run has noted, in the order they were noted.
    QStringList noted() const;

    // The name of this run's notes file in the folder ("<run>.json").
    static QString runFileName();

private:
    QString path_;
};

} // namespace qv::media
