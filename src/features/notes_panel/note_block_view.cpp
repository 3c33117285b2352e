/*
 * Draws a note as a column of clickable blocks and reports taps, double taps and keys through
 * callbacks. setBlocks() takes one text and one operation slice for each block and, when something
 * differs, rebuild() replaces the whole column inside the scroll area. Each tile owns the text
 * document that blockDeltaDocument() made for it and passes its clicks on with its block index.
 * tap() only notes the index and starts a timer, which stages later; doubleTap() stops that timer
 * and promotes at once.
 */
#include "features/notes_panel/note_block_view.h"

#include "base/time/time_source.h"
#include "core/ui/app_colors.h"
#include "core/ui/ink.h"
#include "features/notes_panel/note_document_view.h"
#include "platform/delta/attribute_values.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace qv::notes_panel {

namespace {

constexpr int kBodySize = 13;
constexpr int kTilePadding = 10;

ui::Ink highlightOf() {
    return ui::Ink::rgba(ui::AppColors::sky300, ui::AppColors::sky200);
}

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(float(alpha));
    return color;
}

// One block: its drawn text, its highlight when selected, tap and double tap.
class BlockTile : public QWidget {
public:
    BlockTile(std::unique_ptr<QTextDocument> text, bool selected, ui::Ink highlight,
              std::function<void()> onTap, std::function<void()> onDoubleTap)
        : text_(std::move(text)), selected_(selected), highlight_(std::move(highlight)),
          onTap_(std::move(onTap)), onDoubleTap_(std::move(onDoubleTap)) {
        setCursor(Qt::PointingHandCursor);
    }

    bool hasHeightForWidth() const override { return true; }
    // Lays the text out inside the padding and adds the padding back: at width 200 the text gets
    // 180 px, and a text 31.2 px high gives 32 + 20 = 52. The width is held at 1 or more because
    // QTextDocument takes a negative one as no limit. This changes the layout of text_ although
    // the method is const.
    int heightForWidth(int width) const override {
        text_->setTextWidth(std::max(1, width - 2 * kTilePadding));
        return int(std::ceil(text_->size().height())) + 2 * kTilePadding;
    }
    QSize sizeHint() const override { return {200, heightForWidth(width() > 0 ? width() : 200)}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (selected_) {
            QPainterPath path;
            // Drawn 1 px inside the tile, so the outer half of the 1.5 px outline, 0.75 px, is not
            // cut off at the widget's edge.
            path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
            // Asked for at each paint instead of being kept as a fixed colour, since an ink can
            // differ between looks.
            const QColor highlight = highlight_.now();
            painter.fillPath(path, withAlpha(highlight, 0.26));
            painter.setPen(QPen(withAlpha(highlight, 0.6), 1.5));
            painter.drawPath(path);
        }
        // heightForWidth() may have been asked about another width since the last paint, so the
        // layout is set back to the tile's real one before drawing.
        text_->setTextWidth(std::max(1, width() - 2 * kTilePadding));
        painter.translate(kTilePadding, kTilePadding);
        text_->drawContents(&painter);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton)
            onTap_();
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton)
            onDoubleTap_();
    }

private:
    std::unique_ptr<QTextDocument> text_;
    bool selected_;
    ui::Ink highlight_;
    std::function<void()> onTap_;
    std::function<void()> onDoubleTap_;
};

class Divider : public QWidget {
public:
    explicit Divider(QColor color) : color_(color) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), color_); }

private:
    QColor color_;
};

} // namespace

std::unique_ptr<QTextDocument> blockDeltaDocument(const Json& operations, const QColor& color) {
    auto text = std::make_unique<QTextDocument>();
    // The document's default margin would come on top of the tile's own padding.
    text->setDocumentMargin(0);
    QFont base;
    base.setPixelSize(kBodySize);
    text->setDefaultFont(base);
    QTextCursor cursor(text.get());
    // Anything but an array is read as no operations and gives an empty document.
    const Json ops = operations.is_array() ? operations : Json::array();
    for (std::size_t i = 0; i < ops.size(); ++i) {
        const Json& op = ops[i];
        if (!op.is_object() || !op.contains("insert") || !op["insert"].is_string())
            continue;
        QString run = fromStd(op["insert"].get<std::string>());
        // The newline that ends the block would show as an empty line below it. Just one is
        // removed, and only from the last operation: "a\n" followed by "b\n\n" is drawn as a,
        // break, b, break.
        if (i + 1 == ops.size() && run.endsWith(QLatin1Char('\n')))
            run.chop(1);
        if (run.isEmpty())
            continue;
        // The default stands in only for a missing key. An "attributes" that is null or of another
        // type comes through as it is, hence the is_object() tests below.
        const Json attributes = op.value("attributes", Json::object());
        QTextCharFormat format;
        QColor runColor = color;
        if (attributes.is_object() && attributes.contains("color"))
            runColor = delta::parseColorAttribute(attributes["color"]).value_or(color);
        format.setForeground(runColor);
        if (attributes.is_object()) {
            if (delta::flagSet(attributes, "bold"))
                format.setFontWeight(QFont::Bold);
            if (delta::flagSet(attributes, "italic"))
                format.setFontItalic(true);
            if (delta::flagSet(attributes, "underline")) {
                format.setFontUnderline(true);
                format.setUnderlineColor(runColor);
            }
        }
        // Line breaks inside a block stay line breaks of the one paragraph.
        run.replace(QLatin1Char('\n'), QChar::LineSeparator);
        cursor.insertText(run, format);
    }
    return text;
}

