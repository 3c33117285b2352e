#include "features/verse_context/bible_versions_column.h"

#include "base/async/spawn.h"
#include "base/time/time_source.h"
#include "core/ui/app_colors.h"
#include "core/ui/app_icon.h"
#include "core/ui/app_typography.h"
#include "core/ui/bouncing_dots_loader.h"
#include "core/ui/flow_row_layout.h"
#include "core/ui/ink.h"
#include "core/ui/ink_widgets.h"
#include "core/ui/panel_card.h"
#include "core/ui/quorvantis_tooltip.h"
#include "core/ui/scaled_text.h"
#include "core/ui/wrapped_text.h"
#include "features/bibles/bible_versions_providers.h"
#include "features/bibles/ewb_import_notifier.h"
#include "features/bibles/selected_bible_version_notifier.h"
#include "features/verse_context/context_widgets.h"
#include "features/verse_context/ewb_sync_details.h"
#include "features/verses/verses_controller.h"
#include "platform/state/container.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace qv::verse_context {

namespace {

using bibles::BibleVersion;
using bibles::BibleVersionSource;
using bibles::EwbImportPhase;
using verses::versesControllerProvider;

// The header title's side padding: the list's.
constexpr int kTitleSide = 4;
// The sync row's side padding, and the widest the column grows for a word of
// its status (the versions column's own most).
constexpr int kSyncRowSide = 4;
constexpr int kWidestSyncRow = 200;
// The status's most lines; a failure's reason widens the column until it
// stands whole in them (up to the column's most width).
constexpr int kStatusLines = 4;
// How the parts of a sync's notice are joined into its one line.
const QString kPartSeparator = QStringLiteral(" · ");

const QString kSyncIcon = QStringLiteral("assets/images/icons/mingcute--refresh-2-line.svg");
const QString kOverrideIcon =
    QStringLiteral("assets/images/icons/mingcute--refresh-anticlockwise-1-fill.svg");

QString sourceWord(BibleVersionSource source) {
    switch (source) {
    case BibleVersionSource::cloud:
        return QStringLiteral("cloud");
    case BibleVersionSource::bundled:
        return QStringLiteral("built-in");
    case BibleVersionSource::easyworship:
        return QStringLiteral("EasyWorship");
    case BibleVersionSource::freeshow:
        return QStringLiteral("FreeShow");
    case BibleVersionSource::propresenter:
        return QStringLiteral("ProPresenter");
    case BibleVersionSource::manual:
        break;
    }
    return QStringLiteral("manual");
}

// A round icon button: tap, and optionally a long press.
class RoundIconButton : public QWidget {
public:
    RoundIconButton(const QString& icon, ui::Ink color, const QString& tooltip,
                    std::function<void()> onTap, std::function<void()> onLongPress)
        : onTap_(std::move(onTap)), onLongPress_(std::move(onLongPress)), hold_(new Timer(this)) {
        setFixedSize(22, 22);
        setToolTip(tooltip);
        setCursor(Qt::PointingHandCursor);
        auto* box = new QHBoxLayout(this);
        box->setContentsMargins(4, 4, 4, 4);
        box->addWidget(new ui::AppIcon(icon, 14, color));
        hold_->setSingleShot(true);
        connect(hold_, &Timer::timeout, this, [this] {
            held_ = true;
            if (onLongPress_)
                onLongPress_();
        });
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        event->accept();
        held_ = false;
        if (event->button() == Qt::LeftButton && onLongPress_)
            hold_->start(EwbSyncRow::kLongPressMs);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        event->accept();
        hold_->stop();
        if (!held_ && event->button() == Qt::LeftButton &&
            rect().contains(event->position().toPoint()) && onTap_)
            onTap_();
    }

private:
    std::function<void()> onTap_;
    std::function<void()> onLongPress_;
    Timer* hold_;
    bool held_ = false;
};

// A small text that acts on a click, as a link does.
class TextLink : public ui::StyledLabel {
public:
    TextLink(const QString& text, ui::TextStyle style, std::function<void()> onTap)
        : ui::StyledLabel(text, std::move(style)), onTap_(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        event->accept();
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
            onTap_)
            onTap_();
    }

private:
    std::function<void()> onTap_;
};

// Out of the tree at once, deleted once the event that led here is done.
void retire(QWidget* widget) {
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

} // namespace

