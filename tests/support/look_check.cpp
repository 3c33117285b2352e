#include "support/look_check.h"

#include "support/drawn_text_recorder.h"

#include "core/ui/app_colors.h"
#include "core/ui/app_notification.h"
#include "core/ui/paint_util.h"
#include "core/ui/quorvantis_tooltip.h"
#include "core/ui/scaled_text.h"
#include "core/ui/theme_host.h"
#include "core/ui/wrapped_text.h"
#include "support/test_util.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLineSeries>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStackedLayout>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextBoundaryFinder>
#include <QTextEdit>
#include <QToolButton>
#include <QWidget>
#include <QXYSeries>
#include <algorithm>
#include <cmath>

namespace qv::test {

namespace {

// Rounding of fractional layouts is not a cut.
constexpr int kSlack = 1;

// Cutting a text with an ellipsis is fine for free text (a verse preview, a
// file or song name in a list) while enough of it is left to tell it apart,
// but a short text is a title, a label or a name a user expects to read whole.
constexpr int kShortText = 24; // characters; up to this a cut is a defect
constexpr int kLeastLeft = 12; // characters a cut longer text still shows

// A word of up to this many characters is an everyday word: a column that has
// to split one (with a hyphen) is too narrow to be read, whatever its rule
// for words wider than a line.
constexpr int kEverydayWord = 12;

// Why a cut text cannot be read, or empty when it can.
QString judgeElision(const QString& whole, const QString& shown) {
    if (shown == whole)
        return {};
    QString left = shown;
    left.remove(QChar(0x2026));
    left = left.trimmed();
    const qsizetype length = whole.trimmed().size();
    if (length <= kShortText)
        return QStringLiteral("elided title");
    if (left.size() < kLeastLeft)
        return QStringLiteral("elided to a stub");
    return {};
}

QString sizeText(QSize s) {
    return QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
}

QString rectText(const QRectF& r) {
    return QStringLiteral("%1,%2 %3x%4")
        .arg(r.x(), 0, 'f', 1)
        .arg(r.y(), 0, 'f', 1)
        .arg(r.width(), 0, 'f', 1)
        .arg(r.height(), 0, 'f', 1);
}

QString step(const QWidget* w) {
    QString s = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        return s + QLatin1Char('#') + w->objectName();
    // Unnamed: its place among the siblings of its class.
    if (const QWidget* parent = w->parentWidget()) {
        int index = 0;
        for (const QObject* o : parent->children()) {
            if (o == w)
                break;
            if (o->isWidgetType() && o->metaObject() == w->metaObject())
                ++index;
        }
        s += QStringLiteral("[%1]").arg(index);
    }
    return s;
}

QString pathOf(const QWidget* w, const QWidget* root) {
    QStringList steps;
    for (const QWidget* at = w; at; at = at->parentWidget()) {
        steps.prepend(step(at));
        if (at == root)
            break;
    }
    return steps.join(QLatin1Char('/'));
}

// The text a button shows, without its mnemonic marks.
QString shownText(QString text) {
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

QSize textSize(const QFontMetrics& fm, const QString& text) {
    int width = 0;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& line : lines)
        width = std::max(width, fm.horizontalAdvance(line));
    return QSize(width, fm.height() * int(lines.size()));
}

bool drawsNothing(QWidget* w) {
    if (w->width() <= 0 || w->height() <= 0)
        return true;
    QImage img(w->size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    w->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    const QRgb first = img.pixel(0, 0);
    for (int y = 0; y < img.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (line[x] != first)
                return false;
    }
    return true;
}

// QLineEdit's own style option (its frame and read-only state), as its paint
// event builds it; the function is protected, its address is not.
struct LineEditOption : QLineEdit {
    using QLineEdit::cursorRect;
    using QLineEdit::initStyleOption;
};

// The width a line edit gives its placeholder: the style's contents box less
// the text margins, the room of its visible side widgets (action buttons) and
// the two pixels QLineEdit keeps on each side, as its paint event has it.
int placeholderRoom(const QLineEdit* edit) {
    QStyleOptionFrame option;
    (edit->*(&LineEditOption::initStyleOption))(&option);
    QRect r = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    r = r.marginsRemoved(edit->textMargins());
    for (const QObject* child : edit->children()) {
        const auto* side = qobject_cast<const QWidget*>(child);
        if (!side || side->isWindow() || !side->isVisibleTo(edit))
            continue;
        const QRect g = side->geometry();
        if (g.center().x() < edit->width() / 2)
            r.setLeft(std::max(r.left(), g.right() + 1));
        else
            r.setRight(std::min(r.right(), g.left() - 1));
    }
    constexpr int kLineEditMargin = 2;
    return r.width() - 2 * kLineEditMargin;
}

// Relative luminance of a colour, sRGB by the W3C formula.
double relativeLuminance(const QColor& c) {
    const auto channel = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// How far a control drawn without a word (an icon, a swatch, a switch) must
// stand from what is behind it to be seen at all: under 1.5:1 its shape is
// lost (a white square on a pale band measures 1.1:1). Dimmed icons lie
// above it.
constexpr double kLeastControlContrast = 1.5;

// How far a dialog's edge must stand from the page it lies on: a line, not
// a text, and seen along its whole length.
constexpr double kLeastEdgeContrast = 1.3;

// A text box small enough to hold no readable glyph is not measured.
constexpr int kLeastTextBox = 4;

// A text of marks only (a bullet, a dash between two words) is no text to read.
bool hasLetterOrDigit(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

bool isScrollViewport(const QWidget* w) {
    const auto* area = qobject_cast<const QAbstractScrollArea*>(w ? w->parentWidget() : nullptr);
    return area && area->viewport() == w;
}

// The content box of a line edit as its paint event has it (the style's, less
// the text margins): the room its text and placeholder are drawn in.
QRect lineEditContents(const QLineEdit* edit) {
    QStyleOptionFrame option;
    (edit->*(&LineEditOption::initStyleOption))(&option);
    return edit->style()
        ->subElementRect(QStyle::SE_LineEditContents, &option, edit)
        .marginsRemoved(edit->textMargins());
}

bool isWordCharacter(QChar c) {
    return c.isLetterOrNumber() || c.isMark();
}

// The widest piece of a text between two places where a line may break.
QString widestUnbreakable(const QString& text, const QFontMetrics& metrics) {
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    QString widest;
    int widestWidth = -1;
    qsizetype from = 0;
    while (from < text.size()) {
        qsizetype to = breaks.toNextBoundary();
        if (to <= from)
            to = text.size();
        const QString piece = text.mid(from, to - from).trimmed();
        const int width = metrics.horizontalAdvance(piece);
        if (width > widestWidth) {
            widest = piece;
            widestWidth = width;
        }
        from = to;
    }
    return widest;
}

// The families the program ships (its type and the live screen's faces).
QSet<QString> programFamilies() {
    QSet<QString> families;
    // Application fonts are numbered from 0 as they are added.
    for (int id = 0; id < 1024; ++id)
        for (const QString& family : QFontDatabase::applicationFontFamilies(id))
            families.insert(family);
    return families;
}

// Whether a widget lies in a layout of its parent (directly or in a nested
// layout), and in which: laid-out siblings must not overlap; hand-placed ones
// (a badge over a corner, a layer over a page) may.
const QLayout* layoutHolding(const QLayout* layout, const QWidget* w) {
    if (!layout)
        return nullptr;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (!item)
            continue;
        if (item->widget() == w)
            return layout;
        if (const QLayout* inner = layoutHolding(item->layout(), w))
            return inner;
    }
    return nullptr;
}

bool isDialogWindow(const QWidget* w) {
    const Qt::WindowType type = w->windowType();
    return type == Qt::Dialog || type == Qt::Sheet;
}

class Checker {
public:
    Checker(QWidget* root, const LookCheckOptions& options) : root_(root), options_(options) {}

    std::vector<LookFinding> run() {
        settle();
        renderAndListen();
        if (!options_.contrastOnly)
            checkPlacement();
        checkDialogEdge();
        walk(root_);
        collectDrawnTexts();
        checkContrast();
        checkWholePages();
        checkInView();
        std::vector<LookFinding> kept;
        QSet<QString> seen;
        for (LookFinding& f : findings_) {
            const bool ignored =
                std::any_of(options_.ignoredPaths.begin(), options_.ignoredPaths.end(),
                            [&](const QString& p) { return f.path.contains(p); });
            const QString key = f.path + QLatin1Char('|') + f.what + QLatin1Char('|') + f.text;
            if (!ignored && !seen.contains(key)) {
                seen.insert(key);
                kept.push_back(std::move(f));
            }
        }
        return kept;
    }

private:
    void settle() {
        // Pending layout requests and deferred resizes, as showing would run them.
        for (int i = 0; i < 3; ++i) {
            QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QApplication::sendPostedEvents();
        }
        if (root_->layout())
            root_->layout()->activate();
    }

    void add(const QWidget* w, const QString& what, const QString& text, const QString& detail) {
        findings_.push_back(LookFinding{pathOf(w, root_), what, text, detail});
    }

    void renderAndListen() {
        const auto previous =
            ui::setPaintedTextListener([this](const ui::PaintedText& t) { painted_.push_back(t); });
        shot_ = renderNotingTexts(root_, drawn_);
        ui::setPaintedTextListener(previous);
        for (const ui::PaintedText& t : painted_)
            checkPainted(t);
        if (!options_.shotName.isEmpty()) {
            QDir().mkpath(lookShotsFolder());
            shot_.save(
                QDir(lookShotsFolder()).filePath(options_.shotName + QStringLiteral(".png")));
        }
    }

    // The part of a box of w that the rendering shows, in the root's
    // coordinates: clipped by every parent (a scrolled list shows what is in
    // its viewport only).
    QRect shownBox(const QWidget* w, const QRect& local) const {
        if (w != root_ && !root_->isAncestorOf(w))
            return {};
        QRect r = local.translated(w->mapTo(root_, QPoint(0, 0)));
        for (const QWidget* at = w; at && at != root_; at = at->parentWidget()) {
            const QWidget* parent = at->parentWidget();
            if (!parent)
                break;
            r &= QRect(parent->mapTo(root_, QPoint(0, 0)), parent->size());
        }
        return r & root_->rect();
    }

    // Another widget drawn over the text (an overlay's barrier, a sheet):
    // what lies beneath is not what the user reads now.
    bool covered(const QWidget* w, const QRect& box) const {
        // A tooltip lets the pointer through, so no hit test finds it; the
        // text under it (or under its shadow) is not what is read while it
        // shows.
        for (const ui::TooltipBubble* bubble : root_->findChildren<ui::TooltipBubble*>())
            if (bubble != w && bubble->isVisibleTo(root_) && !bubble->isAncestorOf(w) &&
                QRect(bubble->mapTo(root_, QPoint(0, 0)), bubble->size()).intersects(box))
                return true;
        const QWidget* top = root_->childAt(box.center());
        if (!top || top == w)
            return false;
        return !w->isAncestorOf(top) && !top->isAncestorOf(w);
    }

    // A text drawn at `whole` (in the root's coordinates), of which `shown`
    // is left by the painter's clip.
    void addText(const QWidget* w, const QRect& whole, QRect shown, const QString& text,
                 double least) {
        if (!hasLetterOrDigit(text) || !w->isEnabled())
            return;
        shown &= shownBox(w, w->rect());
        if (shown.width() < kLeastTextBox || shown.height() < kLeastTextBox || covered(w, shown))
            return;
        // Mostly scrolled or folded out of sight: the sliver left shows too
        // little of the text to measure it against what is behind.
        const qint64 area = qint64(whole.width()) * whole.height();
        if (2 * qint64(shown.width()) * shown.height() < area)
            return;
        texts_.push_back({w, shown, text, least});
    }

    // Every text the rendering drew, by the widget whose paint event drew it:
    // labels, buttons and fields as much as texts a widget paints itself, the
    // rows of item views and the labels of charts.
    void collectDrawnTexts() {
        for (const DrawnText& t : drawn_) {
            QWidget* w = t.widget.data();
            if (!w || (w != root_ && !root_->isAncestorOf(w)) ||
                (w != root_ && !w->isVisibleTo(root_)))
                continue;
            QRect shown = t.shown.toAlignedRect();
            if (auto* edit = qobject_cast<QLineEdit*>(w))
                shown = beside(shown, cursorBox(edit));
            addText(w, t.whole.toAlignedRect(), shown, t.text,
                    leastContrastFor(t.pixelSize, t.weight));
        }
    }

    // A page that must fit the window at this size and scrolls instead:
    // what lies past its viewport is cut off until the operator scrolls.
    void checkWholePages() {
        for (const QString& name : options_.wholePages)
            for (QAbstractScrollArea* area : root_->findChildren<QAbstractScrollArea*>(name)) {
                if (!area->isVisibleTo(root_))
                    continue;
                const int down = area->verticalScrollBar()->maximum();
                const int sideways = area->horizontalScrollBar()->maximum();
                if (down <= 0 && sideways <= 0)
                    continue;
                const QWidget* content = area->viewport();
                if (auto* scroll = qobject_cast<QScrollArea*>(area); scroll && scroll->widget())
                    content = scroll->widget();
                add(area, QStringLiteral("page scrolls"), QString(),
                    QStringLiteral("content %1 in a viewport of %2: scrolls %3 px down and %4 px "
                                   "sideways")
                        .arg(sizeText(content->size()), sizeText(area->viewport()->size()))
                        .arg(down)
                        .arg(sideways));
            }
    }

    // A control that must be in view whole: any part of it that a parent
    // (a scrolled page, a too short panel) or the window cuts is out of
    // the operator's reach.
    void checkInView() {
        for (const QString& name : options_.inView) {
            const QList<QWidget*> found = root_->findChildren<QWidget*>(name);
            bool shown = false;
            for (QWidget* w : found) {
                if (!w->isVisibleTo(root_))
                    continue;
                shown = true;
                const QRect box = shownBox(w, w->rect());
                if (box.size() != w->size())
                    add(w, QStringLiteral("out of view"), textOf(w),
                        QStringLiteral("shows %1 of %2 at %3")
                            .arg(sizeText(box.size()), sizeText(w->size()),
                                 rectText(QRectF(QRect(w->mapTo(root_, QPoint()), w->size())))));
            }
            if (!shown)
                add(root_, QStringLiteral("out of view"), name,
                    QStringLiteral("no shown widget of that name"));
        }
    }

    // A focused field's caret where it stands in the root, or none.
    QRect cursorBox(QLineEdit* edit) const {
        if (!edit->hasFocus())
            return {};
        const QRect caret = (edit->*(&LineEditOption::cursorRect))();
        return caret.translated(edit->mapTo(root_, QPoint(0, 0)));
    }

    // A text's box without the caret drawn at one of its ends: the caret is
    // no pixel of the text.
    static QRect beside(QRect box, const QRect& caret) {
        if (caret.isEmpty() || !box.intersects(caret))
            return box;
        if (caret.center().x() < box.center().x())
            box.setLeft(caret.right() + 1);
        else
            box.setRight(caret.left() - 1);
        return box;
    }

    void checkContrast() {
        // QV_LOOK_TRACE=<pattern>: every measured text matching it is told
        // with its contrast, found or not (why a text passed).
        const QRegularExpression trace(qEnvironmentVariable("QV_LOOK_TRACE"));
        const bool tracing = !trace.pattern().isEmpty() && trace.isValid();
        for (const ShownText& t : texts_) {
            const DrawnContrast c = measureDrawnContrast(shot_, t.box);
            if (tracing && trace.match(t.text).hasMatch())
                qInfo().noquote() << QStringLiteral(
                                         "look trace: \"%1\" %2:1 (needs %3), %4 on %5 in %6 (%7)")
                                         .arg(t.text)
                                         .arg(c.ratio, 0, 'f', 2)
                                         .arg(t.least, 0, 'f', 1)
                                         .arg(c.text.name(), c.background.name(), rectText(t.box),
                                              pathOf(t.widget, root_));
            if (c.ratio >= t.least)
                continue;
            add(t.widget, QStringLiteral("text hard to read"), t.text,
                QStringLiteral("contrast %1:1 (needs %2), %3 on %4 in %5")
                    .arg(c.ratio, 0, 'f', 2)
                    .arg(t.least, 0, 'f', 1)
                    .arg(c.text.name(), c.background.name(), rectText(t.box)));
        }
    }

    void checkPainted(const ui::PaintedText& t) {
        const QWidget* owner = nullptr;
        for (QWidget* w : root_->findChildren<QWidget*>())
            if (static_cast<const QPaintDevice*>(w) == t.device)
                owner = w;
        if (static_cast<const QPaintDevice*>(root_) == t.device)
            owner = root_;
        const QWidget* at = owner ? owner : root_;
        if (options_.contrastOnly)
            return;
        const QRectF room =
            t.device ? QRectF(0, 0, t.device->width(), t.device->height()) : QRectF(at->rect());
        const auto inside = [](const QRectF& inner, const QRectF& outer) {
            return inner.left() >= outer.left() - 0.5 && inner.top() >= outer.top() - 0.5 &&
                   inner.right() <= outer.right() + 0.5 && inner.bottom() <= outer.bottom() + 0.5;
        };
        const QString cut = t.cut ? judgeElision(t.text, t.shown) : QString();
        if (!cut.isEmpty())
            add(at, cut, t.text,
                QStringLiteral("shows \"%1\" in %2").arg(t.shown, rectText(t.box)));
        if (!inside(t.drawn, t.box))
            add(at, QStringLiteral("painted text overflows its box"), t.text,
                QStringLiteral("needs %1, box %2").arg(rectText(t.drawn), rectText(t.box)));
        else if (!inside(t.drawn.intersected(t.box), room))
            add(at, QStringLiteral("painted text outside its widget"), t.text,
                QStringLiteral("drawn %1, widget %2").arg(rectText(t.drawn), rectText(room)));
        checkWordBreaks(at, t);
    }

    // A line that ends between two letters of a word: right only when the
    // word alone is wider than the line, and then with a hyphen.
    void checkWordBreaks(const QWidget* at, const ui::PaintedText& t) {
        if (t.lines.size() < 2 || t.lineWidth <= 0)
            return;
        const QString& text = t.text;
        const QFontMetricsF metrics(t.font);
        for (size_t i = 0; i + 1 < t.lines.size(); ++i) {
            const int end = t.lines[i].start + t.lines[i].length;
            if (end <= 0 || end >= text.size() || !isWordCharacter(text.at(end - 1)) ||
                !isWordCharacter(text.at(end)))
                continue;
            QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
            breaks.setPosition(end);
            if (breaks.isAtBoundary())
                continue;
            int from = end, to = end;
            while (from > 0 && isWordCharacter(text.at(from - 1)))
                --from;
            while (to < text.size() && isWordCharacter(text.at(to)))
                ++to;
            const QString word = text.mid(from, to - from);
            const QString split =
                text.mid(from, end - from) + QLatin1Char('|') + text.mid(end, to - end);
            const double needs = metrics.horizontalAdvance(word);
            if (needs <= t.lineWidth - kSlack)
                add(at, QStringLiteral("word broken though it fits a line"), t.text,
                    QStringLiteral("\"%1\" needs %2 of a %3 line")
                        .arg(split)
                        .arg(needs, 0, 'f', 1)
                        .arg(t.lineWidth, 0, 'f', 1));
            else if (!t.lines[i].hyphen)
                add(at, QStringLiteral("word split without a hyphen"), t.text,
                    QStringLiteral("\"%1\" in a %2 line").arg(split).arg(t.lineWidth, 0, 'f', 1));
            else if (word.size() <= kEverydayWord)
                add(at, QStringLiteral("column too narrow for its words"), t.text,
                    QStringLiteral("\"%1\" split in a %2 line")
                        .arg(split)
                        .arg(t.lineWidth, 0, 'f', 1));
        }
    }

    // A dialog opened over the program stands over it, not in a corner of the
    // screen: centred on its parent window, as far as the screen allows.
    void checkPlacement() {
        if (!root_->isWindow() || !isDialogWindow(root_) || !root_->parentWidget())
            return;
        const QWidget* owner = root_->parentWidget()->window();
        if (!owner->isVisible() || !root_->isVisible())
            return;
        const QRect over = owner->frameGeometry();
        const QRect frame = root_->frameGeometry();
        QPoint want = over.center() - QPoint(frame.width() / 2, frame.height() / 2);
        if (const QScreen* screen = owner->screen()) {
            const QRect room = screen->availableGeometry();
            want.setX(std::max(room.left(), std::min(want.x(), room.right() + 1 - frame.width())));
            want.setY(std::max(room.top(), std::min(want.y(), room.bottom() + 1 - frame.height())));
        }
        const QPoint off = frame.topLeft() - want;
        if (std::abs(off.x()) > over.width() / 10 || std::abs(off.y()) > over.height() / 10)
            add(root_, QStringLiteral("window placed away from its parent"), windowTitleOf(root_),
                QStringLiteral("at %1, its parent at %2").arg(rectText(frame), rectText(over)));
    }

    static QString windowTitleOf(const QWidget* w) { return w->windowTitle(); }

    // A dialog window lies over the program's page: its outermost pixels
    // must set it apart from that page, or it blends into what it covers (a
    // card fill of #F8FAFC on a white page has no visible edge).
    void checkDialogEdge() {
        if (!root_->isWindow() || !isDialogWindow(root_) || !root_->parentWidget() ||
            shot_.width() < 3 || shot_.height() < 3)
            return;
        const QColor page = root_->parentWidget()->window()->palette().color(QPalette::Window);
        QHash<QRgb, int> counts;
        const QImage pixels = shot_.convertToFormat(QImage::Format_RGB32);
        const auto count = [&](int x, int y) { ++counts[pixels.pixel(x, y) | 0xFF000000u]; };
        for (int x = 0; x < pixels.width(); ++x) {
            count(x, 0);
            count(x, pixels.height() - 1);
        }
        for (int y = 1; y + 1 < pixels.height(); ++y) {
            count(0, y);
            count(pixels.width() - 1, y);
        }
        QRgb edge = 0;
        int most = -1;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() > most) {
                most = it.value();
                edge = it.key();
            }
        const double ratio = contrastRatio(QColor::fromRgb(edge), page);
        if (ratio < kLeastEdgeContrast)
            add(root_, QStringLiteral("dialog without an edge"), windowTitleOf(root_),
                QStringLiteral("its edge %1 on the page's %2: %3:1")
                    .arg(QColor::fromRgb(edge).name(), page.name())
                    .arg(ratio, 0, 'f', 2));
    }

    void walk(QWidget* w) {
        if (w != root_ && !w->isVisibleTo(root_))
            return;
        // A widget of no size shows nothing, nor anything inside it (a column
        // kept in the tree, folded away).
        if (w != root_ && (w->width() <= 0 || w->height() <= 0))
            return;
        if (!options_.contrastOnly)
            checkSizes(w);
        checkControlShows(w);
        if (auto* chart = qobject_cast<QChartView*>(w))
            checkChartLabels(chart);
        for (QObject* child : w->children()) {
            auto* cw = qobject_cast<QWidget*>(child);
            // Other windows (popups, dialogs) are checked as roots of their own.
            if (cw && !cw->isWindow())
                walk(cw);
        }
    }

    void checkSizes(QWidget* w) {
        if (w != root_ && !w->isWindow())
            checkInsideParent(w);
        if (auto* label = qobject_cast<QLabel*>(w))
            checkLabel(label);
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            checkButton(button);
        else if (auto* combo = qobject_cast<QComboBox*>(w))
            checkSqueezed(combo, combo->currentText());
        else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            checkPlaceholder(edit);
            checkLineHeight(edit);
        }
        if (auto* wrapped = qobject_cast<ui::WrappedText*>(w); wrapped && wrapped->isCapped())
            add(w, QStringLiteral("wrapped text cut short"), wrapped->text(),
                QStringLiteral("needs more than its %1 lines at %2 px")
                    .arg(wrapped->maxLines())
                    .arg(w->width()));
        checkFont(w);
        checkOverlaps(w);
        if (auto* area = qobject_cast<QScrollArea*>(w))
            checkScrollContent(area);
    }

    // A control drawn without a word (an icon, a swatch) must stand apart
    // from what is behind it: a white square on a pale band is a button no
    // one sees.
    void checkControlShows(QWidget* w) {
        const bool clickable =
            qobject_cast<QAbstractButton*>(w) ||
            (w->testAttribute(Qt::WA_SetCursor) && w->cursor().shape() == Qt::PointingHandCursor);
        if (!clickable || !w->isEnabled() || w == root_)
            return;
        if (auto* button = qobject_cast<QAbstractButton*>(w); button && !button->text().isEmpty())
            return;
        for (const QObject* child : w->children())
            if (const auto* cw = qobject_cast<const QWidget*>(child);
                cw && !cw->isWindow() && cw->isVisibleTo(w))
                return; // a row or card with contents of its own
        const QRect box = shownBox(w, w->rect());
        if (box.width() < kLeastTextBox || box.height() < kLeastTextBox || covered(w, box) ||
            2 * qint64(box.width()) * box.height() < qint64(w->width()) * w->height())
            return;
        const DrawnContrast c = measureDrawnContrast(shot_, box);
        if (c.ratio >= kLeastControlContrast)
            return;
        add(w, QStringLiteral("control hard to see"), w->accessibleName(),
            QStringLiteral("contrast %1:1, %2 on %3 in %4")
                .arg(c.ratio, 0, 'f', 2)
                .arg(c.text.name(), c.background.name(), rectText(box)));
    }

    // Labels a chart places itself (its reference and deploy lines' names)
    // must stay inside the chart and clear of its curves.
    void checkChartLabels(QChartView* view) {
        QChart* chart = view->chart();
        if (!chart || !view->scene())
            return;
        QList<QPolygonF> curves;
        for (QAbstractSeries* series : chart->series()) {
            if (!series->isVisible())
                continue;
            auto* area = qobject_cast<QAreaSeries*>(series);
            QXYSeries* xy = area ? static_cast<QXYSeries*>(area->upperSeries())
                                 : qobject_cast<QXYSeries*>(series);
            const QPen pen = area ? area->pen() : (xy ? xy->pen() : QPen());
            if (!xy || pen.style() != Qt::SolidLine)
                continue; // dashed reference and deploy lines are drawn under labels on purpose
            const auto at = [&](const QPointF& point) {
                return QPointF(
                    view->mapFromScene(chart->mapToScene(chart->mapToPosition(point, series))));
            };
            QPolygonF curve;
            const QList<QPointF> points = xy->points();
            for (const QPointF& point : points)
                curve << at(point);
            // An area's pen also runs down its ends to the axis.
            if (area && !area->lowerSeries() && !points.isEmpty())
                curve << at({points.last().x(), 0}) << at({points.first().x(), 0}) << curve.first();
            curves << curve;
        }
        const QRectF room(view->viewport()->rect());
        for (QGraphicsItem* item : view->scene()->items()) {
            auto* simple = dynamic_cast<QGraphicsSimpleTextItem*>(item);
            if (!simple || !item->isVisible() || simple->text().trimmed().isEmpty())
                continue;
            const QRectF box = view->mapFromScene(item->sceneBoundingRect()).boundingRect();
            if (!room.adjusted(-kSlack, -kSlack, kSlack, kSlack).contains(box))
                add(view, QStringLiteral("chart label cut"), simple->text(),
                    QStringLiteral("label %1 in a chart of %2").arg(rectText(box), rectText(room)));
            for (const QPolygonF& curve : curves)
                if (crosses(curve, box)) {
                    add(view, QStringLiteral("chart label crossed by a line"), simple->text(),
                        QStringLiteral("a curve runs through %1").arg(rectText(box)));
                    break;
                }
        }
    }

    static bool crosses(const QPolygonF& curve, const QRectF& box) {
        const QLineF edges[] = {{box.topLeft(), box.topRight()},
                                {box.topRight(), box.bottomRight()},
                                {box.bottomRight(), box.bottomLeft()},
                                {box.bottomLeft(), box.topLeft()}};
        for (qsizetype i = 0; i + 1 < curve.size(); ++i) {
            const QLineF segment(curve[i], curve[i + 1]);
            if (box.contains(segment.p1()) || box.contains(segment.p2()))
                return true;
            for (const QLineF& edge : edges)
                if (segment.intersects(edge, nullptr) == QLineF::BoundedIntersection)
                    return true;
        }
        return false;
    }

    void checkInsideParent(QWidget* w) {
        QWidget* parent = w->parentWidget();
        if (!parent || isScrollViewport(parent) || w->width() <= 0 || w->height() <= 0)
            return;
        const QRect r = w->geometry().adjusted(kSlack, kSlack, -kSlack, -kSlack);
        if (!parent->rect().contains(r))
            add(w, QStringLiteral("outside its parent"), textOf(w),
                QStringLiteral("geometry %1 in parent of %2")
                    .arg(rectText(w->geometry()), sizeText(parent->size())));
    }

    static QString textOf(const QWidget* w) {
        if (const auto* label = qobject_cast<const QLabel*>(w))
            return label->text();
        if (const auto* button = qobject_cast<const QAbstractButton*>(w))
            return shownText(button->text());
        return {};
    }

    void checkLabel(QLabel* label) {
        const bool hasPixmap = !label->pixmap().isNull();
        if (label->text().isEmpty() && !hasPixmap)
            return;
        if (hasPixmap && label->hasScaledContents())
            return;
        const QSize size = label->size();
        // A label too narrow to be painted at all cuts its text to nothing.
        const auto* styled = qobject_cast<const ui::StyledLabel*>(label);
        if (styled && styled->elides() && !label->text().isEmpty()) {
            const QString shown = label->fontMetrics().elidedText(
                label->text(), Qt::ElideRight, std::max(0, label->contentsRect().width()));
            const QString cut = judgeElision(label->text(), shown);
            if (!cut.isEmpty())
                add(label, cut, label->text(),
                    QStringLiteral("shows \"%1\" in %2")
                        .arg(shown, rectText(label->contentsRect())));
        }
        const QVariant whole = label->property(ui::kElidedFrom);
        if (whole.isValid()) {
            const QString cut = judgeElision(whole.toString(), label->text());
            if (!cut.isEmpty())
                add(label, cut, whole.toString(),
                    QStringLiteral("shows \"%1\" in %2").arg(label->text(), sizeText(size)));
        }
        if (label->wordWrap() && !label->text().isEmpty()) {
            // A wrapped label breaks only where the text allows (between
            // words, after a slash or a hyphen): a piece between two such
            // places that is wider than the label runs past its edge, cut.
            const int room = label->contentsRect().width() - 2 * label->margin();
            if (label->textFormat() == Qt::PlainText || !Qt::mightBeRichText(label->text())) {
                const QString piece = widestUnbreakable(label->text(), label->fontMetrics());
                const int needs = label->fontMetrics().horizontalAdvance(piece);
                if (needs > room + kSlack)
                    add(label, QStringLiteral("word cut at the label's edge"), label->text(),
                        QStringLiteral("\"%1\" needs %2, has %3").arg(piece).arg(needs).arg(room));
            }
            const int needed = label->heightForWidth(size.width());
            if (needed > size.height() + kSlack)
                add(label, QStringLiteral("clipped text"), label->text(),
                    QStringLiteral("wrapped at %1 needs height %2, has %3")
                        .arg(size.width())
                        .arg(needed)
                        .arg(size.height()));
            return;
        }
        // A label that may be narrower than its text cuts it on purpose (an
        // ellipsis); it still needs its height.
        const QSize hint = label->sizeHint();
        const QSize least = label->minimumSizeHint();
        const int width = least.width() < hint.width() ? least.width() : hint.width();
        if (width > size.width() + kSlack || hint.height() > size.height() + kSlack)
            add(label,
                hasPixmap && label->text().isEmpty() ? QStringLiteral("clipped icon")
                                                     : QStringLiteral("clipped text"),
                label->text(),
                QStringLiteral("needs %1, has %2").arg(sizeText(hint), sizeText(size)));
    }

    // A line edit draws its text in its content box, cut to it: a box lower
    // than a line of its font cuts the text's top and bottom.
    void checkLineHeight(QLineEdit* edit) {
        const int room = lineEditContents(edit).height();
        const int needs = edit->fontMetrics().height();
        if (room + kSlack < needs)
            add(edit, QStringLiteral("clipped text"),
                edit->text().isEmpty() ? edit->placeholderText() : edit->text(),
                QStringLiteral("a line needs height %1, the field's text box has %2")
                    .arg(needs)
                    .arg(room));
    }

    // Text in a face the program does not ship (the system's), where it draws
    // its own typography (Nunito, Baloo 2, Inter). A document's own fonts (a
    // note's editor) and a monospaced face chosen on purpose are left alone.
    void checkFont(QWidget* w) {
        if (qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w))
            return;
        QString text;
        if (auto* label = qobject_cast<QLabel*>(w))
            text = label->pixmap().isNull() ? label->text() : QString();
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            text = shownText(button->text());
        else if (auto* edit = qobject_cast<QLineEdit*>(w))
            text = edit->text().isEmpty() ? edit->placeholderText() : edit->text();
        else if (auto* combo = qobject_cast<QComboBox*>(w))
            text = combo->currentText();
        else if (auto* view = qobject_cast<QAbstractItemView*>(w))
            text = view->model() && view->model()->rowCount() > 0
                       ? view->model()->index(0, 0).data().toString()
                       : QString();
        else if (auto* header = qobject_cast<QHeaderView*>(w))
            text = header->model() && header->count() > 0
                       ? header->model()->headerData(0, header->orientation()).toString()
                       : QString();
        if (text.trimmed().isEmpty() || !typographyJudged())
            return;
        const QFontInfo info(w->font());
        if (info.fixedPitch() || families_.contains(info.family()))
            return;
        add(w, QStringLiteral("default font"), text,
            QStringLiteral("drawn in %1, not the program's typography").arg(info.family()));
    }

