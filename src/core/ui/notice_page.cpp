/*
 * Builds a page that centres a title and a text as two word-wrapped labels. The labels hold the
 * only copy of the strings, which the getters read back.
 */
#include "core/ui/notice_page.h"

#include "core/ui/app_typography.h"
#include "core/ui/text_scale.h"

#include <QLabel>
#include <QVBoxLayout>

namespace qv::ui {

NoticePage::NoticePage(const QString& title, const QString& text, QWidget* parent)
    : QWidget(parent), title_(new QLabel(title, this)), text_(new QLabel(text, this)) {
    const double scale = appTextScale();
    for (QLabel* label : {title_, text_}) {
        // Markup in a title or text is shown as typed, not interpreted.
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
    }
    title_->setObjectName(QStringLiteral("noticeTitle"));
    text_->setObjectName(QStringLiteral("noticeText"));
    title_->setFont(AppTypography::heading(20).font(scale));
    text_->setFont(AppTypography::body().font(scale));
    // A hidden label takes no room in the layout, so without a title the text alone sits between
    // the two equal stretches.
    title_->setVisible(!title.isEmpty());

    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addWidget(title_);
    layout->addWidget(text_);
    layout->addStretch(1);
}

QString NoticePage::title() const {
    return title_->text();
}

QString NoticePage::text() const {
    return text_->text();
}

} // namespace qv::ui

#include "moc_notice_page.cpp"
