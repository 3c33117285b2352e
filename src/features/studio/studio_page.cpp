/*
 * Shows the studio as a transcripts pane and a generation pane, side by side with a draggable grip
 * or stacked when narrow. Both panes listen to studioControllerProvider: a tapped row or tab
 * changes the state through the notifier, and redraw() then builds widgets from the new state.
 * Replaced widgets go by deleteLater(), because a click inside them may have caused the change.
 * Exports work on the state at the press and report on a layer above the generation pane's body.
 * The page itself positions the panes in place(), from the stored split or the one being dragged.
 */
#include "features/studio/studio_page.h"

#include "base/async/spawn.h"
#include "core/services/clipboard/clipboard.h"
#include "core/services/reveal_in_folder/reveal_in_folder.h"
#include "core/ui/app_colors.h"
#include "core/ui/app_icon.h"
#include "core/ui/app_notification.h"
#include "core/ui/column_split_grip.h"
#include "core/ui/ink.h"
#include "core/ui/paint_util.h"
#include "core/ui/panel_card.h"
#include "core/ui/theme_host.h"
#include "features/studio/page/studio_tabs.h"
#include "features/studio/page/studio_texts.h"
#include "features/studio/page/studio_widgets.h"
#include "features/studio/state/studio_controller.h"
#include "features/studio/state/studio_layout.h"

#include <QChildEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRegion>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace qv::studio {

const state::Provider<ExportFolders> studioExportFoldersProvider("studioExportFoldersProvider",
                                                                 [](state::Ref&) {
                                                                     return ExportFolders::system();
                                                                 });

const state::Provider<std::function<void(QString)>> studioRevealerProvider(
    "studioRevealerProvider", [](state::Ref&) -> std::function<void(QString)> {
        // The returned function is a plain callback with nothing to await the work, so spawn()
        // takes it over. The path is passed by value and moved on, so the caller's string need not
        // outlive the call.
        return [](QString path) { qv::spawn(revealInFolder(std::move(path))); };
    });

