/*
 * Builds the tab contents that show what was generated from the selected sermons. State from the
 * studio controller reaches redraw(), which asks the subclass for a key and calls its build() when
 * the key differs from the last one. build() goes through checked(), which picks an empty,
 * loading, error or not-yet view, or hands a complete generation to a card builder. A key must
 * therefore cover what its build() reads from the state and the width. The split between the
 * quotes and application columns is the exception: it moves without a rebuild.
 */
#include "features/studio/page/studio_tabs.h"

#include "base/async/spawn.h"
#include "core/ui/app_colors.h"
#include "core/ui/app_typography.h"
#include "core/ui/column_split_grip.h"
#include "core/ui/ink.h"
#include "core/ui/ink_widgets.h"
#include "features/studio/export/export_lines.h"
#include "features/studio/page/studio_texts.h"
#include "features/studio/page/studio_widgets.h"
#include "features/studio/state/studio_controller.h"
#include "features/studio/state/studio_layout.h"
#include "features/verses/widgets/kjv_formatted_text.h"
#include "platform/state/providers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace qv::studio {

namespace {

constexpr int kQaMin = 220;
// Below this tab width the two columns are stacked. From 720 up there is room for both to keep the
// minimum of 220.
constexpr int kQaStackBelow = 720;

// The layout is installed on w, so addWidget() makes w the owner of the children. The stretch at
// the end takes spare height and keeps them at the top.
QWidget* column(QList<QWidget*> children, int spacing = 12) {
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(spacing);
    for (auto* c : children)
        col->addWidget(c);
    col->addStretch();
    return w;
}

QWidget* verseText(const QString& text, bool muted) {
    auto* verse = new verses::KjvFormattedText;
    const StudioPalette pal;
    verse->setTextStyle(ui::AppTypography::body({muted ? pal.muted() : pal.text()}));
    verse->setShowKjvItalics(true);
    verse->setText(text);
    return verse;
}

// A missing reference reads as an empty one, so callers need a single isEmpty() test for both.
QString refOf(const StudioContentItem& item) {
    return item.ref.value_or(QString());
}

// Each step is 16 pixels, so depth 2 starts 32 pixels in.
QWidget* indented(QWidget* w, int steps) {
    if (steps == 0)
        return w;
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(16 * steps, 0, 0, 0);
    row->addWidget(w);
    return box;
}

// Reference with " KJV" and the verse text in the muted colour.
QWidget* verseBlock(const StudioContentItem& item, int indent = 0) {
    QList<QWidget*> parts;
    if (!refOf(item).isEmpty())
        parts << studioText(refOf(item) + QStringLiteral(" KJV"), StudioPalette{}.accent(), 12,
                            700);
    if (!item.text.isEmpty())
        parts << verseText(item.text, true);
    auto* w = column(parts, 2);
    return indented(w, indent);
}

// The pointer leads into g.items, so it holds only while g lives and its list is unchanged.
const StudioContentItem* firstOf(const StudioGeneration& g, const char* kind) {
    for (const auto& item : g.items)
        if (item.kind == QLatin1String(kind))
            return &item;
    return nullptr;
}

// An empty list adds nothing, label included, so callers can collect widgets first and pass them
// on without checking.
void addSection(QVBoxLayout* body, const QString& label, QList<QWidget*> content) {
    if (content.isEmpty())
        return;
    body->addSpacing(6);
    body->addWidget(sectionLabel(label));
    for (auto* c : content)
        body->addWidget(c);
}

QWidget* summaryCard(state::Container& container, const StudioGeneration& g) {
    const StudioPalette pal;
    // The callback holds its own copy of g, because the click comes after this function has
    // returned and the state may by then hold another generation.
    auto* card = new StudioCard(container, QStringLiteral("Copy summary"),
                                [g] { return texts::summaryCopyText(g); });
    auto* body = card->body();
    if (const auto* title = firstOf(g, "title"))
        body->addWidget(studioHeading(title->text, pal.text(), 20));
    if (const auto* key = firstOf(g, "key_scripture")) {
        QList<QWidget*> parts;
        if (!refOf(*key).isEmpty())
            parts << studioText(refOf(*key), pal.accent(), 14, 700);
        if (!key->text.isEmpty())
            parts << verseText(key->text, false);
        body->addSpacing(6);
        body->addWidget(sectionLabel(QStringLiteral("Key scripture")));
        for (auto* p : parts)
            body->addWidget(p);
    }
    if (const auto* recap = firstOf(g, "summary"))
        addSection(body, QStringLiteral("Recap"), {studioText(recap->text, pal.text())});
    const StudioItemGroups groups = g.itemsGrouped();
    QList<QWidget*> points;
    // The keys come from the same groups, which is what permits dereferencing groupItems() without
    // a null test.
    for (const QString& key : exportlines::sortedPointKeys(groups)) {
        for (const auto& line :
             texts::summaryNumbered(exportlines::keyNumber(key), *groupItems(groups, key))) {
            // Depth sets the look: 0 is a bold main point, 1 a plain sub point, 2 a muted sub-sub
            // point. The reference shares the indent because both parts are wrapped in one column.
            auto* text = studioText(line.label + QLatin1Char(' ') + line.item.text,
                                    line.depth == 2 ? pal.muted() : pal.text(), 14,
                                    line.depth == 0 ? 700 : 400);
            QList<QWidget*> parts{text};
            if (!refOf(line.item).isEmpty())
                parts << studioText(refOf(line.item), pal.accent(), 12, 700);
            points << indented(column(parts, 2), line.depth);
        }
    }
    addSection(body, QStringLiteral("Main points"), points);
    return card;
}

QWidget* studyCard(state::Container& container, const StudioGeneration& g) {
    const StudioPalette pal;
    auto* card = new StudioCard(container, QStringLiteral("Copy study"),
                                [g] { return texts::studyCopyText(g); });
    auto* body = card->body();
    if (const auto* title = firstOf(g, "title"))
        body->addWidget(studioHeading(title->text, pal.text(), 20));
    QList<QWidget*> aims;
    // The size is read before the new label is appended, so the first aim is number 1. The aim's
    // text is joined after arg(), so a "%1" within it stays as written.
    for (const auto& aim : g.itemsOfKind(QStringLiteral("aim")))
        aims << studioText(QStringLiteral("%1. ").arg(aims.size() + 1) + aim.text, pal.text());
    addSection(body, QStringLiteral("Aim of the fellowship meeting"), aims);
    const StudioItemGroups groups = g.itemsGrouped();
    QList<QWidget*> opening;
    if (const auto* head = groupItems(groups, QStringLiteral("head:0")))
        for (const auto& item : *head) {
            if (item.kind == QLatin1String("prayer_point"))
                opening << studioText(item.text, pal.text());
            else if (item.kind == QLatin1String("verse"))
                opening << verseBlock(item);
        }
    addSection(body, QStringLiteral("Pray to begin"), opening);
    QList<QWidget*> teaching;
    for (const QString& key : exportlines::sortedPointKeys(groups)) {
        // Counts the sub points of one main point, so it restarts with each key and letters them
        // from 97, which is "a". It also places the verses: for main point, verse, sub point,
        // verse the indents are 0, 0, 1, 1.
        int sub = 0;
        for (const auto& item : *groupItems(groups, key)) {
            if (item.kind == QLatin1String("main_point"))
                teaching << studioText(QString::number(exportlines::keyNumber(key)) +
                                           QStringLiteral(". ") + item.text,
                                       pal.text(), 14, 700);
            else if (item.kind == QLatin1String("sub_point"))
                teaching << indented(
                    studioText(QString(QChar(97 + sub++)) + QStringLiteral(". ") + item.text,
                               pal.text()),
                    1);
            else if (item.kind == QLatin1String("verse"))
                teaching << verseBlock(item, sub > 0 ? 1 : 0);
        }
    }
    addSection(body, QStringLiteral("Teaching"), teaching);
    // Stays empty if there is no tail group, so the loops and the split below need no null test.
    QList<StudioContentItem> tail;
    if (const auto* t = groupItems(groups, QStringLiteral("tail:0")))
        tail = *t;
    QList<QWidget*> questions;
    for (const auto& item : tail)
        if (item.kind == QLatin1String("discussion_question"))
            questions << studioText(QStringLiteral("- ") + item.text, pal.text());
    addSection(body, QStringLiteral("Discussion"), questions);
    // Verses go to the prayer points or to the call by their place relative to the salvation call,
    // so the tail has to be passed in its original order.
    const auto split = texts::splitStudyTail(tail);
    QList<QWidget*> prayers;
    for (const auto& item : split.prayerPoints)
        prayers << (item.kind == QLatin1String("verse")
                        ? verseBlock(item, 1)
                        : studioText(QStringLiteral("- ") + item.text, pal.text()));
    addSection(body, QStringLiteral("Prayer points"), prayers);
    QList<QWidget*> call;
    for (const auto& item : split.salvation)
        call << (item.kind == QLatin1String("verse") ? verseBlock(item)
                                                     : studioText(item.text, pal.text()));
    addSection(body, QStringLiteral("Call to salvation"), call);
    return card;
}

QWidget* dayCard(state::Container& container, qint64 day, const QList<StudioContentItem>& items) {
    const StudioPalette pal;
    // Day and items are captured by value, since the button outlives the references passed in.
    auto* card = new StudioCard(container, QStringLiteral("Copy day"),
                                [day, items] { return texts::dayCopyText(day, items); });
    card->setObjectName(QStringLiteral("dayCard"));
    auto* body = card->body();
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    auto* badge = studioText(QString::number(day), QColor(Qt::white), 12, 700);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(24, 24);
    // A radius of half the 24 pixel side turns the square into a disc.
    badge->setStyleSheet(
        QStringLiteral("background:%1;border-radius:12px;").arg(StudioPalette::sky().name()));
    row->addWidget(badge);
    row->addWidget(studioHeading(texts::dayTitle(day, items), pal.text(), 17), 1);
    body->addWidget(header);
    // Further readings are collected over the whole loop and added after it, so they share one
    // heading at the foot of the card wherever they stand among the items.
    QList<QWidget*> further;
    for (const auto& item : items) {
        if (item.kind == QLatin1String("title"))
            continue;
        if (item.kind == QLatin1String("further_reading")) {
            // A further reading without a reference is dropped even if it has text; dayCopyText()
            // does the same.
            if (refOf(item).isEmpty())
                continue;
            further << studioText(refOf(item), pal.accent(), 13, 700);
            if (!item.text.isEmpty())
                further << studioText(item.text, pal.muted(), 13);
            continue;
        }
        // Stays empty when the item has nothing to show, and addSection() then leaves out the
        // label as well.
        QList<QWidget*> parts;
        if (item.kind == QLatin1String("key_verse")) {
            if (!refOf(item).isEmpty())
                parts << studioText(refOf(item), pal.accent(), 14, 700);
            if (!item.text.isEmpty())
                parts << verseText(item.text, false);
        } else if (!item.text.isEmpty()) {
            parts << studioText(item.text, pal.text());
        }
        addSection(body, texts::dayCardLabel(item.kind), parts);
    }
    addSection(body, QStringLiteral("Further reading"), further);
    return card;
}

QWidget* skeletons(const QList<int>& bars) {
    QList<QWidget*> cards;
    for (int lines : bars)
        cards << new StudioSkeletonCard(lines);
    return column(cards);
}

} // namespace