    // Only where the program's look is in force (its type is the
    // application's font): a bare widget in a unit test has the system's.
    bool typographyJudged() {
        if (!typographyKnown_) {
            typographyKnown_ = true;
            families_ = programFamilies();
            judgeTypography_ = families_.contains(QFontInfo(QApplication::font()).family());
        }
        return judgeTypography_;
    }

    // Two widgets laid out side by side or one above the other must not
    // cover each other (a layout given less room than its items need).
    void checkOverlaps(QWidget* parent) {
        if (!parent->layout())
            return;
        QList<QWidget*> laid;
        for (QObject* o : parent->children()) {
            auto* child = qobject_cast<QWidget*>(o);
            if (!child || child->isWindow() || !child->isVisibleTo(root_) || child->width() <= 0 ||
                child->height() <= 0)
                continue;
            const QLayout* in = layoutHolding(parent->layout(), child);
            if (in && !qobject_cast<const QStackedLayout*>(in))
                laid.append(child);
        }
        for (int i = 0; i < laid.size(); ++i)
            for (int j = i + 1; j < laid.size(); ++j) {
                const QRect shared = laid[i]->geometry().intersected(laid[j]->geometry());
                if (shared.width() > kSlack && shared.height() > kSlack)
                    add(laid[j], QStringLiteral("overlapping siblings"), textOf(laid[j]),
                        QStringLiteral("%1 at %2 covers %3 at %4")
                            .arg(step(laid[j]), rectText(laid[j]->geometry()), step(laid[i]),
                                 rectText(laid[i]->geometry())));
            }
    }