namespace {

constexpr int kInset = 8;
// Widths in pixels, measured inside the page's insets, so the page itself must be 880 + 2 * 8 =
// 896 wide to go side by side. At that width both minimums fit: 260 + 480 = 740 leaves 140 for the
// grip and for dragging.
constexpr int kWideFrom = 880;
constexpr int kPaneMin = 260;
constexpr int kGenerationMin = 480;

QIcon tintedIcon(const char* asset, const ui::Ink& color) {
    return ui::inkIcon(QString::fromLatin1(asset), color);
}

QToolButton* headerButton(const char* icon, const ui::Ink& color) {
    auto* b = new QToolButton;
    b->setAutoRaise(true);
    b->setIconSize({16, 16});
    b->setIcon(tintedIcon(icon, color));
    b->setStyleSheet(QStringLiteral("QToolButton{padding:6px;border:none;}"));
    return b;
}

// The colour is part of the icon, so enabling or disabling a button also needs a new icon;
// setEnabled() alone would leave the old tint.
void setButtonEnabled(QToolButton* b, bool enabled, const char* icon, const ui::Ink& color) {
    b->setEnabled(enabled);
    b->setIcon(tintedIcon(icon, enabled ? color : color.at(35)));
}

const char* const kDeleteIcon = "assets/images/icons/mingcute--delete-3-fill.svg";

// One transcript in the list. Its selected look is fixed at construction: a tap changes nothing
// here but goes through onTap_ to the controller, and the pane then builds a new row. The labels
// are child widgets, while the background and the check box are painted by the row itself.
class TranscriptRow : public QWidget {
public:
    TranscriptRow(const StudioTranscript& t, bool selected, std::function<void()> onTap)
        : selected_(selected), onTap_(std::move(onTap)) {
        setObjectName(QStringLiteral("transcriptRow"));
        setCursor(Qt::PointingHandCursor);
        // Makes Qt repaint the row when the pointer enters or leaves; paintEvent() relies on that
        // for the hover fill, as it only asks underMouse() while painting.
        setAttribute(Qt::WA_Hover);
        const StudioPalette pal;
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 8, 12, 8);
        row->setSpacing(10);
        // An empty widget that only reserves 20 x 20 pixels in the layout; paintEvent() draws the
        // check box at its geometry.
        auto* box = new QWidget;
        box->setFixedSize(20, 20);
        row->addWidget(box, 0, Qt::AlignVCenter);
        box_ = box;
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        title_ =
            studioText(texts::transcriptRowTitle(t), selected ? pal.accent() : pal.text(), 14, 600);
        title_->setObjectName(QStringLiteral("title"));
        title_->setWordWrap(false);
        texts->addWidget(title_);
        const QString sub = texts::transcriptRowSubtitle(t);
        if (!sub.isEmpty()) {
            // On the selected row's tint the muted grey is moved until it reads.
            const ui::Ink tint = ui::Ink::of([&](bool dark) {
                // The 12 goes with the 0.12 alpha that paintEvent() fills a selected row with.
                // Change both together, or the subtitle's colour is chosen against a background
                // that is not the one shown.
                return ui::blendOver(ui::colorAt(pal.accent().in(dark), 12),
                                     pal.cardBg().in(dark));
            });
            auto* subtitle =
                studioText(sub, selected ? ui::readableOn(pal.muted(), tint) : pal.muted(), 12);
            subtitle->setObjectName(QStringLiteral("subtitle"));
            subtitle->setWordWrap(false);
            texts->addWidget(subtitle);
        }
        row->addLayout(texts, 1);
        // The full title is kept apart because paintEvent() puts a shortened text into the label.
        // Shortening that text again could never bring back the lost letters when the row grows
        // wider.
        titleText_ = title_->text();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const StudioPalette pal;
        if (selected_) {
            QColor tint = pal.accent().now();
            tint.setAlphaF(0.12);
            p.setBrush(tint);
            p.setPen(QPen(pal.accent().now(), 1));
            // A pen of width 1 lies half on each side of its path, so a path at 4.5 covers exactly
            // the pixel from 4 to 5. The hover fill below has no pen and therefore uses whole
            // numbers.
            p.drawRoundedRect(QRectF(rect()).adjusted(4.5, 2.5, -4.5, -2.5), 8, 8);
        } else if (underMouse()) {
            QColor hover = pal.border().now();
            hover.setAlphaF(0.4);
            p.setPen(Qt::NoPen);
            p.setBrush(hover);
            p.drawRoundedRect(QRectF(rect()).adjusted(4, 2, -4, -2), 8, 8);
        }
        // box_ is a direct child of the row, so its geometry is already in the painter's
        // coordinates. The 20 pixel square shrinks to 19 here, and the check mark, inset by 3 on
        // each side, gets 13.
        const QRectF box = QRectF(box_->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (selected_) {
            p.setPen(Qt::NoPen);
            p.setBrush(pal.accent().now());
            p.drawRoundedRect(box, 5, 5);
            ui::paintIcon(p, box.adjusted(3, 3, -3, -3),
                          QStringLiteral("assets/images/icons/mingcute--check-line.svg"),
                          QColor(Qt::white));
        } else {
            p.setPen(QPen(pal.muted().now(), 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(box, 5, 5);
        }
        // The title is cut with an ellipsis to the room it has.
        ui::setElidedText(title_, titleText_, title_->width());
    }
    void mouseReleaseEvent(QMouseEvent*) override {
        if (onTap_)
            onTap_();
    }

private:
    bool selected_;
    std::function<void()> onTap_;
    QWidget* box_;
    QLabel* title_;
    QString titleText_;
};

// The two equal stretches share the spare height, and the layout makes w a child of the returned
// box, so deleting the box deletes w as well.
QWidget* centred(QWidget* w) {
    auto* box = new QWidget;
    auto* col = new QVBoxLayout(box);
    col->addStretch();
    col->addWidget(w, 0, Qt::AlignHCenter);
    col->addStretch();
    return box;
}

// The label doubles as the object name, by which GenerationPane::exportButton() finds the button;
// a new label text therefore needs the same change in those lookups. A disabled button gets its
// icon and text colour at 35 instead of 100.
QPushButton* exportBarButton(const QString& label, const char* icon, bool filled, bool enabled,
                             std::function<void()> action) {
    const StudioPalette pal;
    auto* b = new QPushButton(label);
    b->setObjectName(label);
    b->setToolTip(label);
    b->setFixedHeight(34);
    b->setIconSize({17, 17});
    const ui::Ink iconColor = (filled ? pal.text() : pal.muted()).at(enabled ? 100 : 35);
    const ui::Ink textColor = pal.text().at(enabled ? 100 : 35);
    b->setIcon(tintedIcon(icon, iconColor));
    b->setEnabled(enabled);
    ui::setLookStyleSheet(b, [textColor, filled] {
        const QString border = StudioPalette::border().now().name();
        // The markers are filled by number in a single call, so %4, the font rules, may stand
        // first, and a percent sign inside one of the values is not taken for another marker.
        return QStringLiteral("QPushButton{%4border:1px solid %1;"
                              "border-radius:8px;padding:0 12px;color:%2;background:%3;}")
            .arg(border, textColor.css(), filled ? border : QStringLiteral("transparent"),
                 studioFontCss(ui::AppTypography::buttonLabel(textColor, 13)));
    });
    if (action)
        QObject::connect(b, &QPushButton::clicked, b, [action] { action(); });
    return b;
}

// Holds the pane's export messages over its body, below the export bar: a
// message over the bar for its ten seconds would take the next click. Only the
// messages themselves take clicks; the rest of the body stays reachable.
class ExportToastLayer : public QWidget {
public:
    // The layer is a child of the pane but in no layout, so follow() alone gives it its geometry.
    // It watches the pane and the header because a change in either moves the area below the bar,
    // and it starts hidden as there is no message yet.
    ExportToastLayer(QWidget* pane, QWidget* header) : QWidget(pane), header_(header) {
        hide();
        pane->installEventFilter(this);
        header->installEventFilter(this);
    }

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::ChildAdded) {
            // The message is watched from here on, so that its later moves, resizes, showing and
            // hiding reach eventFilter() and the mask keeps up with it.
            if (auto* w = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
                w->installEventFilter(this);
            // Qt sends ChildAdded while the child is still being constructed, before it has its
            // final size. Queuing follow() lets the construction end first, and with this as the
            // context the call is dropped if the layer is destroyed before then.
            QMetaObject::invokeMethod(
                this, [this] { follow(); }, Qt::QueuedConnection);
        } else if (event->type() == QEvent::ChildRemoved) {
            QMetaObject::invokeMethod(
                this, [this] { follow(); }, Qt::QueuedConnection);
        }
        return QWidget::event(event);
    }
    // Only observes: the base class result is returned, so the watched widgets still get their
    // events.
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Move:
        case QEvent::Show:
        case QEvent::Hide:
            follow();
            break;
        default:
            break;
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    void follow() {
        QWidget* pane = parentWidget();
        // The header's bottom edge in the pane's coordinates; mapTo() needs the pane to be an
        // ancestor of the header. With an edge at 56 and a pane 600 high, the layer gets 544, and
        // a pane shorter than the edge gives 0, not a negative height.
        const int top = header_->mapTo(pane, QPoint(0, header_->height())).y();
        setGeometry(0, top, pane->width(), std::max(0, pane->height() - top));
        QRegion messages;
        // isHidden() asks for the child's own flag. isVisible() would be false for every child
        // while the layer is hidden, so the first message could never bring the layer up.
        for (auto* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!child->isHidden())
                messages += child->geometry();
        // Qt takes an empty mask as no mask at all, which would let the layer cover the whole body
        // and take its clicks; hiding it avoids that.
        if (messages.isEmpty()) {
            hide();
            return;
        }
        // The children's geometries are in the layer's coordinates, which is what setMask()
        // expects. raise() then keeps the layer above the card, its sibling in the pane.
        setMask(messages);
        show();
        raise();
    }

    QWidget* header_;
};

} // namespace

std::optional<double> transcriptsPaneWidth(double width, double split) {
    if (width < kWideFrom)
        return std::nullopt;
    const double usable = width - ui::ColumnSplitGrip::kWidth;
    // std::clamp needs a lower limit no greater than the upper one. The inner max ensures that
    // even if fewer than 740 pixels were usable, when the transcripts minimum would win.
    return std::clamp(split * usable, double(kPaneMin),
                      std::max(double(kPaneMin), usable - kGenerationMin));
}

// --- Transcripts pane ---

TranscriptsPane::TranscriptsPane(state::Container& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("transcriptsPane"));
    const StudioPalette pal;
    auto* actions = new QWidget;
    auto* row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Created without text; redraw() sets the count and hides the badge while nothing is selected.
    badge_ = studioText(QString(), pal.accent(), 12, 600);
    badge_->setObjectName(QStringLiteral("selectedBadge"));
    badge_->setWordWrap(false);
    badge_->setStyleSheet(
        QStringLiteral("border-radius:9px;padding:2px 8px;background:rgba(14,165,233,40);"));
    badge_->setFixedHeight(20);
    row->addWidget(badge_, 0, Qt::AlignVCenter);
    row->addSpacing(6);
    copy_ = headerButton(ui::kCopyIcon, pal.muted());
    copy_->setObjectName(QStringLiteral("copySelected"));
    delete_ = headerButton(kDeleteIcon, StudioPalette::error());
    delete_->setObjectName(QStringLiteral("deleteSelected"));
    row->addWidget(copy_);
    row->addWidget(delete_);
    connect(copy_, &QToolButton::clicked, this, &TranscriptsPane::copySelection);
    connect(delete_, &QToolButton::clicked, this,
            [this] { ui::AppNotification::info(this, QStringLiteral("Delete is coming soon.")); });
    auto* content = new QWidget;
    bodyLayout_ = new QVBoxLayout(content);
    bodyLayout_->setContentsMargins(0, 0, 0, 0);
    auto* card = new ui::PanelCard({.title = QStringLiteral("Transcripts"),
                                    .trailing = actions,
                                    .child = content,
                                    .headerHeight = 44},
                                   this);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(card);
    // Either listener ends in the same redraw(), which reads both providers afresh, so it does not
    // matter which of them changed.
    container_.listenWhile(this, studioControllerProvider,
                           [this](const StudioState&) { redraw(); });
    container_.listenWhile(
        this, studioTranscriptsProvider,
        [this](const state::AsyncValue<QList<StudioTranscript>>&) { redraw(); }, true);
}

