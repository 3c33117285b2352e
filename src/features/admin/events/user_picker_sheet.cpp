/*
 * Builds a bottom sheet for choosing one account or everyone, and reports the choice through a
 * callback. The panel is made first, with each row carrying its account id as a dynamic property;
 * the sheet's constructor then hands the panel to the modal layer, finds the rows again and
 * connects their clicks. A click closes the sheet before the callback runs. The placement function
 * finds the list inside the panel by object name, so that name has to match in both places.
 */
#include "features/admin/events/user_picker_sheet.h"

#include "core/ui/ink.h"

#include "core/ui/app_colors.h"
#include "core/ui/app_icon.h"
#include "core/ui/app_typography.h"
#include "core/ui/paint_util.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace qv::admin::events {

namespace {
constexpr auto kPersonIcon = "assets/images/icons/mingcute--user-3-fill.svg";
constexpr auto kPeopleIcon = "assets/images/icons/mingcute--group-fill.svg";
constexpr int kIcon = 24;
constexpr int kPadX = 16;
constexpr int kPadY = 8;
constexpr int kIconGap = 16;
constexpr int kSheetMaxWidth = 640;

QColor sheetText(bool dark) {
    return dark ? QColor(ui::AppColors::slate200) : QColor(ui::AppColors::slate800);
}

// A first name of only spaces counts as missing and falls back to the email. Names and emails are
// sorted in one sequence: "Bea" becomes "bea" and comes after an email that starts with "a".
QString pickerSortKey(const AdminUser& u) {
    return (u.firstName.trimmed().isEmpty() ? u.email : u.firstName).toLower();
}
} // namespace

// Works on its own copy, so the caller's list keeps its order. The sort is stable: accounts with
// equal keys stay in the order they came in.
QList<AdminUser> sortedForPicker(QList<AdminUser> users) {
    std::stable_sort(users.begin(), users.end(), [](const AdminUser& a, const AdminUser& b) {
        return pickerSortKey(a) < pickerSortKey(b);
    });
    return users;
}

UserPickerRow::UserPickerRow(const QString& iconAsset, const QString& title,
                             const QString& subtitle, bool selected, QWidget* parent)
    : QAbstractButton(parent), iconAsset_(iconAsset), subtitle_(subtitle), selected_(selected),
      titleFont_(ui::AppTypography::body().font()),
      subtitleFont_(ui::AppTypography::caption({.fontSize = 11}).font()) {
    // The title is kept as the button's own text, which title() and the painting read back.
    setText(title);
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint the row when the pointer enters or leaves; paintEvent() relies on that for
    // its hover wash.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Centres the title, or title and subtitle as one block. The text starts at 16 + 24 + 16 = 56 px.
// In a 56 px row with a 20 px title and a 14 px subtitle the block is 34 px high, so the title's
// top is at 11. The width is kept at 1 or more for very narrow rows.
QRect UserPickerRow::titleRect() const {
    const int left = kPadX + kIcon + kIconGap;
    const int h = QFontMetrics(titleFont_).height();
    const int total = h + (subtitle_.isEmpty() ? 0 : QFontMetrics(subtitleFont_).height());
    return {left, (height() - total) / 2, std::max(1, width() - left - kPadX), h};
}

QRect UserPickerRow::subtitleRect() const {
    if (subtitle_.isEmpty())
        return {};
    const QRect title = titleRect();
    // QRect::bottom() is the last row of pixels inside the rectangle, hence the + 1 to start
    // directly below the title: a title at 11 with height 20 ends at 30, and the subtitle starts
    // at 31.
    return {title.left(), title.bottom() + 1, title.width(), QFontMetrics(subtitleFont_).height()};
}

QSize UserPickerRow::sizeHint() const {
    const int text = QFontMetrics(titleFont_).height() +
                     (subtitle_.isEmpty() ? 0 : QFontMetrics(subtitleFont_).height());
    // At least 56 px high, more only when large fonts need it: 34 px of text would need 50 and
    // gets 56, 48 px of text gets 64. The fixed vertical size policy makes this the row's real
    // height in the layout.
    return {320, std::max(56, text + 2 * kPadY)};
}

void UserPickerRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent(ui::AppColors::sky500);
    const QColor plainInk = sheetText(ui::lookIsDark());
    if (selected_ || underMouse() || isDown()) {
        QColor wash = selected_ ? accent : plainInk;
        // Pressed wins over selected, and selected over hovered. The colour is chosen separately,
        // so a pressed row that is selected still gets the accent, only stronger.
        wash.setAlphaF(isDown() ? 0.16f : selected_ ? 0.12f : 0.06f);
        p.fillRect(rect(), wash);
    }
    const QColor ink = selected_ ? accent : plainInk;
    ui::paintIcon(p, QRectF(kPadX, (height() - kIcon) / 2.0, kIcon, kIcon), iconAsset_, ink);
    p.setFont(titleFont_);
    p.setPen(ink);
    const QRect title = titleRect();
    p.drawText(title, Qt::AlignLeft | Qt::AlignVCenter,
               ui::elideForBox(p, QFontMetrics(titleFont_), text(), title));
    if (!subtitle_.isEmpty()) {
        p.setFont(subtitleFont_);
        p.setPen(ui::mutedText().now());
        const QRect sub = subtitleRect();
        p.drawText(sub, Qt::AlignLeft | Qt::AlignVCenter,
                   ui::elideForBox(p, QFontMetrics(subtitleFont_), subtitle_, sub));
    }
}