QString versionTooltip(const BibleVersion& v) {
    return v.abbreviation + QStringLiteral(" — ") + v.name + QStringLiteral(" (") +
           QString::number(v.year) + QStringLiteral(") · ") + sourceWord(v.source) +
           QStringLiteral("\nTap: send current verse to Preview\nDouble-tap: send current verse "
                          "to Live");
}

QCoro::Task<> switchAndRestage(state::Container& container, QString abbreviation, bool toLive) {
    const verses::VersesState& s = container.read(versesControllerProvider);
    // One reference gives both ends: the live verse, else the preview, so a
    // live verse's start never meets a previewed range's end.
    const verses::VerseRefPtr ref = s.liveVerse ? s.liveVerse : s.previewVerse;
    const std::optional<int> first = ref ? std::optional<int>(ref->verse) : s.selectedVerse;
    const std::optional<int> last = ref ? ref->verseEnd : std::nullopt;
    container.notifier(bibles::selectedBibleVersionProvider).set(abbreviation);
    auto& verses = container.notifier(versesControllerProvider);
    co_await verses.reloadForSelectedVersion();
    if (!first)
        co_return;
    if (last && *last > *first) {
        if (toLive)
            verses.sendRangeToLive(*first, *last);
        else
            verses.sendRangeToPreview(*first, *last);
    } else if (toLive) {
        verses.sendToLive(*first);
    } else {
        verses.sendToPreview(*first);
    }
}

BibleVersionRow::BibleVersionRow(const BibleVersion& version, bool selected,
                                 std::function<void()> onTap, std::function<void()> onDoubleTap,
                                 QWidget* parent)
    : QWidget(parent), selected_(selected), onTap_(std::move(onTap)),
      onDoubleTap_(std::move(onDoubleTap)), pending_(new Timer(this)) {
    setObjectName(QStringLiteral("bibleVersionRow"));
    setProperty("abbreviation", version.abbreviation);
    setToolTip(versionTooltip(version));
    setCursor(Qt::PointingHandCursor);
    auto* box = new QHBoxLayout(this);
    box->setContentsMargins(8, 6, 8, 6);
    auto* label = new ui::StyledLabel(
        version.abbreviation,
        ui::AppTypography::body(
            {.color = strongText(), .fontSize = 13, .fontWeight = selected ? 600 : 400}));
    label->setElide(true);
    box->addWidget(label);
    pending_->setSingleShot(true);
    connect(pending_, &Timer::timeout, this, [this] {
        if (onTap_)
            onTap_();
    });
}

void BibleVersionRow::_handleTap() {
    if (pending_->isActive()) {
        pending_->stop();
        if (onDoubleTap_)
            onDoubleTap_();
        return;
    }
    pending_->start(kDoubleTapMs);
}

void BibleVersionRow::paintEvent(QPaintEvent*) {
    if (!selected_)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(TapRow::markBorder(), 1));
    p.setBrush(TapRow::markFill().now());
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

void BibleVersionRow::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void BibleVersionRow::mouseReleaseEvent(QMouseEvent* event) {
    const bool tap = std::exchange(pressed_, false) && rect().contains(event->position().toPoint());
    event->accept();
    if (tap)
        _handleTap();
}

EwbSyncRow::EwbSyncRow(state::Container& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    container_.listenWhile(this, bibles::ewbImportProvider, [this](const auto&) { refresh(); });
    refresh();
}