// Brings badge, buttons and list in line with the current state. The list is rebuilt as a whole
// for each change, so nothing stored in a row survives a tap.
void TranscriptsPane::redraw() {
    const StudioState& state = container_.read(studioControllerProvider);
    const auto list = container_.read(studioTranscriptsProvider);
    const qsizetype n = state.selectedSessionIds.size();
    const StudioPalette pal;
    badge_->setVisible(n > 0);
    badge_->setText(QString::number(n) + QStringLiteral(" selected"));
    setButtonEnabled(copy_, n > 0, ui::kCopyIcon, pal.muted());
    setButtonEnabled(delete_, n > 0, kDeleteIcon, StudioPalette::error());
    copy_->setToolTip(n > 0 ? QStringLiteral("Copy selected to clipboard")
                            : QStringLiteral("Copy (select rows first)"));
    delete_->setToolTip(n > 0 ? QStringLiteral("Delete selected (coming soon)")
                              : QStringLiteral("Delete (select rows first)"));
    QWidget* next = body(list, state);
    if (body_) {
        // This may run inside the mouse handler of a row in the old body. deleteLater() waits
        // until control is back in the event loop, and hide() takes the old rows off the screen
        // meanwhile.
        body_->hide();
        body_->deleteLater();
    }
    body_ = next;
    bodyLayout_->addWidget(next);
}