// The grip's width is taken off before the fraction is applied. With a grip of 8, a width of 1008
// and a fraction of 0.5 give 500, while 0.15 gives 150, raised to 220. The inner max() keeps the
// upper bound from falling below the lower one, which std::clamp() requires: at a width of 400 the
// bound would be 172, so 220 is used.
double quotesColumnWidth(double width, double fraction) {
    const double usable = width - ui::ColumnSplitGrip::kWidth;
    return std::clamp(fraction * usable, double(kQaMin), std::max(double(kQaMin), usable - kQaMin));
}

// The content is resized to the viewport's width and there is no horizontal bar, so it has to wrap
// or fit. The style clears the background of the area and of the content widget, which sits two
// levels down.
QScrollArea* scrolling(QWidget* content) {
    auto* area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(content);
    area->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget {background: transparent;}"));
    return area;
}

// Nothing is drawn here: viewKey() and build() are pure virtual and can't be reached from the base
// constructor. Subclasses call start() in their own constructors instead.
StudioTabBody::StudioTabBody(state::Container& container, QWidget* parent)
    : QWidget(parent), container_(container), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
}

void StudioTabBody::start() {
    container_.listenWhile(
        this, studioControllerProvider, [this](const StudioState& state) { redraw(state); }, true);
}

void StudioTabBody::refresh() {
    redraw(container_.read(studioControllerProvider));
}