BlockView::BlockView(Actions actions, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)), tapTimer_(std::make_unique<Timer>()) {
    setFocusPolicy(Qt::StrongFocus);
    tapTimer_->setSingleShot(true);
    QObject::connect(tapTimer_.get(), &Timer::timeout, this, [this] {
        // The index is taken and cleared before the callback runs, because staging can lead back
        // into setBlocks(); -1 means that no tap is waiting.
        const int index = pendingTap_;
        pendingTap_ = -1;
        if (index >= 0 && actions_.stage)
            actions_.stage(index);
    });
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    // Up and Down have to reach keyPressEvent() of this view; a scroll area with the focus would
    // use them for scrolling.
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->viewport()->setAutoFillBackground(false);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll_);
}

// Defined here because the header only forward-declares Timer, and destroying the unique_ptr needs
// the complete type.
BlockView::~BlockView() = default;

// texts and slices must be equally long, since rebuild() reads both with the same index and checks
// neither. Equal input leaves the present tiles in place, so callers can call this after any event
// without working out whether something changed.
void BlockView::setBlocks(std::vector<QString> texts, std::vector<Json> slices,
                          std::optional<int> selected, const QColor& background) {
    if (texts == texts_ && slices == slices_ && selected == selected_ && background == background_)
        return;
    texts_ = std::move(texts);
    slices_ = std::move(slices);
    selected_ = selected;
    background_ = background;
    rebuild();
}

QString BlockView::emptyText() const {
    return texts_.empty() ? QStringLiteral("No content. Toggle edit to start writing.") : QString();
}

// The pointer is good only until the next rebuild(), which replaces the tiles; an index out of
// range gives null.
QWidget* BlockView::tile(int index) const {
    return index >= 0 && index < int(tiles_.size()) ? tiles_[std::size_t(index)] : nullptr;
}

void BlockView::tap(int index) {
    setFocus(Qt::MouseFocusReason);
    // Waits for a second tap, so a double tap does not also stage.
    pendingTap_ = index;
    tapTimer_->start(QApplication::doubleClickInterval());
}

void BlockView::doubleTap(int index) {
    setFocus(Qt::MouseFocusReason);
    // The first click of the pair has already gone through tap(), so its waiting stage is dropped
    // before the block is promoted.
    tapTimer_->stop();
    pendingTap_ = -1;
    if (actions_.promote)
        actions_.promote(index);
}

void BlockView::rebuild() {
    // These pointers do not own the tiles; the old holder does, and it is let go further down.
    tiles_.clear();
    auto* holder = new QWidget;
    holder->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(2);
    const QColor textColor = textColorOn(background_);
    if (texts_.empty()) {
        auto* empty = new QLabel(emptyText());
        empty->setAlignment(Qt::AlignCenter);
        empty->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;")
                                 .arg(withAlpha(textColor, 0.6).name(QColor::HexArgb)));
        column->addStretch(1);
        column->addWidget(empty);
        column->addStretch(1);
    }
    for (int i = 0; i < int(texts_.size()); ++i) {
        if (i > 0)
            column->addWidget(new Divider(withAlpha(textColor, 0.12)));
        const Json& slice = slices_[std::size_t(i)];
        // A block without operations is drawn from its plain text, wrapped as a single insert, so
        // both cases go through the same drawing code.
        const bool hasOps = slice.is_array() && !slice.empty();
        auto text =
            hasOps ? blockDeltaDocument(slice, textColor)
                   : blockDeltaDocument(Json::array({{{"insert", toStd(texts_[std::size_t(i)])}}}),
                                        textColor);
        // An empty selected_ equals no index, so then no tile is highlighted. The index is copied
        // into the callbacks and fits the tiles of this rebuild.
        auto* tile = new BlockTile(
            std::move(text), selected_ == i, highlightOf(), [this, i] { tap(i); },
            [this, i] { doubleTap(i); });
        tiles_.push_back(tile);
        column->addWidget(tile);
    }
    column->addStretch(1);
    // A double tap rebuilds from inside a tile's own event: the old tiles go later.
    if (QWidget* old = scroll_->takeWidget())
        old->deleteLater();
    scroll_->setWidget(holder);
    // setWidget() turns background filling on for the widget it is given, so switching it off
    // before that call is not enough.
    holder->setAutoFillBackground(false); // the live background shows through
    update();
}

void BlockView::keyPressEvent(QKeyEvent* event) {
    if (actions_.key && actions_.key(event))
        return;
    // Keys that the callback turns down get Qt's default handling, which passes them on to the
    // parent.
    QWidget::keyPressEvent(event);
}

void BlockView::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), background_);
}

} // namespace qv::notes_panel

#include "moc_note_block_view.cpp"