// Picks one of four bodies, and the order of the tests matters: first load, failure, empty list,
// rows. The caller puts the returned widget into the layout, which then owns it.
QWidget* TranscriptsPane::body(const state::AsyncValue<QList<StudioTranscript>>& list,
                               const StudioState& state) {
    const StudioPalette pal;
    // Only a load without an earlier value shows the spinner; during a reload the known rows stay
    // in place.
    if (list.isLoading() && !list.hasValue()) {
        auto* spinner = new QProgressBar;
        spinner->setObjectName(QStringLiteral("loading"));
        // Equal limits of 0 turn the bar into a busy indicator without a percentage.
        spinner->setRange(0, 0);
        spinner->setFixedSize(60, 4);
        spinner->setTextVisible(false);
        return centred(spinner);
    }
    // Tested before the value, so a failed reload shows the message and the Retry button even if
    // older rows are still held.
    if (list.hasError()) {
        auto* box = new QWidget;
        box->setObjectName(QStringLiteral("loadFailed"));
        auto* col = new QVBoxLayout(box);
        auto* text = studioText(QStringLiteral("Couldn't load transcripts"),
                                ui::accentText(StudioPalette::error().rgb()), 14, 600);
        text->setAlignment(Qt::AlignCenter);
        col->addWidget(text);
        auto* retry = studioOutlinedButton(QStringLiteral("Retry"));
        retry->setObjectName(QStringLiteral("retry"));
        // Invalidating makes the provider load again; its listener then calls redraw(), so nothing
        // more is done here.
        connect(retry, &QPushButton::clicked, this,
                [this] { container_.invalidate(studioTranscriptsProvider); });
        col->addWidget(retry, 0, Qt::AlignHCenter);
        return centred(box);
    }
    const QList<StudioTranscript> transcripts =
        list.hasValue() ? list.value() : QList<StudioTranscript>{};
    if (transcripts.isEmpty()) {
        auto* text = studioText(
            QStringLiteral("No transcripts yet.\nFinish a Presenter session to see it here."),
            pal.muted(), 14);
        text->setObjectName(QStringLiteral("emptyList"));
        text->setAlignment(Qt::AlignCenter);
        return centred(text);
    }
    auto* rows = new QWidget;
    auto* col = new QVBoxLayout(rows);
    col->setContentsMargins(0, 4, 0, 4);
    col->setSpacing(0);
    for (qsizetype i = 0; i < transcripts.size(); ++i) {
        // A copy for the tap callback, which runs long after transcripts, a local list, is gone.
        const QString id = transcripts[i].id;
        // A divider goes before each row except the first, so three rows get two dividers.
        if (i > 0) {
            auto* divider = new QFrame;
            divider->setFixedHeight(1);
            ui::setLookStyleSheet(divider, [] {
                return QStringLiteral("background:%1;margin:0 12px;")
                    .arg(StudioPalette::border().now().name());
            });
            auto* holder = new QWidget;
            auto* h = new QHBoxLayout(holder);
            h->setContentsMargins(12, 0, 12, 0);
            h->addWidget(divider);
            col->addWidget(holder);
        }
        col->addWidget(
            new TranscriptRow(transcripts[i], state.selectedSessionIds.contains(id), [this, id] {
                // Read before the toggle, because afterwards the selection holds the new id. The
                // hint thus appears when the first transcript is picked, not for the second or
                // when one is removed.
                const bool wasEmpty =
                    container_.read(studioControllerProvider).selectedSessionIds.isEmpty();
                // toggleSession() runs listeners that could destroy the pane, so it is checked
                // before the message uses it as its parent.
                QPointer<TranscriptsPane> self(this);
                container_.notifier(studioControllerProvider).toggleSession(id);
                if (self && wasEmpty)
                    ui::AppNotification::info(self, QStringLiteral("Pick the panel on the right."),
                                              {.durationMs = 2000});
            }));
    }
    // Takes up the spare height, so a short list stays at the top instead of spreading its rows.
    col->addStretch();
    return scrolling(rows);
}