void StudioTabBody::redraw(const StudioState& state) {
    const QString key = viewKey(state);
    // first_ forces the first build whatever the key is. After that an equal key keeps the present
    // widgets and what they hold, such as a scroll position or a text selection.
    if (!first_ && key == key_)
        return;
    first_ = false;
    key_ = key;
    QWidget* next = build(state);
    // The redraw can start from a click inside the old body, for example on its generate button,
    // so the old widget must outlive the handler; deleteLater() leaves the deletion to the event
    // loop. Hiding it at once keeps old and new from showing together until then.
    if (current_) {
        current_->hide();
        current_->deleteLater();
    }
    current_ = next;
    layout_->addWidget(next);
}

// Runs at each resize step, but redraws only if the key depends on the width and has changed.
void StudioTabBody::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    refresh();
}

QString StudioTabBody::panelKey(const StudioState& state, StudioPanel panel) {
    // The tests stand in the same order as in checked(), so the key names the view that checked()
    // would pick. Changing the order in one place alone would leave an outdated view on screen.
    if (state.selectedSessionIds.isEmpty())
        return QStringLiteral("none");
    if (state.isInFlight(panel))
        return QStringLiteral("flight");
    if (const auto error = state.errorFor(panel))
        return QStringLiteral("error:") + *error;
    const auto g = state.generationFor(panel);
    if (!g || !g->isComplete())
        return QStringLiteral("notyet");
    // Content counts as new when the id or the number of items differs; the texts are not
    // compared.
    return QStringLiteral("gen:") + g->id + QLatin1Char(':') + QString::number(g->items.size());
}