void EwbSyncRow::refresh() {
    const bibles::EwbImportStatus& s = container_.read(bibles::ewbImportProvider);
    const bool busy = s.phase == EwbImportPhase::scanning || s.phase == EwbImportPhase::importing;
    // The tapped button may be the one replaced: it goes after its handler.
    if (QWidget* old = std::exchange(content_, new QWidget))
        retire(old);
    content_->setObjectName(QStringLiteral("ewbSyncRow"));
    content_->setProperty("busy", busy);
    // The status runs under the title and the buttons, over the column's
    // whole width: beside them a narrow column left it a word a line, cut.
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(kSyncRowSide, 4, kSyncRowSide, 4);
    column->setSpacing(0);
    // At the column's default width the title and the two buttons do not fit
    // one line: the buttons then go under the title, which stays whole.
    auto* row = new ui::FlowRowLayout;
    row->setSpacing(2);
    row->setLineSpacing(2);
    column->addLayout(row);
    auto* title =
        new ui::StyledLabel(QStringLiteral("Sync Bibles"),
                            ui::AppTypography::caption({.color = strongText(), .fontWeight = 600}));
    // Its two words cannot stand on one line in the column's default 70 px:
    // they wrap rather than lose the second word to an ellipsis.
    title->setObjectName(QStringLiteral("ewbSyncTitle"));
    title->setWordWrap(true);
    title_ = title;
    row->addWidget(title);
    const QString status = s.message                         ? *s.message
                           : s.phase == EwbImportPhase::idle ? QStringLiteral("Tap to sync")
                                                             : QString();
    status_.clear();
    reasonShown_ = false;
    if (!status.isEmpty()) {
        const bool failed = s.phase == EwbImportPhase::fail;
        const bool note = s.phase == EwbImportPhase::diff;
        // A failed sync's notice has a part for each file that failed (and
        // for what went well): each stands on lines of its own, so that two
        // failures do not share four lines and cut the second reason.
        const QStringList parts =
            failed && s.message && s.details.size() > 1 && s.details.join(kPartSeparator) == status
                ? s.details
                : QStringList{status};
        for (const QString& part : parts) {
            // A little room between two parts, so that each reads as its own.
            if (!status_.isEmpty())
                column->addSpacing(3);
            // Painted, not a label: a label cuts a word wider than the column
            // at its edge, this splits it with a hyphen (and the column widens
            // to keep the usual words whole, leastWidth).
            auto* text = new ui::WrappedText(
                part, ui::AppTypography::caption(
                          {.color = failed ? ui::accentText(ui::AppColors::red500)
                                    : note ? ui::accentText(ui::AppColors::amber500)
                                           : mutedText(),
                           .fontSize = 11,
                           .fontWeight = failed || note ? 600 : 400}));
            text->setObjectName(QStringLiteral("ewbSyncStatus"));
            text->setMaxLines(kStatusLines);
            // The app's bubble: wrapped, and kept inside the window.
            ui::QuorvantisTooltip::attach(text, part);
            column->addWidget(text);
            status_.append(text);
        }
        reasonShown_ = failed;
    }
    // The line may be cut at the column's width: the whole notice (every
    // unreadable book, every failure with its reason) is one click away.
    details_ = nullptr;
    if (s.finishedAt && !s.details.isEmpty()) {
        details_ =
            new TextLink(QStringLiteral("Details…"),
                         ui::AppTypography::caption({.color = ui::accentText(ui::AppColors::sky500),
                                                     .fontSize = 11,
                                                     .fontWeight = 600}),
                         [this] { showDetails(); });
        details_->setObjectName(QStringLiteral("ewbSyncDetailsLink"));
        column->addWidget(details_);
    }
    auto& ewb = container_.notifier(bibles::ewbImportProvider);
    if (busy) {
        auto* spinner = new ui::BouncingDotsLoader(4, 3);
        spinner->setObjectName(QStringLiteral("ewbSyncSpinner"));
        spinner->setFixedSize(22, 22);
        row->addWidget(spinner);
        auto* empty = new QWidget;
        empty->setFixedSize(22, 22);
        row->addWidget(empty);
    } else {
        auto* sync = new RoundIconButton(
            kSyncIcon, QColor::fromRgba(ui::AppColors::emerald500),
            QStringLiteral(
                "Sync — add new Bibles from EasyWorship / FreeShow\nLong-press: full disk "
                "scan (skips cache)"),
            [&ewb] { spawn(ewb.runSync()); }, [&ewb] { spawn(ewb.runOverride()); });
        sync->setObjectName(QStringLiteral("ewbSyncButton"));
        row->addWidget(sync);
        const ui::Ink muted = strongText().at(70);
        auto* override = new RoundIconButton(
            kOverrideIcon, muted,
            QStringLiteral("Override — full disk scan + re-import all EasyWorship bibles"),
            [&ewb] { spawn(ewb.runOverride()); }, {});
        override->setObjectName(QStringLiteral("ewbOverrideButton"));
        row->addWidget(override);
    }
    layout_->addWidget(content_);
    // The column's least width follows the status's words.
    updateGeometry();
}