void TranscriptsPane::copySelection() {
    const auto list = container_.read(studioTranscriptsProvider);
    // A failed load counts as no transcripts even when an older value is held, in step with
    // body(), which shows no rows then.
    const QList<StudioTranscript> transcripts =
        list.hasValue() && !list.hasError() ? list.value() : QList<StudioTranscript>{};
    const QStringList lines = texts::transcriptCopyLines(
        transcripts, container_.read(studioControllerProvider).selectedSessionIds);
    container_.read(clipboardProvider)->setText(lines.join(QLatin1Char('\n')));
    ui::AppNotification::success(
        this, QStringLiteral("Copied %1 transcript(s) to clipboard").arg(lines.size()));
}

// --- Generation pane ---

GenerationPane::GenerationPane(state::Container& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    // Sets up two lasting hosts, one for the header and one for the body, and leaves them empty;
    // redraw() fills them and later swaps what they hold.
    setObjectName(QStringLiteral("generationPane"));
    auto* header = new QWidget;
    headerHost_ = new QVBoxLayout(header);
    headerHost_->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    bodyHost_ = new QVBoxLayout(content);
    bodyHost_->setContentsMargins(12, 12, 12, 12);
    auto* card = new ui::PanelCard({.header = header, .child = content, .headerHeight = 56}, this);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(card);
    // The layer gets the lasting host and not header_, which redraw() replaces and deletes; a
    // pointer to that would soon dangle. Being created after the card, the layer also starts above
    // it.
    toastLayer_ = new ExportToastLayer(this, header);
    container_.listenWhile(
        this, studioControllerProvider, [this](const StudioState& s) { redraw(s); }, true);
}