    // Content wider than a scroll area's viewport runs under its vertical
    // scroll bar, where no bar of its own brings it into view.
    void checkScrollContent(QScrollArea* area) {
        QWidget* content = area->widget();
        if (!content || !content->isVisibleTo(root_) ||
            !area->verticalScrollBar()->isVisibleTo(root_) ||
            area->horizontalScrollBar()->isVisibleTo(root_))
            return;
        const int room = area->viewport()->width();
        if (content->x() + content->width() > room + kSlack)
            add(content, QStringLiteral("content under the scroll bar"), textOf(content),
                QStringLiteral("content %1 wide in a viewport of %2 beside the bar")
                    .arg(content->width())
                    .arg(room));
    }

    // QLineEdit cuts its placeholder with an ellipsis itself, out of reach of
    // the shared elision: the cut is worked out as it paints it.
    void checkPlaceholder(QLineEdit* edit) {
        const QString hint = edit->placeholderText();
        if (hint.isEmpty() || !edit->text().isEmpty() ||
            ((edit->alignment() & Qt::AlignHCenter) && edit->hasFocus()))
            return;
        const int room = placeholderRoom(edit);
        const QString shown =
            edit->fontMetrics().elidedText(hint, Qt::ElideRight, std::max(0, room));
        const QString cut = judgeElision(hint, shown);
        if (!cut.isEmpty())
            add(edit,
                cut == QLatin1String("elided title") ? QStringLiteral("elided placeholder")
                                                     : QStringLiteral("placeholder cut to a stub"),
                hint, QStringLiteral("shows \"%1\" in %2 px").arg(shown).arg(room));
    }

