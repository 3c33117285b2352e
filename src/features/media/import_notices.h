#pragma once

// What the operator is told about files that a drop could not add: each
// failure with its reason in words, grouped by reason.

#include "features/media/media_importer.h"

#include <QString>
#include <QStringList>
#include <exception>
#include <utility>
#include <vector>

namespace qv::media {

struct ImportNotice {
    QString title; // empty: the failure style's usual title
    QString message;

    bool operator==(const ImportNotice&) const = default;
};

// paths and results in the order importFiles took and gave them; paths past
// the end of results were not imported at all (the media folder was not
// ready).
std::vector<ImportNotice> importFailureNotices(const QStringList& paths,
                                               const std::vector<ImportResult>& results);

// Why an import stopped with an error (the media library's record could not
// be written, ...), in words.
QString importFailureReason(std::exception_ptr error);

// A byte count as the notices write it ("315.0 MB").
QString byteCountText(qint64 bytes);

// Two byte counts as byteCountText writes them, but with as many decimals as
// tell two different counts apart ("2.05 MB" and "2.00 MB", not "2.0 MB"
// twice), and in bytes when three decimals do not.
std::pair<QString, QString> byteCountsApart(qint64 first, qint64 second);

} // namespace qv::media
