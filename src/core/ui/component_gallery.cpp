/*
 * Builds one page that shows the shared widgets side by side, with fixed sample data and callbacks
 * that do nothing. The widget helpers return new widgets without a parent; the constructor sorts
 * them into three columns, and Qt's layouts make them children of the page, which deletes them
 * with itself. The dark flag and the page's own colours are read while it is built. The toasts are
 * created at once with a day-long duration, while the dropdown list and the tooltip wait for
 * openPopups(), which relies on the pointers the constructor stored.
 */
#include "core/ui/component_gallery.h"

#include "core/ui/app_colors.h"
#include "core/ui/app_icon.h"
#include "core/ui/app_notification.h"
#include "core/ui/app_typography.h"
#include "core/ui/bouncing_dots_loader.h"
#include "core/ui/checkerboard_background.h"
#include "core/ui/flash_icon_action.h"
#include "core/ui/look.h"
#include "core/ui/panel_card.h"
#include "core/ui/quorvantis_dropdown.h"
#include "core/ui/quorvantis_input.h"
#include "core/ui/quorvantis_tooltip.h"
#include "core/ui/scaled_text.h"
#include "core/ui/theme_host.h"
#include "core/ui/vertical_align_icon.h"
#include "core/ui/virtual_canvas.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace qv::ui {