void StudioTabBody::generate(StudioPanel panel) {
    qv::spawn(container_.notifier(studioControllerProvider).generate(panel));
}

QWidget* StudioTabBody::checked(const StudioState& state, StudioPanel panel, const Prompts& prompts,
                                const std::function<QWidget*(const StudioGeneration&)>& content) {
    // The first match wins, so a running request or an error takes precedence over a complete
    // generation that the state still holds.
    if (state.selectedSessionIds.isEmpty())
        return studioEmptyState(prompts.emptyTitle, prompts.emptyMessage);
    if (state.isInFlight(panel))
        return skeletons(prompts.skeleton);
    if (const auto error = state.errorFor(panel))
        return studioErrorState(*error, [this, panel] { generate(panel); });
    const auto g = state.generationFor(panel);
    if (!g || !g->isComplete())
        return studioEmptyState(prompts.notYetTitle, prompts.notYetMessage,
                                studioGenerateButton(prompts.generateLabel, prompts.largeButton,
                                                     [this, panel] { generate(panel); }));
    // Called before checked() returns, with a generation known to be complete, though its items
    // may be empty.
    return content(*g);
}

namespace {
const QString kSelectTitle = QStringLiteral("Select transcripts");
const QString kSelectMessage = QStringLiteral("Tick one or more sermons on the left.");
} // namespace

SummaryTab::SummaryTab(state::Container& container, QWidget* parent)
    : StudioTabBody(container, parent) {
    setObjectName(QStringLiteral("summaryTab"));
    start();
}

// The width has no part in this key, since the card's layout follows a resize by itself.
QString SummaryTab::viewKey(const StudioState& state) const {
    return panelKey(state, StudioPanel::summary);
}

