/*
 * Turns the outcome of an import into sentences for the operator. importFailureNotices pairs paths
 * with results by position, gathers the failures by status and writes one notice for each group,
 * then one for the paths that have no result. Space figures go through byteCountsApart, so that
 * two different counts never read the same, and byteCountText supplies the usual wording.
 * importFailureReason stands apart and words an exception that stopped the import as a whole.
 */
#include "features/media/import_notices.h"
#include "base/text/thousands.h"

#include "base/errors.h"
#include "platform/db/database_exception.h"

#include <QFileInfo>
#include <algorithm>
#include <map>
#include <tuple>

namespace qv::media {

namespace {

QString quotedName(const QString& path) {
    return QStringLiteral("\"%1\"").arg(QFileInfo(path).fileName());
}

QString filesText(qsizetype count) {
    return count == 1 ? QStringLiteral("1 file") : QStringLiteral("%1 files").arg(count);
}

// The reason of a failure as the end of a sentence, in words.
QString reasonText(ImportStatus status) {
    // There is no default case, so a compiler can point out a status added later. imported and
    // error share the general sentence after the switch.
    switch (status) {
    case ImportStatus::notEnoughSpace:
        return QStringLiteral("not enough space on the disk of the media folder");
    case ImportStatus::verifyFailed:
        return QStringLiteral("the copy came out a different size than the file (is it still "
                              "being written?)");
    case ImportStatus::unsupportedFormat:
        return QStringLiteral("this kind of file is not supported");
    case ImportStatus::emptyFile:
        return QStringLiteral("the file is empty (0 bytes)");
    case ImportStatus::imported:
    case ImportStatus::error:
        break;
    }
    return QStringLiteral("the file could not be read or copied into the media folder");
}

// Gives text to append, with its own leading space, such as " (it needs 315.0 MB, 120.0 MB free)".
// A missing figure is left out, and with neither the text is empty.
QString roomText(std::optional<qint64> needed, std::optional<qint64> free, bool several) {
    QString neededText = needed ? byteCountText(*needed) : QString();
    QString freeText = free ? byteCountText(*free) : QString();
    // Written separately, close counts could claim that a file needs 2.0 MB while 2.0 MB is free.
    if (needed && free)
        std::tie(neededText, freeText) = byteCountsApart(*needed, *free);
    QStringList parts;
    if (needed)
        parts << (several ? QStringLiteral("they need %1") : QStringLiteral("it needs %1"))
                     .arg(neededText);
    if (free)
        parts << QStringLiteral("%1 free").arg(freeText);
    return parts.isEmpty() ? QString()
                           : QStringLiteral(" (%1)").arg(parts.join(QStringLiteral(", ")));
}

// "2,097,152 bytes".
QString exactBytesText(qint64 bytes) {
    return formatThousands(bytes) + QStringLiteral(" bytes");
}

} // namespace

// Rethrowing is how the type behind the pointer is found, so error must not be null. Anything but
// a database failure is swallowed by the second handler and described below.
QString importFailureReason(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const db::DatabaseException& failure) {
        return db::storageFailureReason(failure, QStringLiteral("the media library"));
    } catch (...) {
    }
    return describeException(error);
}

// The unit is chosen before rounding, so 1,048,575 bytes reads "1024 KB" while one byte more reads
// "1.0 MB".
QString byteCountText(qint64 bytes) {
    if (bytes < 1024)
        return QStringLiteral("%1 bytes").arg(bytes);
    if (bytes < 1048576)
        return QStringLiteral("%1 KB").arg(double(bytes) / 1024.0, 0, 'f', 0);
    if (bytes < 1073741824)
        return QStringLiteral("%1 MB").arg(double(bytes) / 1048576.0, 0, 'f', 1);
    return QStringLiteral("%1 GB").arg(double(bytes) / 1073741824.0, 0, 'f', 2);
}

