/*
 * Builds and paints the shell's side drawer: a header with the account, one row per branch, the
 * version line and a sign-out row. State is pushed in through the setters, and taps go out through
 * the onSelect callback or the signOutRequested signal. A tap on a row does not move the
 * highlight; that happens when the owner calls setCurrentIndex. The rows are rebuilt whenever the
 * entries change, while the avatar loads its picture asynchronously and shows the initial until
 * one has decoded.
 */
#include "features/main/nav_drawer.h"

#include "core/providers/app_version_provider.h"
#include "core/services/auth/user.h"
#include "core/ui/app_colors.h"
#include "core/ui/app_icon.h"
#include "core/ui/app_typography.h"
#include "core/ui/ink.h"
#include "core/ui/ink_widgets.h"
#include "core/ui/paint_util.h"
#include "core/ui/scaled_text.h"
#include "core/ui/text_scale.h"
#include "core/ui/theme_host.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <QVBoxLayout>

namespace qv::main_shell {

namespace {

constexpr auto kMark = "QuorVantis";
constexpr auto kUserIcon = "assets/images/icons/mingcute--user-3-fill.svg";
constexpr auto kSignOutIcon = "assets/images/icons/mingcute--exit-line.svg";
// A picture larger than this is not an avatar.
constexpr qint64 kMaxPictureBytes = 8 * 1024 * 1024;

// fromRgba keeps the alpha byte, which the QColor constructor taking a QRgb ignores.
QColor rgb(QRgb v) {
    return QColor::fromRgba(v);
}
bool dark() {
    return ui::activeThemeIsDark();
}
QColor accent() {
    return rgb(ui::AppColors::sky500);
}
// Read from the active theme at the moment of the call, so it suits paint code and should not be
// stored.
QColor onSurface() {
    return ui::activeTheme().scheme.onSurface;
}
// Carries the dark and the light colour together, for label styles that are set once in the
// constructor and outlive a theme change.
ui::Ink onSurfaceInk() {
    return ui::Ink(ui::AppTheme::dark().scheme.onSurface, ui::AppTheme::light().scheme.onSurface);
}
ui::Ink mutedInk() {
    return ui::mutedText();
}

} // namespace

// The branch number is not the row position: Presenter is the first row but branch 1, and Profile
// is the fourth row but branch 0. Selection and callbacks go by the branch.
std::vector<DrawerEntry> drawerEntries(bool isAdmin) {
    std::vector<DrawerEntry> entries{
        {1, QStringLiteral("Presenter"),
         QStringLiteral("assets/images/icons/mingcute--play-circle-fill.svg")},
        {4, QStringLiteral("Studio"),
         QStringLiteral("assets/images/icons/mingcute--quill-pen-ai-fill.svg")},
        {2, QStringLiteral("Follow Live Display"),
         QStringLiteral("assets/images/icons/mingcute--eye-fill.svg")},
        {0, QStringLiteral("Profile"), QLatin1String(kUserIcon)},
    };
    // Appended last, so the other rows keep their positions when the admin flag changes.
    if (isAdmin)
        entries.push_back({3, QStringLiteral("Admin"), QLatin1String(kUserIcon)});
    return entries;
}

QString drawerVersionLine(const std::optional<QString>& installedVersion) {
    const QString mark = QLatin1String(kMark);
    if (!installedVersion)
        return mark;
    // A version such as "+57" has nothing left once the build is cut, and then no separator may be
    // shown.
    const QString version = versionWithoutBuild(*installedVersion);
    if (version.isEmpty())
        return mark;
    return mark + QStringLiteral(" · ") + version;
}

QString avatarInitial(const QString& firstName) {
    if (firstName.isEmpty())
        return QStringLiteral("?");
    // A letter outside the basic plane is two code units.
    const int length = firstName.at(0).isHighSurrogate() && firstName.size() > 1 ? 2 : 1;
    return firstName.left(length).toUpper();
}

QString drawerDisplayName(const std::optional<User>& user) {
    // A user whose full name is empty gets the same fallback as no user at all.
    const QString name = user ? user->fullName() : QString();
    return name.isEmpty() ? QStringLiteral("Signed in") : name;
}

// ---------------------------------------------------------------- avatar

AvatarCircle::AvatarCircle(QWidget* parent) : QWidget(parent) {
    setFixedSize(2 * kRadius, 2 * kRadius);
    // update() is overloaded; qOverload<> picks the one without arguments. The picture and the
    // initial stay as they are, only the colours are read again.
    connect(&ui::ThemeHost::instance(), &ui::ThemeHost::themeChanged, this,
            qOverload<>(&QWidget::update));
}

// The initial is always taken over, but the picture is dropped and fetched again only when the URL
// differs. Setting the same URL again therefore neither flickers nor retries a failed download.
void AvatarCircle::setAvatar(const QString& url, const QString& initial) {
    initial_ = initial;
    if (url != url_) {
        url_ = url;
        // Cleared before the fetch so that the former user's picture never stands beside the new
        // user's name while loading.
        picture_ = QImage();
        fetch();
        emit pictureChanged();
    }
    update();
}

// Starts the download for url_ and returns at once. The result arrives in the finished handler
// below, and pending_ marks the one reply whose result still counts.
void AvatarCircle::fetch() {
    if (pending_) {
        // pending_ must be null before abort(), because abort() emits finished at once. The
        // handler then sees a reply that is not the pending one and leaves the picture alone.
        QNetworkReply* old = std::exchange(pending_, nullptr);
        old->abort();
        old->deleteLater();
    }
    const QUrl url(url_);
    const QString scheme = url.scheme().toLower();
    // The running download is already cancelled here, so an empty or unsupported URL ends with no
    // picture and nothing pending.
    if (url_.isEmpty() || !url.isValid() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return;
    // Created at the first real download, so an avatar without a usable URL never needs one. The
    // parent deletes it with the widget.
    if (!network_)
        network_ = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    // Follows redirects, for example from http to https, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = network_->get(request);
    pending_ = reply;
    // Counts the bytes that have really arrived, since the announced total may be missing. Past
    // 8388608 bytes the abort leads to finished with an error, so the initial stays; exactly that
    // many bytes still pass.
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64) {
        if (received > kMaxPictureBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        // Comes before the early returns so that each outcome releases the reply. A replaced reply
        // may get this call twice, which Qt allows.
        reply->deleteLater();
        // A late reply for an earlier URL must not overwrite the current picture.
        if (reply != pending_)
            return;
        pending_ = nullptr;
        if (reply->error() != QNetworkReply::NoError)
            return;
        QImage image;
        // Data that does not decode as an image leaves picture_ null, and the initial stays
        // visible.
        if (image.loadFromData(reply->readAll())) {
            picture_ = image;
            update();
            emit pictureChanged();
        }
    });
}

void AvatarCircle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(0, 0, 2 * kRadius, 2 * kRadius);
    QPainterPath clip;
    clip.addEllipse(circle);
    if (!picture_.isNull()) {
        p.setClipPath(clip);
        // Fills the circle, cut to a centred square.
        const int side = std::min(picture_.width(), picture_.height());
        // A 300 by 200 picture has side 200 and is read from x 50, y 0, so 50 pixels are cut at
        // the left and right and the proportions are kept.
        const QRect source((picture_.width() - side) / 2, (picture_.height() - side) / 2, side,
                           side);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(circle, picture_, source);
        return;
    }
    // Reached only without a picture: a filled circle with the initial in the middle.
    p.fillPath(clip, ui::accentFill().now());
    const ui::TextStyle style = ui::AppTypography::label({.fontSize = 18, .fontWeight = 700});
    p.setFont(style.font(ui::effectiveTextScale(this)));
    p.setPen(ui::onAccentFill().now());
    p.drawText(circle, Qt::AlignCenter, initial_);
}