QWidget* SummaryTab::build(const StudioState& state) {
    return scrolling(checked(
        state, StudioPanel::summary,
        {kSelectTitle,
         kSelectMessage,
         {4, 2, 2},
         QStringLiteral("Summary not yet"),
         QStringLiteral("Tap Generate to produce the title, key scripture, recap and main points."),
         QStringLiteral("Generate summary")},
        [this](const StudioGeneration& g) { return column({summaryCard(container_, g)}); }));
}

BibleStudyTab::BibleStudyTab(state::Container& container, QWidget* parent)
    : StudioTabBody(container, parent) {
    setObjectName(QStringLiteral("bibleStudyTab"));
    start();
}

QString BibleStudyTab::viewKey(const StudioState& state) const {
    return panelKey(state, StudioPanel::bibleStudy);
}

QWidget* BibleStudyTab::build(const StudioState& state) {
    return scrolling(checked(
        state, StudioPanel::bibleStudy,
        {kSelectTitle,
         kSelectMessage,
         {4, 3, 2},
         QStringLiteral("Bible study not yet"),
         QStringLiteral("Tap Generate to build a fellowship outline: aims, an opening prayer, "
                        "teaching points with scriptures, and discussion questions."),
         QStringLiteral("Generate Bible study")},
        [this](const StudioGeneration& g) { return column({studyCard(container_, g)}); }));
}

DevotionalsTab::DevotionalsTab(state::Container& container, QWidget* parent)
    : StudioTabBody(container, parent) {
    setObjectName(QStringLiteral("devotionalsTab"));
    start();
}

int DevotionalsTab::cardRoom() const {
    // The cards stand in the scrolling area beside its vertical bar: its room
    // is kept whether the bar shows or not, so that the bar's coming never
    // puts the right-hand cards under it.
    return width() - style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
}

int DevotionalsTab::cardsPerRow() const {
    // One gap is added to the room because n cards need only n - 1 gaps. A room of 1223 gives 1235
    // / 412 = 2 cards, one of 1224 gives 1236 / 412 = 3. The lower bound of 1 also keeps build()
    // from dividing by zero.
    return std::max(1, (cardRoom() + kDayCardGap) / (kDayCardWidth + kDayCardGap));
}

QString DevotionalsTab::viewKey(const StudioState& state) const {
    // Width enters as a count of columns, so resizing within one count keeps the cards. The 0
    // stands for cards without the fixed width: just below 440 and just above it one card fits a
    // row, and without a mark of its own that change would go unnoticed.
    return panelKey(state, StudioPanel::devotional) + QLatin1Char('|') +
           QString::number(state.devoDays) + QLatin1Char('|') +
           QString::number(cardRoom() < kFullWidthBelow ? 0 : cardsPerRow());
}

QWidget* DevotionalsTab::build(const StudioState& state) {
    const StudioPalette pal;
    // The length row stands outside checked(), so a length can be chosen before anything is
    // generated.
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(studioText(QStringLiteral("Length"), pal.text(), 14, 600));
    row->addWidget(new StudioDaySelector(state.devoDays, [this](int days) {
        container_.notifier(studioControllerProvider).setDevoDays(days);
    }));
    row->addStretch();
    const int days = state.devoDays;
    // QList<int>(days, 4) in parentheses means as many skeletons as days, each of 4 lines; braces
    // would make a list of the two numbers. pal may be captured by reference because checked()
    // runs the function before it returns.
    auto* body = checked(
        state, StudioPanel::devotional,
        {kSelectTitle, kSelectMessage, QList<int>(days, 4), QStringLiteral("Devotional not yet"),
         QStringLiteral(
             "Generates up to 7 days from the sermon. Use Length to choose how many you see."),
         QStringLiteral("Generate devotional plan")},
        [this, days, &pal](const StudioGeneration& g) {
            const StudioItemGroups groups = g.itemsGrouped();
            const QStringList keys = exportlines::sortedDayKeys(groups);
            QList<QWidget*> parts{studioDisclaimer(QStringLiteral(
                "AI builds this devotional plan from the sermon. Review each day to be "
                "sure it reflects what was actually preached. You can copy any day and "
                "share it in your church WhatsApp or Telegram groups and chats."))};
            // Compared with the chosen length: 5 day groups and a length of 7 show the note for 5
            // days, while a length of 5 shows none.
            if (keys.size() < days) {
                auto* note = studioText(texts::supportNote(int(keys.size())), pal.muted(), 12);
                note->setObjectName(QStringLiteral("supportNote"));
                parts << note;
            }
            auto* grid = new QWidget;
            auto* flow = new QGridLayout(grid);
            flow->setContentsMargins(0, 0, 0, 0);
            flow->setSpacing(kDayCardGap);
            const int perRow = cardsPerRow();
            const bool full = cardRoom() < kFullWidthBelow;
            for (int i = 0; i < std::min<qsizetype>(days, keys.size()); ++i) {
                auto* card = dayCard(container_, exportlines::keyNumber(keys[i]),
                                     *groupItems(groups, keys[i]));
                if (!full)
                    card->setFixedWidth(kDayCardWidth);
                // With two cards a row, i = 3 lands in row 1, column 1. Aligned to the top, cards
                // of one row keep their own heights.
                flow->addWidget(card, i / perRow, i % perRow, Qt::AlignTop | Qt::AlignLeft);
            }
            // The empty column after the last card takes the spare width, which holds the cards
            // together at the left.
            flow->setColumnStretch(perRow, 1);
            parts << grid;
            return column(parts);
        });
    return scrolling(column({header, body}));
}

