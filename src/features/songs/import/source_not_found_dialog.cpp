/*
 * Asks the operator, after a look for a library folder came up empty, whether to point at it by
 * hand. The wording is kept apart from the window: free functions compose the title and the body,
 * and both constructors pass a finished body to the one shared build. One route starts from the
 * source's default folder alone, the other from a report of a whole look with its remembered
 * folder and drive search. The show functions run the dialog and reduce its result to a bool;
 * opening a folder picker is left to their caller.
 */
#include "features/songs/import/source_not_found_dialog.h"
#include "base/text/thousands.h"

#include "core/ui/app_typography.h"
#include "core/ui/look.h"
#include "features/songs/import/song_import_notifier.h"
#include "features/songs/import/song_source_search.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv::songs {

QString sourceNotFoundTitle(SongSource source) {
    return sourceDisplayName(source) + QStringLiteral(" library not found");
}

QString sourceNotFoundBody(SongSource source, const std::optional<QString>& defaultPath) {
    if (!defaultPath)
        return QStringLiteral("We don't have a default install path for %1 on this OS.")
            .arg(sourceDisplayName(source));
    return QStringLiteral("We looked in:\n") + *defaultPath;
}

// Composes up to two paragraphs, the folders looked in and then the drive search. When there is
// neither, the text for a missing default path takes their place, so the body is never empty.
QString sourceNotFoundBody(SongSource source, const SourceNotFoundReport& report) {
    const QString name = sourceDisplayName(source);
    QStringList lookedIn;
    // The default folder comes before the remembered one; an unset one adds no line.
    for (const auto& folder : {report.defaultFolder, report.rememberedFolder})
        if (folder)
            lookedIn << *folder;
    QStringList paragraphs;
    if (!lookedIn.isEmpty())
        paragraphs << QStringLiteral("We looked in:\n") + lookedIn.join(u'\n');
    else if (report.searchedRoots.isEmpty())
        paragraphs << sourceNotFoundBody(source, std::optional<QString>());
    if (!report.searchedRoots.isEmpty()) {
        const QString roots = report.searchedRoots.join(QStringLiteral(", "));
        // Each sentence is filled by a single arg call, which replaces its markers in one pass.
        // Chained calls would also replace a "%2" that happens to stand inside a root or an error
        // text.
        if (report.searchError)
            paragraphs << QStringLiteral("The search of %1 failed after %2 files: %3")
                              .arg(roots, formatThousands(report.filesSeen), *report.searchError);
        else
            paragraphs << QStringLiteral("%1 %2 (%3 files) and found no %4 library.")
                              .arg(lookedIn.isEmpty() ? QStringLiteral("We searched")
                                                      : QStringLiteral("Then we searched"),
                                   roots, formatThousands(report.filesSeen), name);
    }
    return paragraphs.join(QStringLiteral("\n\n"));
}

SourceNotFoundDialog::SourceNotFoundDialog(SongSource source,
                                           const std::optional<QString>& defaultPath,
                                           QWidget* parent)
    : QDialog(parent) {
    build(source, sourceNotFoundBody(source, defaultPath));
}

SourceNotFoundDialog::SourceNotFoundDialog(SongSource source, const SourceNotFoundReport& report,
                                           QWidget* parent)
    : QDialog(parent) {
    build(source, sourceNotFoundBody(source, report));
}

// Called once from each constructor body, when the QDialog base is ready to be a parent. The
// widgets are children of the dialog and are deleted with it.
void SourceNotFoundDialog::build(SongSource source, const QString& bodyText) {
    setModal(true);
    setWindowTitle(sourceNotFoundTitle(source));
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(sourceNotFoundTitle(source), this);
    title->setObjectName(QStringLiteral("title"));
    title->setFont(ui::AppTypography::heading(18).font());
    auto* body = new QLabel(bodyText, this);
    body->setObjectName(QStringLiteral("body"));
    body->setFont(ui::AppTypography::body().font());
    // A path is shown as it is, never read as markup.
    body->setTextFormat(Qt::PlainText);
    body->setWordWrap(true);
    auto* hint = new QLabel(kSourceNotFoundHint, this);
    hint->setFont(ui::AppTypography::body().font());
    hint->setEnabled(false); // the muted colour of the palette
    layout->addWidget(title);
    layout->addWidget(body);
    layout->addSpacing(12);
    layout->addWidget(hint);

    // Has no parent of its own until addLayout below hands it to the dialog's layout.
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setFlat(true);
    cancel->setFont(ui::AppTypography::buttonLabel(palette().color(QPalette::ButtonText)).font());
    auto* choose = new QPushButton(QStringLiteral("Choose folder…"), this);
    // Enter presses this button, so picking a folder is the keyboard's default answer.
    choose->setDefault(true);
    // Cancel ends with the same result as Escape or closing the window, so callers need to tell
    // only Accepted from the rest.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(choose, &QPushButton::clicked, this, &QDialog::accept);
    actions->addWidget(cancel);
    actions->addWidget(choose);
    layout->addLayout(actions);
}

// The dialog lives on the stack and exec blocks in its own event loop until it is closed, so the
// parent has to outlive the call.
bool showSourceNotFoundDialog(SongSource source, const SongImportEnvironment& env,
                              QWidget* parent) {
    SourceNotFoundDialog dialog(source, SongSourcePaths::defaultPathFor(source, env), parent);
    return dialog.exec() == QDialog::Accepted;
}

bool showSourceNotFoundDialog(SongSource source, const SourceNotFoundReport& report,
                              QWidget* parent) {
    SourceNotFoundDialog dialog(source, report, parent);
    return dialog.exec() == QDialog::Accepted;
}

// Replaces QDialog's own painting with the app's dialog face over the whole rectangle; the labels
// and buttons are child widgets and paint themselves on top.
void SourceNotFoundDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    ui::paintDialogFace(p, rect());
}

} // namespace qv::songs

#include "moc_source_not_found_dialog.cpp"