namespace {

// Expands a bare asset name to its path: "mingcute--search-line" becomes
// "assets/images/icons/mingcute--search-line.svg". The name must be a null-terminated Latin-1
// string.
QString icon(const char* name) {
    return QStringLiteral("assets/images/icons/") + QLatin1String(name) + QStringLiteral(".svg");
}

StyledLabel* caption(const QString& text) {
    return new StyledLabel(text, AppTypography::label({.fontWeight = 700}));
}

// A count pill as panels put after their titles.
class Pill : public QWidget {
public:
    // The size does not follow the text, so a long count would be cut at the widget's edge.
    Pill(QString text, QColor fill) : text_(std::move(text)), fill_(fill) { setFixedSize(22, 18); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(fill_);
        // Radius 9 is half the height of 18, which makes both ends full half circles; a new height
        // needs a new radius.
        p.drawRoundedRect(QRectF(rect()), 9, 9);
        const TextStyle style = AppTypography::badge();
        // White is only the fallback for a badge style that sets no colour.
        p.setPen(style.colorOr(Qt::white));
        p.setFont(style.font());
        p.drawText(rect(), Qt::AlignCenter, text_);
    }

private:
    QString text_;
    QColor fill_;
};

// A confidence marker with its value in the readable text colour.
class ConfidenceChip : public QWidget {
public:
    // Takes the confidence as a fraction, 0.45 for 45 %, and keeps the dark flag it was built
    // with, because the readable text colour depends on both.
    ConfidenceChip(double confidence, bool dark) : confidence_(confidence), dark_(dark) {
        setFixedSize(92, 40);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::confidenceGradient(confidence_));
        // The dot is centred in the height of 40: 12 above, 16 for the dot, 12 below. The text
        // starts at 28, which leaves 6 px after the dot's right edge at 22.
        p.drawEllipse(QRectF(6, 12, 16, 16));
        p.setPen(AppColors::confidenceGradientText(confidence_, dark_));
        p.setFont(AppTypography::label({.fontSize = 13, .fontWeight = 700}).font());
        // Rounds instead of truncating: 0.29 * 100 is slightly below 29 in floating point, and a
        // bare int cast would print 28 %.
        p.drawText(QRectF(28, 0, width() - 28, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   QStringLiteral("%1 %").arg(int(std::lround(confidence_ * 100))));
    }

private:
    double confidence_;
    bool dark_;
};

// A colour chip with its name.
class Swatch : public QWidget {
public:
    // The caller picks the text colour, since it depends on how light the fill is. The size equals
    // that of ConfidenceChip, so both kinds line up in one grid.
    Swatch(QColor fill, QColor text, QString label) : fill_(fill), text_(text), label_(label) {
        setFixedSize(92, 40);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(fill_);
        p.drawRoundedRect(QRectF(rect()), 8, 8);
        p.setPen(text_);
        p.setFont(AppTypography::caption({.fontSize = 11, .fontWeight = 700}).font());
        p.drawText(rect(), Qt::AlignCenter, label_);
    }

private:
    QColor fill_, text_;
    QString label_;
};

QWidget* typeScaleColumn() {
    auto* box = new QWidget;
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    // A plain colour value taken once; the samples that receive it keep this colour, while the
    // others use what their style brings.
    const QColor ink = activeTheme().scheme.onSurface;
    col->addWidget(new StyledLabel("QuorVantis", AppTypography::appName()));
    col->addWidget(new StyledLabel("Baloo 2 heading 20 bold", AppTypography::heading(20)));
    col->addWidget(
        new StyledLabel("displayHeading: John 3:16", AppTypography::displayHeading(ink)));
    col->addWidget(new StyledLabel("verseReference: Romans 8:28", AppTypography::verseReference()));
    col->addWidget(
        new StyledLabel("Nunito body 16: In the beginning was the Word", AppTypography::body()));
    col->addWidget(new StyledLabel("label 14 medium", AppTypography::label()));
    col->addWidget(new StyledLabel("caption 12 regular", AppTypography::caption()));
    col->addWidget(
        new StyledLabel("verseText 14: For God so loved the world", AppTypography::verseText()));
    col->addWidget(new StyledLabel("transcript 16: turn with me to John chapter three",
                                   AppTypography::transcript(ink)));
    col->addWidget(new StyledLabel("formInput 13", AppTypography::formInput()));
    col->addWidget(new StyledLabel(
        "buttonLabel 12 BOLD", AppTypography::buttonLabel(QColor::fromRgba(AppColors::sky500))));
    col->addWidget(new StyledLabel("displayVerse 22", AppTypography::displayVerse(ink)));
    // The tooltip style is copied and the copy loses its colour, so the sample shows the tooltip's
    // font without its ink and the theme itself stays unchanged.
    TextStyle inter = activeTheme().tooltip.textStyle;
    inter.color.reset();
    col->addWidget(new StyledLabel("Inter 13 medium: tooltip text", inter));
    auto* badgeRow = new QHBoxLayout;
    badgeRow->addWidget(new StyledLabel("badge:", AppTypography::caption()));
    badgeRow->addWidget(new Pill(QStringLiteral("12"), QColor::fromRgba(AppColors::red500)));
    // The stretch takes the spare width and keeps the pill next to its word.
    badgeRow->addStretch(1);
    col->addLayout(badgeRow);
    return box;
}

// Fills a grid five columns wide: rows 0 and 1 hold the ten palette colours, row 2 the confidence
// chips, row 3 two colours worked out by AppColors. The later rows are fixed numbers, so an
// eleventh palette entry would land on the first chip at row 2, column 0, unless they move down.
QWidget* swatches(bool dark) {
    auto* box = new QWidget;
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(6);
    struct Named {
        const char* name;
        QRgb value;
    } palette[] = {
        {"sky500", AppColors::sky500},         {"sky300", AppColors::sky300},
        {"slate900", AppColors::slate900},     {"slate700", AppColors::slate700},
        {"slate400", AppColors::slate400},     {"slate200", AppColors::slate200},
        {"emerald500", AppColors::emerald500}, {"red500", AppColors::red500},
        {"amber500", AppColors::amber500},     {"amber300", AppColors::amber300},
    };
    int i = 0;
    for (const Named& n : palette) {
        // fromRgba keeps the alpha byte, which QColor's own QRgb constructor ignores.
        const QColor fill = QColor::fromRgba(n.value);
        // Lightness is the mean of the largest and smallest channel. A grey of 200 gives 200 / 255
        // = 0.78 and gets black text; a grey of 100 gives 0.39 and gets white.
        const QColor text = fill.lightnessF() > 0.6 ? QColor(Qt::black) : QColor(Qt::white);
        // The index gives the cell: red500 is entry 7, so it goes to row 7 / 5 = 1 and column 7 %
        // 5 = 2.
        grid->addWidget(new Swatch(fill, text, QString::fromLatin1(n.name)), i / 5, i % 5);
        ++i;
    }
    // The confidence pair: marker colour and its readable text colour.
    const double levels[] = {0.0, 0.3, 0.45, 0.6, 1.0};
    // The bound must match the number of levels; five chips fill the row exactly.
    for (int k = 0; k < 5; ++k) {
        grid->addWidget(new ConfidenceChip(levels[k], dark), 2, k);
    }
    grid->addWidget(new Swatch(AppColors::subheaderBg(dark), activeTheme().scheme.onSurface,
                               QStringLiteral("subheader")),
                    3, 0);
    grid->addWidget(new Swatch(AppColors::dimmed(QColor::fromRgba(AppColors::sky500)),
                               activeTheme().scheme.onSurface, QStringLiteral("dimmed")),
                    3, 1);
    return box;
}

// No clicked signal is connected, so pressing a button shows its states and nothing else.
QWidget* buttonsRow() {
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    const std::pair<const char*, ButtonKind> kinds[] = {{"Filled", ButtonKind::filled},
                                                        {"Outlined", ButtonKind::outlined},
                                                        {"Text", ButtonKind::text}};
    for (auto [label, kind] : kinds) {
        auto* b = new QPushButton(QString::fromLatin1(label));
        styleButton(b, kind);
        row->addWidget(b);
    }
    return box;
}

QWidget* glyphsRow(bool dark) {
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    const QColor ink = activeTheme().scheme.onSurface;
    row->addWidget(new BouncingDotsLoader);
    // An empty lambda still makes the std::function non-empty, so this button is enabled and
    // flashes. The next one gets no onTap and shows the disabled look.
    row->addWidget(new FlashIconAction({.iconAsset = icon("mingcute--copy-2-fill"),
                                        .tooltip = "Copy",
                                        .onTap = [] {},
                                        .color = ink}));
    row->addWidget(new FlashIconAction({.iconAsset = icon("mingcute--broom-line"),
                                        .tooltip = "Clear (nothing to clear)",
                                        .color = ink}));
    auto* sendIcon = new QWidget;
    auto* sendRow = new QHBoxLayout(sendIcon);
    // These margins belong to the child, so the halo, which covers the wrapper's whole area,
    // reaches 12 px past the content at the sides and 6 px above and below.
    sendRow->setContentsMargins(12, 6, 12, 6);
    sendRow->addWidget(new AppIcon(icon("mingcute--play-circle-fill"), 18,
                                   QColor::fromRgba(AppColors::emerald500)));
    sendRow->addWidget(
        new StyledLabel("Send Preview to Live", AppTypography::label({.fontSize = 12})));
    row->addWidget(new FlashOnTapIcon({.child = sendIcon, .onTap = [] {}}));
    // Both boards measure whole multiples of their constructor's number: 48 x 36 is 4 by 3 times
    // 12, and 24 x 24 is 6 by 6 times 4.
    auto* board12 = new CheckerboardBackground(12);
    board12->setFixedSize(48, 36);
    row->addWidget(board12);
    auto* board4 = new CheckerboardBackground(4);
    board4->setFixedSize(24, 24);
    row->addWidget(board4);
    for (auto slot : {VerticalAlignSlot::top, VerticalAlignSlot::middle, VerticalAlignSlot::bottom,
                      VerticalAlignSlot::fill})
        row->addWidget(new VerticalAlignIcon(slot, ink, 18));
    row->addStretch(1);
    (void)dark;
    return box;
}

QWidget* iconGrid() {
    auto* box = new QWidget;
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(6);
    const QStringList assets = allIconAssets();
    const QColor tints[] = {activeTheme().scheme.onSurface, QColor::fromRgba(AppColors::sky500),
                            QColor::fromRgba(AppColors::emerald500),
                            QColor::fromRgba(AppColors::amber500)};
    for (int i = 0; i < assets.size(); ++i) {
        // Tints repeat every 4 icons and rows every 17, so each row starts one tint later than the
        // row above: icon 17 opens row 1 with tint 17 % 4 = 1, sky500.
        auto* ic = new AppIcon(assets[i], 22, tints[i % 4]);
        grid->addWidget(ic, i / 17, i % 17);
    }
    return box;
}

QWidget* canvasPreview() {
    auto* canvas = new VirtualCanvas;
    canvas->setFixedSize(384, 216);
    // The callback draws in design units, not widget pixels. At 384 / 1920 = 0.2, a font size of
    // 96 comes out at about 19 px and the 4 unit pen at less than 1 px.
    canvas->setPainter([](QPainter& p, const QRectF& box) {
        p.fillRect(QRectF(0, 0, VirtualCanvas::kDesignWidth, VirtualCanvas::kDesignHeight),
                   QColor(10, 10, 20));
        p.setPen(QPen(QColor::fromRgba(AppColors::sky300), 4, Qt::DashLine));
        // The dashed outline makes the area that the canvas passes in visible; both texts below
        // are placed relative to it.
        p.drawRect(box);
        p.setPen(Qt::white);
        // Only the font is taken from the style, and the pen decides the colour. That is why the
        // reference below is sky300 although white is passed to displayHeading.
        p.setFont(AppTypography::displayVerse(Qt::white).withSize(96).font());
        p.drawText(box, Qt::AlignCenter | Qt::TextWordWrap,
                   QStringLiteral("For God so loved the world"));
        p.setPen(QColor::fromRgba(AppColors::sky300));
        p.setFont(AppTypography::displayHeading(Qt::white).withSize(64).font());
        // Lifts the bottom edge by 40 units, 8 px on screen, so the reference does not sit on the
        // dashed line.
        p.drawText(box.adjusted(0, 0, 0, -40), Qt::AlignHCenter | Qt::AlignBottom,
                   QStringLiteral("John 3:16"));
    });
    return canvas;
}

QWidget* panelCards() {
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* badge = new Pill(QStringLiteral("3"), QColor::fromRgba(AppColors::sky500));
    auto* trailing = new FlashIconAction({.iconAsset = icon("mingcute--delete-3-fill"),
                                          .tooltip = "Clear detections",
                                          .onTap = [] {},
                                          .color = mutedText()});
    // At 300 px the long title has to share the bar with a badge and an action, which shows how it
    // is cut.
    auto* framed =
        new PanelCard({.title = "Detections with a rather long title that is cut",
                       .titleBadge = badge,
                       .trailing = trailing,
                       .subheader = new StyledLabel("Scripture mode", AppTypography::caption()),
                       .child = placeholderText("Listening for references..."),
                       .headerHeight = 44});
    framed->setFixedSize(300, 190);
    row->addWidget(framed);
    // Gets neither title, badge nor action, so the embedded form can be compared with the framed
    // card at the same height.
    auto* embedded = new PanelCard(
        {.subheader = new StyledLabel("Embedded: band, no title bar", AppTypography::caption()),
         .child = placeholderText("No songs yet"),
         .embedded = true});
    embedded->setFixedSize(240, 190);
    row->addWidget(embedded);
    row->addStretch(1);
    return box;
}

// The inks the panels write their states in ("Reconnecting…", a note's
// "Saved", "Save failed", "Not saved yet"), on the band they stand on: the
// least contrasting fill they meet.
QWidget* statusTexts() {
    auto* band = new QWidget;
    band->setObjectName(QStringLiteral("galleryStatusTexts"));
    band->setAttribute(Qt::WA_StyledBackground);
    // The sheet is passed as a function that asks ThemeHost for the dark flag when it runs, not as
    // a string fixed here. Having no selector, the rule also applies to the labels inside the
    // band.
    setLookStyleSheet(band, [] {
        return QStringLiteral("background:%1;")
            .arg(AppColors::subheaderBg(ThemeHost::instance().isDark()).name());
    });
    auto* row = new QHBoxLayout(band);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(14);
    // The muted ink is fitted to the band's colour, the ground it is shown on. Ink::of receives
    // the function subheaderBg itself, not a colour already chosen for one theme.
    const Ink muted = readableOn(mutedText(), Ink::of(AppColors::subheaderBg));
    const std::pair<const char*, Ink> states[] = {
        {"Reconnecting\u2026", accentText(AppColors::amber500)},
        {"Saved", accentText(AppColors::emerald500)},
        {"Save failed", accentText(AppColors::red500)},
        {"Not saved yet", muted},
    };
    // fromUtf8 is needed for the ellipsis: it takes three bytes in UTF-8, and fromLatin1 would
    // turn them into three separate characters.
    for (const auto& [text, ink] : states)
        row->addWidget(new StyledLabel(QString::fromUtf8(text),
                                       AppTypography::caption({.color = ink, .fontWeight = 600})));
    row->addStretch(1);
    return band;
}

// Works on its own copy and replaces whatever duration the spec had, such as the 1 ms of the
// microphone warning. The result, 86,400,000 ms, is well within a 32-bit int.
ToastSpec galleryToast(ToastSpec spec) {
    // Stays for the whole session of the gallery.
    spec.durationMs = 24 * 3600 * 1000;
    return spec;
}

} // namespace