QuotesApplicationTab::QuotesApplicationTab(state::Container& container, QWidget* parent)
    : StudioTabBody(container, parent) {
    setObjectName(QStringLiteral("quotesTab"));
    start();
    // A change of the split moves the columns and bypasses the key, so no card is rebuilt for it.
    container_.listenWhile(this, studioLayoutProvider,
                           [this](const StudioLayoutState&) { placeColumns(); });
}

// A drag in progress overrides the stored split.
double QuotesApplicationTab::fraction() const {
    return dragFraction_.value_or(container_.read(studioLayoutProvider).qaSplit);
}

QString QuotesApplicationTab::viewKey(const StudioState& state) const {
    // Both panels share one key, so a change in either rebuilds both columns. The width counts
    // only as wide or narrow; resizing within one mode is left to placeColumns().
    return panelKey(state, StudioPanel::quotes) + QLatin1Char('|') +
           panelKey(state, StudioPanel::application) +
           (width() >= kQaStackBelow ? "|wide" : "|narrow");
}

// This member hides the free column() inside the class, which is why the free one is called with
// its full name. wide_ must be set before the call, as it decides the shape returned.
QWidget* QuotesApplicationTab::column(const StudioState& state, StudioPanel panel) {
    const QString title = panel == StudioPanel::quotes ? QStringLiteral("Quotes")
                                                       : QStringLiteral("Application points");
    const auto g = state.generationFor(panel);
    auto* head = new ui::InkBox(ui::Ink::of(ui::AppColors::subheaderBg));
    head->setObjectName(QStringLiteral("head"));
    auto* hrow = new QHBoxLayout(head);
    hrow->setContentsMargins(12, 8, 12, 8);
    auto* headTitle = studioHeading(title, ui::Ink(Qt::white, Qt::black), 16);
    headTitle->setObjectName(QStringLiteral("headTitle"));
    headTitle->setElide(true);
    hrow->addWidget(headTitle, 1);
    if (g && g->isComplete() && !g->items.isEmpty()) {
        auto* pill = studioPill(QStringLiteral("%1 found").arg(g->items.size()));
        pill->setObjectName(QStringLiteral("foundPill"));
        hrow->addWidget(pill, 0, Qt::AlignVCenter);
    }
    QWidget* body = checked(
        state, panel,
        {QStringLiteral("Nothing selected"),
         QStringLiteral("Tick a transcript on the left."),
         {3, 3, 3},
         title + QStringLiteral(" not yet"),
         QStringLiteral("Generate to see them here."),
         QStringLiteral("Generate ") + title,
         false},
        [this, panel, title](const StudioGeneration& gen) -> QWidget* {
            // A complete generation may still hold no items, a case checked() does not catch.
            if (gen.items.isEmpty())
                return studioEmptyState(QStringLiteral("No ") + title + QStringLiteral(" found"),
                                        QStringLiteral("Try a different selection."));
            QList<QWidget*> parts{studioDisclaimer(
                panel == StudioPanel::quotes
                    ? QStringLiteral("AI helps extract these quotes, cleaning up grammatical "
                                     "errors and filler words. Review each one to be sure it is "
                                     "consistent with the sermon. You can copy any quote and share "
                                     "it in your church WhatsApp or Telegram groups and chats.")
                    : QStringLiteral("AI generates these application points from the sermon. "
                                     "Review each one to be sure it reflects what was actually "
                                     "preached. You can copy any point and share it in your church "
                                     "WhatsApp or Telegram groups and chats."))};
            for (const auto& item : gen.items) {
                const QString text = item.text;
                auto* card =
                    new StudioCard(container_, QStringLiteral("Copy"), [text] { return text; });
                card->setObjectName(QStringLiteral("itemCard"));
                auto* label = studioText(text, StudioPalette{}.text());
                label->setTextInteractionFlags(Qt::TextSelectableByMouse);
                card->body()->addWidget(label);
                parts << card;
            }
            return ::qv::studio::column(parts);
        });
    // Stacked, heading and body are plain blocks and the scroll area in build() moves them
    // together. Side by side, each body scrolls by itself beneath a heading that stays in place.
    if (!wide_)
        return ::qv::studio::column({head, body}, 0);
    auto* col = new QWidget;
    auto* v = new QVBoxLayout(col);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(head);
    v->addWidget(scrolling(body), 1);
    return col;
}