// Null before the first redraw() and for an unknown label. The button belongs to the current
// header, so the pointer must not be kept across a state change.
QPushButton* GenerationPane::exportButton(const QString& label) const {
    return header_ ? header_->findChild<QPushButton*>(label) : nullptr;
}

// Header and body are renewed independently, each only when what it shows has changed. The header
// depends on the active tab and on which generations are there, the body on the tab alone.
void GenerationPane::redraw(const StudioState& state) {
    QSet<StudioPanel> completed;
    for (StudioPanel p : {StudioPanel::quotes, StudioPanel::devotional, StudioPanel::summary,
                          StudioPanel::bibleStudy}) {
        const auto g = state.generationFor(p);
        if (g && g->isComplete())
            completed.insert(p);
    }
    // Application has no tab of its own but shares that of quotes, so the shared tab counts as
    // completed when either of the two is complete.
    if (const auto a = state.generationFor(StudioPanel::application); a && a->isComplete())
        completed.insert(StudioPanel::quotes);
    // PDF and Word need only a generation for the active tab, while Export all needs at least one
    // completed panel.
    const bool hasActive = activeGeneration(state).has_value();
    // Sums up what the header shows: the tab's number, then a or - for the active generation, then
    // the completed panels. If tab 1 has a generation and is the only one completed, the key is
    // 1a1. Anything new that the header shows must be added here, or the old header would stay.
    QString key = QString::number(int(state.activeTab)) + (hasActive ? "a" : "-");
    for (StudioPanel p : completed)
        key += QString::number(int(p));
    if (key != headerKey_) {
        headerKey_ = key;
        auto* header = new QWidget;
        auto* row = new QHBoxLayout(header);
        row->setContentsMargins(8, 6, 8, 6);
        row->setSpacing(12);
        auto* bar = new StudioTabBar(state.activeTab, completed, [this](StudioPanel p) {
            container_.notifier(studioControllerProvider).setActiveTab(p);
        });
        bar->setObjectName(QStringLiteral("tabBar"));
        auto* scroll = new QScrollArea;
        scroll->setWidget(bar);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Scrolls sideways by wheel or trackpad; a bar would cover the tabs.
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setStyleSheet(QStringLiteral(
            "QScrollArea, QScrollArea > QWidget > QWidget {background: transparent;}"));
        // With the vertical scroll bar off, a lower area would cut the tabs with no sign of it, so
        // the height follows the bar's own: a bar of 32 gives 34.
        scroll->setFixedHeight(bar->sizeHint().height() + 2);
        row->addWidget(scroll, 1);
        auto* exports = new QWidget;
        auto* er = new QHBoxLayout(exports);
        er->setContentsMargins(0, 0, 0, 0);
        er->setSpacing(8);
        er->addWidget(exportBarButton(
            QStringLiteral("PDF"), "assets/images/icons/mingcute--save-line.svg", false, hasActive,
            [this] { runExport(ExportFormat::pdf, ExportMode::panel); }));
        er->addWidget(exportBarButton(
            QStringLiteral("Word"), "assets/images/icons/mingcute--save-line.svg", false, hasActive,
            [this] { runExport(ExportFormat::docx, ExportMode::panel); }));
        er->addWidget(exportBarButton(
            QStringLiteral("Export all"), "assets/images/icons/mingcute--upload-2-line.svg", true,
            !completed.isEmpty(), [this] { runExport(ExportFormat::pdf, ExportMode::all); }));
        row->addWidget(exports);
        // The click that led here may have come from the old tab bar, so the old header must
        // outlive its handler.
        if (header_) {
            header_->hide();
            header_->deleteLater();
        }
        header_ = header;
        tabBar_ = bar;
        headerHost_->addWidget(header);
    }
    // Moving between quotes and application gives the same value here, so the body is kept
    // although the header is rebuilt.
    const StudioPanel tab =
        state.activeTab == StudioPanel::application ? StudioPanel::quotes : state.activeTab;
    // While the tab stays the same its page widget is kept, along with whatever state it holds; a
    // new selection or an arriving generation does not replace it.
    if (bodyTab_ == tab)
        return;
    bodyTab_ = tab;
    QWidget* next = nullptr;
    switch (tab) {
    case StudioPanel::summary:
        next = new SummaryTab(container_);
        break;
    case StudioPanel::bibleStudy:
        next = new BibleStudyTab(container_);
        break;
    case StudioPanel::devotional:
        next = new DevotionalsTab(container_);
        break;
    default:
        next = new QuotesApplicationTab(container_);
        break;
    }
    if (body_) {
        body_->hide();
        body_->deleteLater();
    }
    body_ = next;
    bodyHost_->addWidget(next);
}