// ---------------------------------------------------------------- item

DrawerItem::DrawerItem(QString iconAsset, QString label, bool selected, std::function<void()> onTap,
                       QWidget* parent)
    : QWidget(parent), iconAsset_(std::move(iconAsset)), label_(std::move(label)),
      selected_(selected), onTap_(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(52);
    setAccessibleName(label_);
    connect(&ui::ThemeHost::instance(), &ui::ThemeHost::themeChanged, this,
            qOverload<>(&QWidget::update));
}

void DrawerItem::setSelected(bool selected) {
    if (selected_ == selected)
        return;
    selected_ = selected;
    update();
}

// Leaves 12 pixels at each side and 2 above and below. At the drawer's width of 304 the tile spans
// x 12 to 292 and is 48 high.
QRectF DrawerItem::tileRect() const {
    return QRectF(12, 2, width() - 24, height() - 4);
}

QSize DrawerItem::sizeHint() const {
    return {NavDrawer::kWidth, 52};
}

void DrawerItem::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF tile = tileRect();
    QPainterPath tilePath;
    tilePath.addRoundedRect(tile, 12, 12);
    // Selection wins over hover and press, so a selected row looks the same under the pointer.
    if (selected_)
        p.fillPath(tilePath, ui::colorAt(ui::AppColors::sky500, 14));
    else if (hovered_ || pressed_)
        p.fillPath(tilePath, ui::colorAt(onSurface(), pressed_ ? 12 : 6));

    // The accent as a text colour: the sky itself does not read on the light
    // look's tinted tile.
    const QColor color = selected_ ? ui::accentText(ui::AppColors::sky500).now() : onSurface();
    const QRectF icon(tile.left() + 14, tile.center().y() - 11, 22, 22);
    ui::paintIcon(p, icon, iconAsset_, color);

    const ui::TextStyle style =
        ui::AppTypography::body({.fontSize = 15, .fontWeight = selected_ ? 700 : 500});
    p.setFont(style.font(ui::effectiveTextScale(this)));
    p.setPen(color);
    // Starts 16 after the icon and ends 12 before the tile's edge, hence the 28. At width 304 the
    // icon ends at 48 and the text runs from 64 to 280.
    const QRectF text(icon.right() + 16, tile.top(), tile.right() - icon.right() - 28,
                      tile.height());
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
               ui::elideForBox(p, p.fontMetrics(), label_, text));
}