namespace {

// Which account a row chooses; no value for "Everyone".
constexpr auto kAccountProperty = "pickerAccountId";

// Only builds the widgets; clicks are connected later by the sheet, which reads the ids from the
// rows.
QWidget* buildPanel(const QList<AdminUser>& users, const std::optional<QString>& current) {
    auto* panel = new QFrame;
    panel->setObjectName(QStringLiteral("userPickerPanel"));
    ui::setLookStyleSheet(panel, [] {
        const bool d = ui::lookIsDark();
        return QStringLiteral("#userPickerPanel{background:%1;border-top-left-radius:16px;"
                              "border-top-right-radius:16px;}")
            .arg(QColor(d ? ui::AppColors::slate800 : ui::AppColors::white).name());
    });
    auto* outer = new QVBoxLayout(panel);
    outer->setContentsMargins(0, 8, 0, 8);
    auto* scroll = new QScrollArea(panel);
    scroll->setFrameShape(QFrame::NoFrame);
    // The list follows the viewport's width, so long titles are elided in the row and there is no
    // need for the horizontal scroll bar that is turned off below.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    auto* list = new QWidget;
    // bottomSheet() looks the list up by this name to measure the rows, and the style rule below
    // uses it to leave the list's children alone.
    list->setObjectName(QStringLiteral("userPickerList"));
    list->setStyleSheet(QStringLiteral("#userPickerList{background:transparent;}"));
    auto* col = new QVBoxLayout(list);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* heading = new QLabel(QStringLiteral("Filter chart by user"), list);
    heading->setTextFormat(Qt::PlainText);
    QFont bold = ui::AppTypography::body().font();
    bold.setBold(true);
    heading->setFont(bold);
    heading->setContentsMargins(kPadX, 8, kPadX, 8);
    ui::setLookStyleSheet(heading, [] {
        return QStringLiteral("color:%1;").arg(sheetText(ui::lookIsDark()).name());
    });
    col->addWidget(heading);
    const auto addRow = [&](const char* icon, const QString& title, const QString& subtitle,
                            bool selected, std::optional<QString> id) {
        auto* row = new UserPickerRow(QString::fromLatin1(icon), title, subtitle, selected, list);
        // A row without an id gets no property at all. The sheet later tells "Everyone" from an
        // account by that absence, not by an empty string.
        if (id)
            row->setProperty(kAccountProperty, *id);
        col->addWidget(row);
    };
    addRow(kPeopleIcon, QStringLiteral("Everyone"), QString(), !current, std::nullopt);
    auto* divider = new QFrame(list);
    divider->setFixedHeight(1);
    ui::setLookStyleSheet(divider, [] {
        const bool d = ui::lookIsDark();
        return QStringLiteral("background:%1;")
            .arg(QColor(d ? ui::AppColors::slate700 : ui::AppColors::slate200).name());
    });
    col->addWidget(divider);
    // With no current choice the optional compares unequal to every id, so only "Everyone" is
    // marked.
    for (const AdminUser& u : sortedForPicker(users)) {
        const bool named = !u.firstName.isEmpty();
        addRow(kPersonIcon, named ? u.fullName() : u.email, named ? u.email : QString(),
               current == u.id, u.id);
    }
    // Takes up spare height, so a short list keeps its rows together at the top.
    col->addStretch();
    scroll->setWidget(list);
    outer->addWidget(scroll);
    return panel;
}

// Along the bottom edge, centred, as tall as its rows up to a share of the window.
ui::ModalLayer::Placement bottomSheet(QWidget* panel) {
    // The returned function keeps a guarded pointer, which turns null if the list is destroyed
    // first; the height then falls back to the margins alone.
    QPointer<QWidget> list = panel->findChild<QWidget*>(QStringLiteral("userPickerList"));
    return [list](QSize window, QSize) {
        const int width = std::min(window.width(), kSheetMaxWidth);
        // The 16 is the panel's top and bottom margin of 8 each. In a window of 1000 by 800, rows
        // needing 700 in all are cut to 480, and the sheet sits at x 180, y 320 with width 640;
        // the rest scrolls.
        const int content = (list ? list->sizeHint().height() : 0) + 16;
        const int height =
            std::min(content, int(window.height() * UserPickerSheet::kMaxHeightShare));
        return QRect((window.width() - width) / 2, window.height() - height, width, height);
    };
}

} // namespace

// Delegates because the base class needs both the panel and a placement made from that same panel,
// so the panel must exist before the base is constructed.
UserPickerSheet::UserPickerSheet(const QList<AdminUser>& users,
                                 const std::optional<QString>& current,
                                 std::function<void(std::optional<QString>)> onPick,
                                 QWidget* window)
    : UserPickerSheet(buildPanel(users, current), std::move(onPick), window) {}

UserPickerSheet::UserPickerSheet(QWidget* panel, std::function<void(std::optional<QString>)> onPick,
                                 QWidget* window)
    : ui::ModalLayer(window, panel, QColor(0, 0, 0, 138), bottomSheet(panel)),
      onPick_(std::move(onPick)) {
    setObjectName(QStringLiteral("userPickerSheet"));
    for (UserPickerRow* row : rows()) {
        const QVariant account = row->property(kAccountProperty);
        const std::optional<QString> id =
            account.isValid() ? std::optional(account.toString()) : std::nullopt;
        connect(row, &QAbstractButton::clicked, this, [this, id] {
            // Copied to a local first, so that the call after dismiss() does not read the sheet's
            // member. An empty callback just closes the sheet.
            auto pick = onPick_;
            dismiss();
            if (pick)
                pick(id);
        });
    }
    show();
    raise();
    // Takes the keyboard focus so that key presses go to the sheet and not to the page below.
    setFocus(Qt::PopupFocusReason);
}

QList<UserPickerRow*> UserPickerSheet::rows() const {
    return card()->findChildren<UserPickerRow*>();
}

} // namespace qv::admin::events

#include "moc_user_picker_sheet.cpp"