void EwbSyncRow::showDetails() {
    auto* dialog = new EwbSyncDetailsDialog(container_.read(bibles::ewbImportProvider), window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
}

int EwbSyncRow::leastWidth() const {
    int widest = 0;
    for (const QString& word : {QStringLiteral("Sync"), QStringLiteral("Bibles")})
        widest = std::max(widest, title_ ? title_->fontMetrics().horizontalAdvance(word) : 0);
    for (const ui::WrappedText* part : status_)
        widest = std::max(widest, part->widestWord());
    // A failure's reasons get the room to stand in a few lines each rather
    // than a word a line down the narrow column.
    const auto capped = [this](int width) {
        return std::any_of(status_.begin(), status_.end(), [width](const ui::WrappedText* part) {
            return part->isCappedAt(width);
        });
    };
    if (reasonShown_)
        while (widest + 2 * kSyncRowSide < kWidestSyncRow && capped(widest))
            widest += 4;
    // A word wider than the column can grow is split instead.
    return std::min(widest + 2 * kSyncRowSide, kWidestSyncRow);
}

BibleVersionsColumn::BibleVersionsColumn(state::Container& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* title =
        new ui::StyledLabel(QStringLiteral("Version"),
                            ui::AppTypography::body({.color = strongText(), .fontWeight = 700}));
    title->setElide(true);
    title_ = title;
    // Its side padding is the list's, so that the title fits the narrow
    // column as the version rows do.
    column->addWidget(headerBand({title}, nullptr, kTitleSide));
    auto* scroll = scrollingRows(list_, QMargins(4, 0, 4, 4), 2);
    column->addWidget(scroll, 1);
    column->addWidget(ui::divider(ui::Ink::rgba(ui::AppColors::slate700, ui::AppColors::slate200)));
    sync_ = new EwbSyncRow(container);
    column->addWidget(sync_);
    auto* note = new ui::StyledLabel(
        kDisclaimer, ui::AppTypography::caption({.color = mutedText(), .fontSize = 10}));
    note->setObjectName(QStringLiteral("localOnlyDisclaimer"));
    note->setAlignment(Qt::AlignCenter);
    note->setWordWrap(true);
    note->setContentsMargins(4, 2, 4, 6);
    note->setToolTip(QStringLiteral(
        "Bibles synced from EasyWorship and similar apps are saved on this computer only. They "
        "are not stored in your QuorVantis account, so sign in on another device and you will "
        "need to re-sync from the app installed there."));
    column->addWidget(note);

    auto again = [this](const auto&) { rebuild(); };
    container_.listenWhile(this, bibles::mergedBibleVersionsProvider, again);
    container_.listenWhile(this, bibles::selectedBibleVersionProvider, again);
    container_.listenWhile(
        this,
        state::select(versesControllerProvider,
                      [](const verses::VersesState& s) { return s.loadedVersion; }),
        again);
    rebuild();
}

int BibleVersionsColumn::leastWidth() const {
    // The cut is decided on the fractional width: a rounded-down one cuts.
    const double word = QFontMetricsF(title_->font()).horizontalAdvance(title_->text());
    return std::max(int(std::ceil(word)) + 2 * kTitleSide, sync_->leastWidth());
}

void BibleVersionsColumn::rebuild() {
    // A row's own tap can end here (the selection changes): it goes after
    // its handler has returned.
    while (QLayoutItem* item = list_->takeAt(0)) {
        if (QWidget* w = item->widget())
            retire(w);
        delete item;
    }
    // A copy: the reads below may build providers that replace the list.
    const auto versions = container_.read(bibles::mergedBibleVersionsProvider);
    QWidget* message = nullptr;
    if (versions.hasValue() && !versions.value().empty()) {
        const auto& list = versions.value();
        const QString current =
            container_.read(bibles::selectedBibleVersionProvider)
                .value_or(container_.read(versesControllerProvider)
                              .loadedVersion.value_or(list.front().abbreviation));
        for (const BibleVersion& v : list) {
            const QString abbreviation = v.abbreviation;
            list_->addWidget(new BibleVersionRow(
                v, abbreviation == current,
                [this, abbreviation] { spawn(switchAndRestage(container_, abbreviation, false)); },
                [this, abbreviation] { spawn(switchAndRestage(container_, abbreviation, true)); }));
        }
    } else if (versions.hasError()) {
        message = ui::placeholderText(kFailedText);
    } else if (versions.isLoading()) {
        message = new ui::BouncingDotsLoader(6, 4);
    } else {
        message = ui::placeholderText(kEmptyText);
    }
    if (message) {
        message->setObjectName(QStringLiteral("versionsMessage"));
        list_->addWidget(message, 0, Qt::AlignHCenter);
    }
    list_->addStretch(1);
}

} // namespace qv::verse_context

#include "moc_bible_versions_column.cpp"