// Exports either the active panel or all of them and reports the outcome on the toast layer. An
// empty path from the export ends it without a message, and a thrown std::exception becomes the
// failure message.
void GenerationPane::runExport(ExportFormat format, ExportMode mode) {
    // Becomes null if the pane is destroyed while the export runs; success and failure both check
    // it before they touch toastLayer_.
    QPointer<GenerationPane> self(this);
    const StudioState state = container_.read(studioControllerProvider);
    const auto list = container_.read(studioTranscriptsProvider);
    // Points into list, so that local must live until the export is done. Null tells the export
    // that no list is loaded, which differs from a loaded but empty one.
    const LoadedTranscripts loaded = list.hasValue() && !list.hasError() ? &list.value() : nullptr;
    const StudioExportService service(container_.read(studioExportFoldersProvider));
    const auto reveal = container_.read(studioRevealerProvider);
    try {
        // The slug follows the selection and the list as they are at the press.
        const QString slug = transcriptSlug(state, loaded);
        // The qualification is needed: inside the class the plain name finds this member function,
        // not the free function of the same name.
        const auto path = studio::runExport(state, loaded, format, mode, slug, service);
        if (!path || !self)
            return;
        const QString file = *path;
        // The card is created as a child of the layer, which owns it and learns of it through
        // ChildAdded. The action holds copies of reveal and file, as it may be pressed after this
        // function has returned.
        new ui::ToastCard(
            ui::AppNotification::successSpec(
                QStringLiteral("Click \"Show in folder\" to see the exported file.\nSaved to ") +
                    file,
                {.title = QStringLiteral("Export complete"),
                 .durationMs = 10000,
                 .actionLabel = QStringLiteral("Show in folder"),
                 .onAction = [reveal, file] { reveal(file); }}),
            toastLayer_);
    } catch (const std::exception& e) {
        if (!self)
            return;
        new ui::ToastCard(
            ui::AppNotification::errorSpec(QStringLiteral("Try again. (") +
                                               QString::fromUtf8(e.what()) + QLatin1Char(')'),
                                           {.title = QStringLiteral("Export failed")}),
            toastLayer_);
    }
}