// For 2,140,000 and 2,097,152 both texts start as "2.0 MB"; the first round of the loop gives
// "2.04 MB" and "2.00 MB" and returns.
std::pair<QString, QString> byteCountsApart(qint64 first, qint64 second) {
    QString a = byteCountText(first);
    QString b = byteCountText(second);
    if (a != b || first == second)
        return {a, b};
    // Equal texts share their unit, which byte counts never do.
    struct Unit {
        double size;
        int decimals;
        const char* name;
    };
    // Counts below 1024 are written exactly, so different ones have already returned and KB is the
    // smallest unit needed here. As both counts share a unit, the larger one can choose it.
    const qint64 larger = std::max(first, second);
    const Unit unit = larger < 1048576      ? Unit{1024.0, 0, "KB"}
                      : larger < 1073741824 ? Unit{1048576.0, 1, "MB"}
                                            : Unit{1073741824.0, 2, "GB"};
    // Starts one decimal past the usual text: KB tries 1 to 3, MB 2 and 3, GB just 3.
    for (int decimals = unit.decimals + 1; decimals <= 3; ++decimals) {
        a = QStringLiteral("%1 %2").arg(double(first) / unit.size, 0, 'f', decimals).arg(unit.name);
        b = QStringLiteral("%1 %2")
                .arg(double(second) / unit.size, 0, 'f', decimals)
                .arg(unit.name);
        if (a != b)
            return {a, b};
    }
    // Reached by counts such as 2,097,152 and 2,097,153, which both read "2.000 MB".
    return {exactBytesText(first), exactBytesText(second)};
}

std::vector<ImportNotice> importFailureNotices(const QStringList& paths,
                                               const std::vector<ImportResult>& results) {
    struct Group {
        QStringList paths;
        std::optional<qint64> needed;
        std::optional<qint64> free;
    };
    // An ordered map, so the notices follow the order of the ImportStatus values and not that of
    // the files.
    std::map<ImportStatus, Group> groups;
    QStringList notTried;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        // results may be shorter than paths; the index is checked before it is used.
        if (std::size_t(i) >= results.size()) {
            notTried << paths[i];
            continue;
        }
        const ImportResult& result = results[std::size_t(i)];
        if (result.status == ImportStatus::imported)
            continue;
        Group& group = groups[result.status];
        group.paths << paths[i];
        // Needs add up while the free space is replaced: files needing 100 and 200 bytes, with 50
        // and then 40 free, give 300 needed and 40 free. The sum stays unset if no result names a
        // need.
        if (result.neededBytes)
            group.needed = group.needed.value_or(0) + *result.neededBytes;
        // The latest answer is the disk as it is now.
        if (result.freeBytes)
            group.free = result.freeBytes;
    }
    std::vector<ImportNotice> notices;
    for (const auto& [status, group] : groups) {
        const bool several = group.paths.size() > 1;
        ImportNotice notice;
        if (status == ImportStatus::notEnoughSpace)
            notice.title = QStringLiteral("Not enough space");
        // A single empty file gets a sentence of its own, as the general form would name the file
        // twice. Several empty files use the general form.
        if (status == ImportStatus::emptyFile && !several) {
            notice.message = QStringLiteral("%1 is empty (0 bytes) and was not added")
                                 .arg(quotedName(group.paths.front()));
        } else {
            const QString what =
                several ? QStringLiteral("%1 were not added").arg(filesText(group.paths.size()))
                        : QStringLiteral("%1 was not added").arg(quotedName(group.paths.front()));
            notice.message = what + QStringLiteral(": ") + reasonText(status);
            // Two files with the figures above read "2 files were not added: not enough space on
            // the disk of the media folder (they need 300 bytes, 40 bytes free)."
            if (status == ImportStatus::notEnoughSpace)
                notice.message += roomText(group.needed, group.free, several);
            notice.message += QLatin1Char('.');
        }
        notices.push_back(std::move(notice));
    }
    if (!notTried.isEmpty())
        notices.push_back(
            {QString(), QStringLiteral("%1 could not be added: the media folder could "
                                       "not be opened or created.")
                            .arg(notTried.size() == 1 ? quotedName(notTried.front())
                                                      : filesText(notTried.size()))});
    return notices;
}

} // namespace qv::media
