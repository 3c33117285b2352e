#pragma once

// Writes generated study material as PDF or DOCX into the user's Downloads
// folder: one panel, or every finished panel of a selection in one file.

#include "features/studio/data/studio_panel.h"
#include "features/studio/data/studio_records.h"
#include "features/studio/export/pdf_document.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace qv::studio {

// Where exports go: the Downloads folder when the platform gives one, else
// the documents folder. A seam, so tests write into folders of their own.
struct ExportFolders {
    std::function<std::optional<QString>()> downloads;
    std::function<QString()> documents;

    static ExportFolders system();
};

class StudioExportService {
public:
    explicit StudioExportService(ExportFolders folders = ExportFolders::system())
        : folders_(std::move(folders)) {}

    // Each returns the absolute path of the written file. Failures of the
    // writers, of the folder and of the write are thrown.
    QString exportPdfPanel(const StudioGeneration& generation, StudioPanel panel,
                           const std::optional<QString>& subtitle, const QString& slug) const;
    QString exportWordPanel(const StudioGeneration& generation, StudioPanel panel,
                            const std::optional<QString>& subtitle, const QString& slug) const;
    // One panel's file holding several generations, one section each: the
    // quotes and the application lists share a tab and its file.
    QString exportPdfPanel(const QList<StudioGeneration>& generations, StudioPanel panel,
                           const std::optional<QString>& subtitle, const QString& slug) const;
    QString exportWordPanel(const QList<StudioGeneration>& generations, StudioPanel panel,
                            const std::optional<QString>& subtitle, const QString& slug) const;
    QString exportPdfAll(const QList<StudioGeneration>& generations,
                         const std::optional<QString>& subtitle, const QString& slug) const;
    QString exportWordAll(const QList<StudioGeneration>& generations,
                          const std::optional<QString>& subtitle, const QString& slug) const;

    // Writes bytes as "quorvantis-studio-{slug}-{panel slug or all}-{yyyyMMdd}.{ext}",
    // replacing a file of that name.
    QString saveFile(const QByteArray& bytes, const QString& extension, const QString& panelOrAll,
                     const QString& slug) const;
    // The file name for the date. The slug, which may come from a transcript
    // id, is cleaned like a title, so that it cannot lead out of the folder.
    static QString fileName(const QString& extension, const QString& panelOrAll,
                            const QString& slug, const QDate& date);
    // Lower case, every run of characters other than a-z and 0-9 made one
    // "-", no "-" at either end.
    static QString slugify(const QString& text);

    // The PDF section of one generation.
    static pdf::Section pdfSection(StudioPanel panel, const StudioGeneration& generation,
                                   const QString& subtitle);

private:
    QString _folder() const;

    ExportFolders folders_;
};

// The panel of a generation: its slug's panel, quotes when none matches.
StudioPanel panelOf(const StudioGeneration& generation);

} // namespace qv::studio