// --- Page ---

StudioPage::StudioPage(state::Container& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("studioPage"));
    // The panes and the grip are in no layout; place() sets their geometry.
    transcripts_ = new TranscriptsPane(container, this);
    generation_ = new GenerationPane(container, this);
    // The first callback follows the drag and keeps the split in pendingSplit_ alone, so that a
    // drag does not schedule a save at every step. The second one runs at the end and stores the
    // final value once.
    grip_ = new ui::ColumnSplitGrip(
        {[this](double dx) {
             // The same usable width as in transcriptsPaneWidth(), which place() hands the width
             // without both insets. If the two differed, the pane would not follow the pointer.
             const double usable = width() - 2 * kInset - ui::ColumnSplitGrip::kWidth;
             // dx is added to the width the last place() gave the pane. With 1000 usable pixels, a
             // pane of 400 and dx 50, the split becomes 0.45. The limits are those of
             // StudioLayoutState, so setSplit() will not alter the value.
             pendingSplit_ = std::clamp((transcripts_->width() + dx) / usable, 0.15, 0.85);
             place();
         },
         [this] {
             // Without a pending split there was no movement, and nothing is saved.
             if (!pendingSplit_)
                 return;
             const double value = *pendingSplit_;
             // Cleared before setSplit(), so that a place() run by the listener already uses the
             // stored value. The call to place() below makes the final layout independent of that
             // listener.
             pendingSplit_.reset();
             container_.notifier(studioLayoutProvider).setSplit(value);
             place();
         },
         false},
        this);
    container_.listenWhile(this, studioLayoutProvider,
                           [this](const StudioLayoutState&) { place(); });
}

// A split being dragged wins over the stored one, so a layout arriving from another device during
// a drag does not pull the pane away from the pointer.
double StudioPage::split() const {
    return pendingSplit_.value_or(container_.read(studioLayoutProvider).split);
}

// The single place where the panes and the grip get their geometry; it runs on a resize, on a new
// stored layout and during a drag.
void StudioPage::place() {
    const QRect area = rect().adjusted(kInset, kInset, -kInset, -kInset);
    const auto paneWidth = transcriptsPaneWidth(area.width(), split());
    stacked_ = !paneWidth;
    grip_->setVisible(!stacked_);
    if (stacked_) {
        // The transcripts get two fifths of the height left after a gap of 8. An area 608 high
        // leaves 600: 240 above, the gap, then 360 below.
        const int h = area.height() - 8;
        const int top = int(std::lround(h * 2.0 / 5.0));
        transcripts_->setGeometry(area.x(), area.y(), area.width(), top);
        generation_->setGeometry(area.x(), area.y() + top + 8, area.width(), h - top);
        return;
    }
    // Geometry is whole pixels; the fractional width is kept by the rounding
    // of the pane's right edge.
    const int left = int(std::lround(*paneWidth));
    transcripts_->setGeometry(area.x(), area.y(), left, area.height());
    grip_->setGeometry(area.x() + left, area.y(), ui::ColumnSplitGrip::kWidth, area.height());
    // The generation pane takes what is left after the rounded width, so the three parts fill the
    // area exactly: a width of 337.6 is rounded to 338, and the generation pane gives up the 0.4.
    const int genX = left + ui::ColumnSplitGrip::kWidth;
    generation_->setGeometry(area.x() + genX, area.y(), area.width() - genX, area.height());
}

// No layout manages the children, so without this call they would keep their old geometry when the
// page changes size.
void StudioPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void StudioPage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Shows in the insets and the gaps around the panes. The colour is looked up at each paint, so
    // a repaint after a change of look uses the new one.
    p.fillRect(rect(), ui::lookColor(ui::AppColors::slate900, ui::AppColors::white));
}

} // namespace qv::studio

#include "moc_studio_page.cpp"