    void checkSqueezed(QWidget* w, const QString& text) {
        const QSize least = w->minimumSizeHint();
        if (least.width() > w->width() + kSlack || least.height() > w->height() + kSlack)
            add(w, QStringLiteral("squeezed below its least size"), text,
                QStringLiteral("needs %1, has %2").arg(sizeText(least), sizeText(w->size())));
    }

    void checkButton(QAbstractButton* button) {
        const QString text = shownText(button->text());
        const bool standard =
            qobject_cast<QPushButton*>(button) || qobject_cast<QToolButton*>(button) ||
            qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button);
        if (button->width() <= 0 || button->height() <= 0) {
            add(button, QStringLiteral("empty button"), text,
                QStringLiteral("size %1").arg(sizeText(button->size())));
            return;
        }
        if (!standard) {
            // It paints itself: its own least size is what it needs.
            checkSqueezed(button, text);
            if (text.isEmpty() && drawsNothing(button))
                add(button, QStringLiteral("empty button"), text, QStringLiteral("draws nothing"));
            return;
        }
        bool showsText = !text.isEmpty();
        bool showsIcon = !button->icon().isNull();
        bool iconAbove = false;
        if (auto* tool = qobject_cast<QToolButton*>(button)) {
            switch (tool->toolButtonStyle()) {
            case Qt::ToolButtonIconOnly:
                showsText = showsText && !showsIcon;
                break;
            case Qt::ToolButtonTextOnly:
                showsIcon = false;
                break;
            case Qt::ToolButtonTextUnderIcon:
                iconAbove = true;
                break;
            default:
                break;
            }
        }
        if (!showsText && !showsIcon) {
            if (drawsNothing(button))
                add(button, QStringLiteral("empty button"), text, QStringLiteral("draws nothing"));
            return;
        }
        const QSize icon = showsIcon ? button->iconSize() : QSize();
        if (showsIcon && (icon.width() > button->width() || icon.height() > button->height()))
            add(button, QStringLiteral("clipped icon"), text,
                QStringLiteral("icon %1, button %2").arg(sizeText(icon), sizeText(button->size())));
        if (!showsText)
            return;
        QSize needed = textSize(button->fontMetrics(), text);
        if (qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button)) {
            const int indicator =
                button->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, button);
            needed.rwidth() += indicator + 4;
        } else if (showsIcon && iconAbove) {
            needed = QSize(std::max(needed.width(), icon.width()), needed.height() + icon.height());
        } else if (showsIcon) {
            needed.rwidth() += icon.width() + 4;
        }
        if (needed.width() > button->width() + kSlack ||
            needed.height() > button->height() + kSlack)
            add(button, QStringLiteral("clipped text"), text,
                QStringLiteral("needs %1, has %2").arg(sizeText(needed), sizeText(button->size())));
    }

    struct ShownText {
        const QWidget* widget;
        QRect box; // in the root's coordinates
        QString text;
        double least; // the contrast it needs
    };

    QWidget* root_;
    const LookCheckOptions& options_;
    bool typographyKnown_ = false;
    bool judgeTypography_ = false;
    QSet<QString> families_;
    std::vector<ui::PaintedText> painted_;
    std::vector<LookFinding> findings_;
    std::vector<ShownText> texts_;
    std::vector<DrawnText> drawn_;
    QImage shot_;
};

} // namespace

