/*
 * Lays out two icon buttons around a page label, all built once in the constructor from the given
 * options. Neither the label nor the actions change afterwards, so showing another page takes a
 * new pager.
 */
#include "features/console_panels/page_pager.h"

#include "core/ui/app_typography.h"
#include "core/ui/icon_tap_button.h"
#include "core/ui/scaled_text.h"

#include <QHBoxLayout>

namespace qv::console_panels {

PagePager::PagePager(Options o, QWidget* parent) : QWidget(parent) {
    const ui::Ink fg(Qt::white, Qt::black);
    // An empty action is passed on as it is. The lambda captures the options by reference, so it
    // must stay within the constructor.
    auto button = [&](const QString& icon, const QString& tip, std::function<void()> onTap) {
        return new ui::IconTapButton({.iconAsset = icon,
                                      .tooltip = tip,
                                      .onTap = std::move(onTap),
                                      .color = fg,
                                      .iconSize = o.iconSize,
                                      .padding = 4,
                                      .radius = 8},
                                     this);
    };
    previous_ = button(kLeftIcon, QStringLiteral("Previous page"), o.onPrevious);
    next_ = button(kRightIcon, QStringLiteral("Next page"), o.onNext);
    // Pages count from 0 inside and from 1 on screen: page 0 of 3 with the default separator reads
    // "1 / 3".
    label_ =
        new ui::StyledLabel(QString::number(o.page + 1) + o.separator + QString::number(o.count),
                            ui::AppTypography::caption({.color = fg, .fontWeight = 600}), this);
    label_->setTextFormat(Qt::PlainText);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(previous_);
    row->addWidget(label_);
    row->addWidget(next_);
    setObjectName(QStringLiteral("pagePager"));
}

QString PagePager::text() const {
    return label_->text();
}

} // namespace qv::console_panels

#include "moc_page_pager.cpp"