void DrawerItem::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    pressed_ = true;
    update();
}

void DrawerItem::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_)
        return;
    // Reset before the callback, which may replace the rows. After onTap_ returns, no member is
    // touched any more.
    pressed_ = false;
    update();
    // A press that is released outside the row is a cancelled tap.
    if (rect().contains(event->position().toPoint()) && onTap_)
        onTap_();
}

void DrawerItem::enterEvent(QEnterEvent*) {
    hovered_ = true;
    update();
}

void DrawerItem::leaveEvent(QEvent*) {
    hovered_ = false;
    // Drops a started press too, so a release that comes after the leave does not count as a tap.
    pressed_ = false;
    update();
}

// ---------------------------------------------------------------- drawer

NavDrawer::NavDrawer(int currentIndex, std::vector<DrawerEntry> entries,
                     std::function<void(int)> onSelect, QWidget* parent)
    : QWidget(parent), currentIndex_(currentIndex), entries_(std::move(entries)),
      onSelect_(std::move(onSelect)) {
    setObjectName(QStringLiteral("navDrawer"));
    setFocusPolicy(Qt::StrongFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(0);

    // Kept as a member because paintEvent tints exactly this widget's area.
    header_ = new QWidget(this);
    header_->setObjectName(QStringLiteral("navDrawerHeader"));
    auto* headerRow = new QHBoxLayout(header_);
    headerRow->setContentsMargins(20, 28, 16, 20);
    headerRow->setSpacing(14);
    avatar_ = new AvatarCircle(header_);
    headerRow->addWidget(avatar_, 0, Qt::AlignVCenter);
    auto* who = new QVBoxLayout;
    who->setSpacing(2);
    name_ = new ui::StyledLabel(
        QString(),
        ui::AppTypography::label({.color = onSurfaceInk(), .fontSize = 16, .fontWeight = 700}),
        header_);
    name_->setElide(true);
    email_ = new ui::StyledLabel(
        QString(), ui::AppTypography::caption({.color = mutedInk(), .fontSize = 13}), header_);
    email_->setElide(true);
    who->addWidget(name_);
    who->addWidget(email_);
    headerRow->addLayout(who, 1);
    column->addWidget(header_);
    column->addSpacing(8);

    // The rows have their own layout, so a rebuild leaves the header above and the version and
    // sign-out below in place.
    itemsLayout_ = new QVBoxLayout;
    itemsLayout_->setSpacing(2);
    column->addLayout(itemsLayout_);
    column->addStretch(1);

    version_ = new ui::StyledLabel(QLatin1String(kMark),
                                   ui::AppTypography::caption({.color = mutedInk()}), this);
    version_->setContentsMargins(24, 8, 24, 8);
    column->addWidget(version_);

    QWidget* divider = ui::divider(
        ui::Ink(ui::AppTheme::dark().divider.color, ui::AppTheme::light().divider.color), this);
    divider->setObjectName(QStringLiteral("navDrawerDivider"));
    column->addWidget(divider);
    column->addSpacing(6);

    // Not part of items_, so setCurrentIndex never highlights it and rebuildItems never removes
    // it.
    signOut_ = new DrawerItem(
        QLatin1String(kSignOutIcon), QStringLiteral("Sign out"), false,
        [this] { emit signOutRequested(); }, this);
    column->addWidget(signOut_);

    // Both calls need the labels, the avatar and the rows' layout, so they come last. Until a user
    // is set the header reads "Signed in" with an empty email and "?" in the circle.
    setUser(std::nullopt);
    rebuildItems();
}

// Replaces all rows with one per entry in the same order. setCurrentIndex relies on items_ and
// entries_ matching by position.
void NavDrawer::rebuildItems() {
    for (DrawerItem* item : items_) {
        itemsLayout_->removeWidget(item);
        // The old row lives on until the event loop deletes it; without hiding it would stay
        // visible among the new ones.
        item->hide();
        // Later: this can run inside an item's own tap.
        item->deleteLater();
    }
    items_.clear();
    for (const DrawerEntry& entry : entries_) {
        // Copied for the lambda, because the entry itself goes away when setEntries replaces the
        // list.
        const int branch = entry.branch;
        auto* item = new DrawerItem(
            entry.iconAsset, entry.label, branch == currentIndex_,
            [this, branch] {
                if (onSelect_)
                    onSelect_(branch);
            },
            this);
        itemsLayout_->addWidget(item);
        items_.push_back(item);
    }
}

// Moves the highlight without calling onSelect_, so an owner may call it from that callback. An
// index that matches no branch leaves every row unselected.
void NavDrawer::setCurrentIndex(int index) {
    currentIndex_ = index;
    for (size_t i = 0; i < items_.size(); ++i)
        items_[i]->setSelected(entries_[i].branch == index);
}

// Equal entries keep their widgets and so their hover and press state. After a real change
// currentIndex_ still holds, and the matching new row comes up selected.
void NavDrawer::setEntries(std::vector<DrawerEntry> entries) {
    if (entries == entries_)
        return;
    entries_ = std::move(entries);
    rebuildItems();
}

// Without a user each field falls back to empty, which also cancels a running avatar download and
// removes the old picture.
void NavDrawer::setUser(const std::optional<User>& user) {
    name_->setText(drawerDisplayName(user));
    email_->setText(user ? user->email : QString());
    avatar_->setAvatar(user ? user->avatar.value_or(QString()) : QString(),
                       avatarInitial(user ? user->firstName : QString()));
}

void NavDrawer::setVersionLine(const QString& line) {
    version_->setText(line);
}

QString NavDrawer::displayName() const {
    return name_->text();
}

QString NavDrawer::email() const {
    return email_->text();
}

QString NavDrawer::versionLine() const {
    return version_->text();
}

void NavDrawer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const ui::AppTheme& theme = ui::activeTheme();
    p.fillRect(rect(), theme.scheme.surface);
    // The header's light tint of the accent.
    const QColor band =
        ui::blendOver(ui::colorAt(dark() ? ui::AppColors::sky500 : ui::AppColors::sky300, 14),
                      theme.scheme.surface);
    // Painted over the surface and before the edge line, so the line runs unbroken down the full
    // height, header included.
    p.fillRect(header_->geometry(), band);
    // The edge toward the page.
    p.fillRect(QRect(width() - 1, 0, 1, height()), theme.divider.color);
}

} // namespace qv::main_shell

#include "moc_nav_drawer.cpp"