std::vector<LookFinding> lookCheck(QWidget* root, const LookCheckOptions& options) {
    if (!root)
        return {};
    return Checker(root, options).run();
}

bool waitForStillLook(QWidget* window, int realMs) {
    return waitUntil(
        [window] {
            if (ui::ThemeHost::instance().isAnimating())
                return false;
            // A toast fading is drawn see-through: its text would not stand out.
            const auto toasts = window->window()->findChildren<ui::ToastCard*>();
            return std::all_of(toasts.begin(), toasts.end(), [](const ui::ToastCard* t) {
                return !t->isDismissing() && t->opacity() >= 1.0;
            });
        },
        realMs);
}

QString describe(const std::vector<LookFinding>& findings) {
    QStringList lines;
    for (const LookFinding& f : findings) {
        QString text = f.text;
        if (text.size() > 80)
            text = text.left(77) + QStringLiteral("...");
        lines << QStringLiteral("%1: %2 \"%3\" (%4)").arg(f.path, f.what, text, f.detail);
    }
    return lines.join(QLatin1Char('\n'));
}

::testing::AssertionResult looksRight(QWidget* root, const QString& shotName,
                                      const QStringList& ignoredPaths) {
    const std::vector<LookFinding> findings = lookCheck(root, {shotName, ignoredPaths});
    if (findings.empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << findings.size() << " look finding(s):\n"
                                         << describe(findings).toStdString();
}

double leastContrastFor(double pixelSize, int weight) {
    const bool large = pixelSize >= kLargeTextPixels ||
                       (pixelSize >= kLargeBoldTextPixels && weight >= QFont::Bold);
    return large ? kLeastLargeTextContrast : kLeastContrast;
}

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

DrawnContrast measureDrawnContrast(const QImage& image, const QRect& box) {
    const QRect r = box & image.rect();
    DrawnContrast out;
    if (r.isEmpty())
        return out;
    // Only the box is converted: a whole window's picture for each of a
    // page's hundreds of texts made the look checks mostly page faults
    // under AddressSanitizer, which maps every large block afresh.
    const QImage pixels = image.copy(r).convertToFormat(QImage::Format_RGB32);
    // The background: the colour most of the box is drawn in.
    QHash<QRgb, int> counts;
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x)
            ++counts[line[x] | 0xFF000000u];
    }
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    // The text: its own pixels, those that stand out most from it.
    out.background = QColor::fromRgb(background);
    out.text = out.background;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double ratio = contrastRatio(QColor::fromRgb(it.key()), out.background);
        if (ratio > out.ratio) {
            out.ratio = ratio;
            out.text = QColor::fromRgb(it.key());
        }
    }
    return out;
}

QString lookShotsFolder() {
    const QString env = qEnvironmentVariable("QV_LOOK_SHOTS");
    if (!env.isEmpty())
        return env;
#ifdef QV_LOOK_SHOTS_DIR
    return QStringLiteral(QV_LOOK_SHOTS_DIR);
#else
    return QDir::current().filePath(QStringLiteral("look_shots"));
#endif
}

QImage renderLook(QWidget* root) {
    QImage img(root->size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(root->palette().color(QPalette::Window));
    root->render(&img);
    return img;
}

} // namespace qv::test
