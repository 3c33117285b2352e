/*
 * Shows the user's name and email in a centred, vertically scrolled column, with a title bar of
 * its own on narrow windows. The auth listener fills the labels. New text, a resize of the page,
 * window or viewport, and each show all end in relayout(), which sets the column's geometry by
 * hand. relayout() also records the width class in narrow_, which paintEvent uses to decide
 * whether the page fills its own background.
 */
#include "features/profile/profile_page.h"

#include "core/ui/window_resize_watch.h"

#include "base/errors.h"
#include "core/services/auth/auth_notifier.h"
#include "core/ui/app_colors.h"
#include "core/ui/app_typography.h"
#include "core/ui/breakpoints.h"
#include "core/ui/scaled_text.h"
#include "core/ui/text_scale.h"
#include "core/ui/theme_host.h"
#include "platform/state/providers.h"

#include <QEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv::profile {

namespace {

constexpr int kAppBarHeight = 56;

ui::Ink muted() {
    return ui::mutedText();
}

// The page's own app bar on narrow windows: the title alone, centred.
class PageAppBar : public QWidget {
public:
    PageAppBar(QString title, QWidget* parent) : QWidget(parent), title_(std::move(title)) {
        setObjectName(QStringLiteral("profileAppBar"));
        setFixedHeight(kAppBarHeight);
        // The theme is read in paintEvent, so a repaint is all a theme change needs. qOverload
        // picks the update() without arguments.
        connect(&ui::ThemeHost::instance(), &ui::ThemeHost::themeChanged, this,
                qOverload<>(&QWidget::update));
    }
    QString title() const { return title_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const ui::AppBarTheme& theme = ui::activeTheme().appBar;
        p.fillRect(rect(), theme.background);
        p.setFont(theme.title.font(ui::effectiveTextScale(this)));
        p.setPen(theme.title.colorOr(theme.foreground));
        p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, title_);
    }

private:
    QString title_;
};

} // namespace

ProfilePage::ProfilePage(state::Container& container, QWidget* parent)
    : QWidget(parent), appBar_(new PageAppBar(QStringLiteral("Profile"), this)),
      scroll_(new QScrollArea(this)), content_(new QWidget), column_(new QWidget(content_)) {
    setObjectName(QStringLiteral("profilePage"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(appBar_);
    page->addWidget(scroll_, 1);
    appBar_->hide();

    scroll_->setFrameShape(QFrame::NoFrame);
    // The column is never made wider than the viewport, so there is nothing to scroll sideways.
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    scroll_->setWidget(content_);
    // setWidget turns on the background fill of the content widget, so the fills are switched off
    // after it; otherwise they would cover what is painted behind them.
    scroll_->viewport()->setAutoFillBackground(false);
    content_->setAutoFillBackground(false);
    // The viewport can change width while the page does not, as when the vertical scroll bar
    // appears, so its resizes are watched separately.
    scroll_->viewport()->installEventFilter(this);
    // Narrow or not follows the window's width.
    windowWatch_ = new ui::WindowResizeWatch(this, [this] { relayout(); });

    auto* header = new QVBoxLayout(column_);
    header->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    header->setSpacing(0);
    welcome_ = new ui::StyledLabel(QStringLiteral("Welcome"),
                                   ui::AppTypography::caption({.color = muted()}), column_);
    name_ = new ui::StyledLabel(
        QString(),
        ui::AppTypography::heading(28, {.color = ui::Ink(ui::AppTheme::dark().scheme.onSurface,
                                                         ui::AppTheme::light().scheme.onSurface)}),
        column_);
    name_->setWordWrap(true);
    email_ = new ui::StyledLabel(QString(), ui::AppTypography::body({.color = muted()}), column_);
    email_->setWordWrap(true);
    header->addWidget(welcome_);
    header->addSpacing(4);
    header->addWidget(name_);
    header->addSpacing(4);
    header->addWidget(email_);

    container.listenWhile(
        this, authNotifierProvider,
        [this](const AuthState& auth) {
            const std::optional<User>& user = auth.user;
            const QString fullName = user ? user->fullName() : QString();
            // Without a user, or with a user whose name is empty, the heading reads "Signed in";
            // the email line is blank only when there is no user.
            name_->setText(fullName.isEmpty() ? QStringLiteral("Signed in") : fullName);
            email_->setText(user ? user->email : QString());
            // A longer name or address may wrap onto more lines, so the column's height is worked
            // out again.
            relayout();
        },
        true);
}

int ProfilePage::columnMaxWidth() const {
    // Both tests must pass: the page itself has to be wide enough and its window must not count as
    // mobile.
    const bool wide = width() >= kWideFrom && !ui::Breakpoints::isMobile(this);
    return wide ? kWideMaxWidth : kNarrowMaxWidth;
}

bool ProfilePage::hasOwnAppBar() const {
    // isHidden() tells whether the bar itself was hidden, so the answer holds even while the page
    // is not on screen; isVisible() would then be false.
    return !appBar_->isHidden();
}

void ProfilePage::relayout() {
    const bool narrow = ui::Breakpoints::isMobile(this);
    // The second test catches a bar that disagrees with the width class although narrow_ did not
    // change: narrow with the bar hidden, or wide with it showing.
    if (narrow != narrow_ || appBar_->isHidden() == narrow) {
        narrow_ = narrow;
        appBar_->setVisible(narrow);
        update();
    }
    const int available = scroll_->viewport()->width();
    const int columnWidth = std::max(0, std::min(columnMaxWidth(), available));
    // The labels wrap, so the height depends on the width and is asked for the width just chosen.
    const int columnHeight = column_->layout()->hasHeightForWidth()
                                 ? column_->layout()->totalHeightForWidth(columnWidth)
                                 : column_->sizeHint().height();
    // The content widget has no layout of its own, so this minimum height is what tells the scroll
    // area how far to scroll.
    content_->setMinimumHeight(columnHeight);
    // Half of the spare width goes to the left: with 1000 px available and a column of 600 px, the
    // column starts at 200.
    column_->setGeometry((available - columnWidth) / 2, 0, columnWidth, columnHeight);
}

void ProfilePage::resizeEvent(QResizeEvent*) {
    relayout();
}

void ProfilePage::showEvent(QShowEvent*) {
    windowWatch_->follow();
    relayout();
}

bool ProfilePage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scroll_->viewport()) {
        if (event->type() == QEvent::Resize)
            relayout();
    }
    // The resize is only observed and still reaches the viewport, since the filter does not
    // consume it.
    return QWidget::eventFilter(watched, event);
}

void ProfilePage::paintEvent(QPaintEvent*) {
    // Framed by the page itself only where the shell shows no frame.
    if (!narrow_)
        return;
    QPainter p(this);
    p.fillRect(rect(), ui::activeTheme().pageBackground);
}

} // namespace qv::profile

#include "moc_profile_page.cpp"