ComponentGallery::ComponentGallery(QWidget* parent) : QWidget(parent) {
    // Read once: the chips keep this value, and the caption and derived swatches are made from it,
    // so they show the theme that was active at construction.
    const bool dark = activeThemeIsDark();
    // A page of its own: the theme's background, whatever the application's
    // palette is.
    QPalette page = palette();
    page.setColor(QPalette::Window, activeTheme().pageBackground);
    page.setColor(QPalette::WindowText, activeTheme().scheme.onSurface);
    setPalette(page);
    // A child widget does not paint its palette background by default; without this, a page placed
    // inside another widget would let the parent show through.
    setAutoFillBackground(true);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(24, 20, 24, 20);
    outer->setSpacing(28);

    auto* left = new QVBoxLayout;
    left->setSpacing(8);
    left->addWidget(caption(dark ? "Dark theme" : "Light theme"));
    left->addWidget(typeScaleColumn());
    left->addWidget(caption("Palette and confidence"));
    left->addWidget(swatches(dark));
    left->addWidget(caption("Buttons"));
    left->addWidget(buttonsRow());
    left->addStretch(1);
    // The column's widgets get their parent here: adding the layout to one that is installed on
    // the page makes them the page's children.
    outer->addLayout(left, 0);

    auto* middle = new QVBoxLayout;
    middle->setSpacing(10);
    middle->addWidget(caption("Fields"));
    // Owned by the page, as the input only receives a pointer to it. The typed "Gen" and the ghost
    // "esis" together read "Genesis".
    auto* ghost = new GhostTextEditingController(this);
    ghost->setText(QStringLiteral("Gen"));
    ghost->setGhostText(QStringLiteral("esis"));
    auto* input = new QuorvantisInput({.hintText = "Search passages",
                                       .controller = ghost,
                                       .prefixIconAsset = icon("mingcute--search-line"),
                                       .width = 320});
    middle->addWidget(input);
    middle->addWidget(new QuorvantisInput({.hintText = "Hint text", .width = 320}));
    std::vector<DropdownItem> items;
    const char* versions[] = {"KJV", "NKJV", "ESV", "NIV", "NLT", "NASB",
                              "AMP", "CSB",  "MSG", "NET", "RSV", "WEB"};
    // The bound must equal the number of names. Each item's value is its index, so the initial
    // value 9 below selects "NET".
    for (int i = 0; i < 12; ++i)
        items.push_back({QVariant(i), QString::fromLatin1(versions[i])});
    dropdown_ = new QuorvantisDropdown(items, QVariant(9), [](const QVariant&) {});
    dropdown_->setFixedWidth(320);
    middle->addWidget(dropdown_);
    auto* tipTarget =
        new AppIcon(icon("mingcute--information-line"), 20, activeTheme().scheme.onSurface);
    auto* tipRow = new QHBoxLayout;
    // The fields are 320 px wide, so the icon starts at least 20 px to the right of them, beside
    // the open list and not under it.
    tipRow->addSpacing(340);
    tipRow->addWidget(tipTarget);
    tipRow->addStretch(1);
    tooltip_ = QuorvantisTooltip::attach(
        tipTarget, QStringLiteral("Tooltips wrap at 320 pixels, so a long explanation such as "
                                  "this one breaks onto several lines."));
    middle->addSpacing(300); // room for the open list
    middle->addLayout(tipRow);
    middle->addSpacing(90);
    middle->addWidget(caption("Panel cards"));
    middle->addWidget(panelCards());
    middle->addWidget(caption("Status texts on a panel's band"));
    middle->addWidget(statusTexts());
    middle->addStretch(1);
    outer->addLayout(middle, 0);

    auto* right = new QVBoxLayout;
    right->setSpacing(10);
    right->addWidget(caption("Toasts"));
    toastArea_ = new QWidget;
    // Sized for the four stages filled in below: 142 + 106 + 106 + 142 = 496 of the 500 px.
    // Another toast needs a taller area.
    toastArea_->setFixedSize(400, 500);
    right->addWidget(toastArea_);
    right->addWidget(caption("Feedback and glyphs"));
    right->addWidget(glyphsRow(dark));
    right->addWidget(caption("Icons (67)"));
    right->addWidget(iconGrid());
    right->addWidget(caption("Design canvas 1920 x 1080 at 0.2"));
    right->addWidget(canvasPreview());
    right->addStretch(1);
    // The only column with a stretch factor, so it takes the extra width when the page is wider
    // than its content.
    outer->addLayout(right, 1);

    // Each toast on its own stage, so all four kinds show at once.
    const ToastSpec specs[] = {
        AppNotification::successSpec("Verse copied to the clipboard.",
                                     {.actionLabel = "Undo", .onAction = [] {}}),
        AppNotification::errorSpec("The transcript could not be saved.", {}),
        AppNotification::infoSpec("Follow mode is on for this device.", {}),
        AppNotification::warningSpec("No sound from the microphone for 10 seconds.",
                                     {.title = "Microphone is quiet",
                                      .durationMs = 1,
                                      .actionLabel = "Choose microphone",
                                      .onAction = [] {},
                                      .secondaryActionLabel = "Dismiss",
                                      .onSecondaryAction = [] {}}),
    };
    auto* stages = new QVBoxLayout(toastArea_);
    stages->setContentsMargins(0, 0, 0, 0);
    stages->setSpacing(0);
    for (const ToastSpec& spec : specs) {
        auto* stage = new QWidget;
        // A toast with at least one action gets 36 px more height, 142 instead of 106, as room for
        // its buttons.
        const bool tall = spec.action || spec.secondaryAction;
        stage->setFixedSize(400, tall ? 142 : 106);
        stages->addWidget(stage);
        // No pointer is kept here; the card is tied to the stage it is given.
        new ToastCard(galleryToast(spec), stage);
    }
    stages->addStretch(1);
}

void ComponentGallery::openPopups() {
    // toggle() would close a list that is already open, so the check lets this method be called
    // again without hiding it.
    if (!dropdown_->isPopoverShowing())
        dropdown_->toggle();
    tooltip_->showNow();
}

} // namespace qv::ui

#include "moc_component_gallery.cpp"
