#pragma once

#include <QString>
#include <QStringList>

namespace qv::media {

// The ".part" copies that this program's imports write. Each is noted in a
// small file beside media.db before its copy starts and crossed off when its
// import ends, so a copy whose import was killed stays noted and the next
// library refresh removes it. A ".part" file that another program writes
// into the media folder (a browser's download) is never noted, never touched.
class ImportPartJournal {
public:
    explicit ImportPartJournal(QString path = defaultPath());

    // "media-import-parts.json" in the "quorvantis" folder of the
    // application-support directory.
    static QString defaultPath();

    // Notes a part file before its copy starts. Until end(), it is being
    // written by this run and no sweep removes it.
    void begin(const QString& partPath);
    void end(const QString& partPath);

    // Deletes the noted part files that no import of this run is writing and
    // crosses them off; gives the paths it deleted. A file that cannot be
    // deleted stays noted for the next sweep.
    QStringList sweep();

    // The noted paths, in the order they were noted.
    QStringList noted() const;

private:
    void write(const QStringList& parts) const;

    QString path_;
};

} // namespace qv::media
