#include "features/songs/import/source_not_found_dialog.h"

#include "core/ui/app_typography.h"
#include "features/songs/import/song_source_search.h"

#include <QHBoxLayout>
#include <QLabel>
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

SourceNotFoundDialog::SourceNotFoundDialog(SongSource source,
                                           const std::optional<QString>& defaultPath,
                                           QWidget* parent)
    : QDialog(parent) {
    setModal(true);
    setWindowTitle(sourceNotFoundTitle(source));
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(sourceNotFoundTitle(source), this);
    title->setObjectName(QStringLiteral("title"));
    title->setFont(ui::AppTypography::heading(18).font());
    auto* body = new QLabel(sourceNotFoundBody(source, defaultPath), this);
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

    auto* actions = new QHBoxLayout;
    actions->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setFlat(true);
    cancel->setFont(ui::AppTypography::buttonLabel(palette().color(QPalette::ButtonText)).font());
    auto* choose = new QPushButton(QStringLiteral("Choose folder…"), this);
    choose->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(choose, &QPushButton::clicked, this, &QDialog::accept);
    actions->addWidget(cancel);
    actions->addWidget(choose);
    layout->addLayout(actions);
}

bool showSourceNotFoundDialog(SongSource source, const SongImportEnvironment& env,
                              QWidget* parent) {
    SourceNotFoundDialog dialog(source, SongSourcePaths::defaultPathFor(source, env), parent);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace qv::songs

#include "moc_source_not_found_dialog.cpp"