QWidget* QuotesApplicationTab::build(const StudioState& state) {
    wide_ = width() >= kQaStackBelow;
    // The old grip and columns are about to be deleted by redraw(). Clearing or replacing the
    // pointers here keeps placeColumns() and the accessors from reaching widgets of the former
    // layout.
    grip_ = nullptr;
    if (!wide_) {
        quotesColumn_ = nullptr;
        applicationColumn_ = nullptr;
        auto* gap = new QWidget;
        gap->setFixedHeight(12);
        return scrolling(::qv::studio::column(
            {column(state, StudioPanel::quotes), gap, column(state, StudioPanel::application)}, 0));
    }
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    quotesColumn_ = column(state, StudioPanel::quotes);
    quotesColumn_->setObjectName(QStringLiteral("quotesColumn"));
    applicationColumn_ = column(state, StudioPanel::application);
    grip_ = new ui::ColumnSplitGrip(
        {[this](double dx) {
             // dx is added to the present width of the column and turned back into a fraction.
             // With 1000 usable pixels, a column of 500 and a dx of 30 give 0.53. The limits of
             // 0.15 and 0.85 apply before those in pixels of quotesColumnWidth().
             const double usable = width() - ui::ColumnSplitGrip::kWidth;
             dragFraction_ = std::clamp((quotesColumn_->width() + dx) / usable, 0.15, 0.85);
             placeColumns();
         },
         [this] {
             if (!dragFraction_)
                 return;
             // The split is stored once at the end of the drag, not at each move. The reset comes
             // before setQaSplit(), so that placeColumns() reads the stored split again.
             const double value = *dragFraction_;
             dragFraction_.reset();
             container_.notifier(studioLayoutProvider).setQaSplit(value);
             placeColumns();
         },
         true});
    h->addWidget(quotesColumn_);
    h->addWidget(grip_);
    h->addWidget(applicationColumn_, 1);
    placeColumns();
    return row;
}

void QuotesApplicationTab::placeColumns() {
    if (!quotesColumn_)
        return;
    // Only the quotes column gets a fixed width; the application column takes the rest through its
    // stretch factor.
    quotesColumn_->setFixedWidth(int(std::lround(quotesColumnWidth(width(), fraction()))));
}

void QuotesApplicationTab::resizeEvent(QResizeEvent* event) {
    // The base class goes first: it may rebuild and swap the columns, and the width must then be
    // set on the new one.
    StudioTabBody::resizeEvent(event);
    placeColumns();
}

} // namespace qv::studio

#include "moc_studio_tabs.cpp"
