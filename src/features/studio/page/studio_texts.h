#pragma once

// The texts the studio page shows and copies, built from the records alone so
// that every clipboard layout is checked without a widget.

#include "features/studio/data/studio_records.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace qv::studio::texts {

// " (45 sec)" style parts: minutes rounded half away from zero from 60 s,
// seconds from 1 s, nothing for 0 or less.
QString durationText(qint64 seconds);
// "12:05am": twelve-hour clock, no blank before am or pm.
QString clockText(const QDateTime& time);
// "Sun 5 Mar".
QString shortDate(const QDate& date);

// "Sermon · Sun 5 Mar", "Untitled sermon", or the title.
QString transcriptRowTitle(const StudioTranscript& transcript);
// Date, duration and "start-end" joined by " · "; empty when none exists.
QString transcriptRowSubtitle(const StudioTranscript& transcript);
// "Sermon 1a2b3c4d (45 sec) — <id>".
QString transcriptCopyLine(const StudioTranscript& transcript);
// The lines of the selected transcripts in list order, joined by line breaks.
QStringList transcriptCopyLines(const QList<StudioTranscript>& transcripts,
                                const QStringList& selectedIds);

// A numbered line of the summary's main points.
struct NumberedLine {
    StudioContentItem item;
    QString label;
    // 0 main point, 1 sub-point, 2 sub-sub-point.
    int depth = 0;
};
QList<NumberedLine> summaryNumbered(qint64 group, const QList<StudioContentItem>& items);
QString romanNumeral(int n);

QString summaryCopyText(const StudioGeneration& generation);
QString studyCopyText(const StudioGeneration& generation);

// The day card's heading title: the first title item's text, else "Day N".
QString dayTitle(qint64 day, const QList<StudioContentItem>& items);
// "KEY VERSE" and the like on the card.
QString dayCardLabel(const QString& kind);
// "Key verse: " and the like in the copied text.
QString dayCopyLabel(const QString& kind);
QString dayCopyText(qint64 day, const QList<StudioContentItem>& items);
// "This sermon supports 5 days."
QString supportNote(int dayGroups);
// "1 day", "3 days".
QString dayCountText(int days);

// Which study-tail items fall under prayer points and under the call to
// salvation: the flag turns on at the first salvation call.
struct StudyTail {
    QList<StudioContentItem> prayerPoints;
    QList<StudioContentItem> salvation;
};
StudyTail splitStudyTail(const QList<StudioContentItem>& tail);

} // namespace qv::studio::texts
