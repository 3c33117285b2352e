#include "core/ui/app_notification.h"
#include "core/ui/app_typography.h"
#include "core/ui/look.h"
#include "core/ui/paint_util.h"
#include "core/ui/panel_card.h"
#include "core/ui/quorvantis_input.h"
#include "core/ui/quorvantis_tooltip.h"
#include "core/ui/scaled_text.h"
#include "core/ui/wrapped_text.h"
#include "support/drawn_text_recorder.h"
#include "support/look_check.h"
#include "support/test_util.h"

#include <QChart>
#include <QChartView>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsSimpleTextItem>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <gtest/gtest.h>

using namespace qv::test;

namespace {

bool hasFinding(const std::vector<LookFinding>& findings, const QString& what,
                const QString& pathPart) {
    return std::any_of(findings.begin(), findings.end(), [&](const LookFinding& f) {
        return f.what == what && f.path.contains(pathPart);
    });
}

// A widget that draws one text through the shared layout into a box it is given.
class PaintedBox : public QWidget {
public:
    PaintedBox(QString text, QRectF box, QWidget* parent)
        : QWidget(parent), text_(std::move(text)), box_(box) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        qv::ui::drawPlainText(p, text_, qv::ui::AppTypography::body(), Qt::black, box_, 1.0);
    }

private:
    QString text_;
    QRectF box_;
};

TEST(LookCheckTest, ATidyTreeHasNoFindings) {
    QWidget window;
    window.setObjectName("window");
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel("A title that fits"));
    auto* wrapped = new QLabel(QString("A sentence that wraps onto several lines. ").repeated(6));
    wrapped->setWordWrap(true);
    layout->addWidget(wrapped);
    layout->addWidget(new QPushButton("Save"));
    auto* elided = new qv::ui::StyledLabel(QString("An elided title ").repeated(20),
                                           qv::ui::AppTypography::body());
    elided->setElide(true);
    layout->addWidget(elided);
    // A scrolling parent may hold more than it shows.
    auto* scroll = new QScrollArea;
    auto* tall = new QWidget;
    tall->setFixedSize(200, 2000);
    scroll->setWidget(tall);
    layout->addWidget(scroll);
    window.resize(320, 400);
    window.show();
    const auto findings = lookCheck(&window, {"look_check_tidy"});
    EXPECT_TRUE(findings.empty()) << describe(findings).toStdString();
    EXPECT_TRUE(QFileInfo::exists(QDir(lookShotsFolder()).filePath("look_check_tidy.png")));
}

TEST(LookCheckTest, FindsAClippedLabel) {
    QWidget window;
    window.setObjectName("window");
    window.resize(300, 200);
    auto* label = new QLabel("Sunday morning service, second reading", &window);
    label->setObjectName("clipped");
    label->setGeometry(10, 10, 60, 20);
    auto* wrapped =
        new QLabel(QString("Lines that do not fit their height. ").repeated(5), &window);
    wrapped->setObjectName("short");
    wrapped->setWordWrap(true);
    wrapped->setGeometry(10, 40, 200, 20);
    window.show();
    const auto findings = lookCheck(&window);
    EXPECT_TRUE(hasFinding(findings, "clipped text", "window/QLabel#clipped"))
        << describe(findings).toStdString();
    EXPECT_TRUE(hasFinding(findings, "clipped text", "QLabel#short"))
        << describe(findings).toStdString();
    EXPECT_FALSE(looksRight(&window));
}

TEST(LookCheckTest, FindsAButtonOutsideItsParent) {
    QWidget window;
    window.resize(300, 200);
    auto* card = new QWidget(&window);
    card->setObjectName("card");
    card->setGeometry(10, 10, 120, 80);
    auto* copy = new QToolButton(card);
    copy->setObjectName("copy");
    copy->setText("Copy");
    copy->setGeometry(90, 4, 100, 30); // past the card's right edge
    window.show();
    const auto findings = lookCheck(&window);
    ASSERT_TRUE(hasFinding(findings, "outside its parent", "QWidget#card/QToolButton#copy"))
        << describe(findings).toStdString();
    EXPECT_EQ(findings.front().text, "Copy");
}

TEST(LookCheckTest, FindsEmptyAndClippedButtons) {
    QWidget window;
    window.resize(300, 200);
    auto* empty = new QToolButton(&window);
    empty->setObjectName("empty");
    empty->setAutoRaise(true);
    empty->setGeometry(10, 10, 30, 30);
    auto* narrow = new QPushButton("Remove from this device", &window);
    narrow->setObjectName("narrow");
    narrow->setGeometry(10, 50, 60, 30);
    auto* icon = new QToolButton(&window);
    icon->setObjectName("icon");
    QPixmap pix(32, 32);
    pix.fill(Qt::red);
    icon->setIcon(QIcon(pix));
    icon->setIconSize(QSize(32, 32));
    icon->setGeometry(10, 90, 20, 20);
    window.show();
    const auto findings = lookCheck(&window);
    EXPECT_TRUE(hasFinding(findings, "empty button", "QToolButton#empty"))
        << describe(findings).toStdString();
    EXPECT_TRUE(hasFinding(findings, "clipped text", "QPushButton#narrow"));
    EXPECT_TRUE(hasFinding(findings, "clipped icon", "QToolButton#icon"));
}

TEST(LookCheckTest, PaintedTextReportsItsOwnOverflow) {
    QWidget window;
    window.resize(300, 200);
    auto* fits = new PaintedBox("One line", QRectF(4, 4, 200, 40), &window);
    fits->setObjectName("fits");
    fits->setGeometry(0, 0, 300, 50);
    auto* tooLow =
        new PaintedBox("Sunrise Loop\n1.4 MB\nOn this computer", QRectF(4, 4, 200, 20), &window);
    tooLow->setObjectName("tooLow");
    tooLow->setGeometry(0, 60, 300, 50);
    auto* pastEdge = new PaintedBox("Wider than the widget", QRectF(250, 4, 400, 40), &window);
    pastEdge->setObjectName("pastEdge");
    pastEdge->setGeometry(0, 120, 300, 50);
    window.show();
    const auto findings = lookCheck(&window);
    EXPECT_FALSE(hasFinding(findings, "painted text overflows its box", "#fits"));
    EXPECT_TRUE(hasFinding(findings, "painted text overflows its box", "#tooLow"))
        << describe(findings).toStdString();
    EXPECT_TRUE(hasFinding(findings, "painted text outside its widget", "#pastEdge"))
        << describe(findings).toStdString();
    EXPECT_EQ(findings.size(), 2u) << describe(findings).toStdString();
}

TEST(LookCheckTest, FindsATooltipBubbleSmallerThanItsText) {
    QWidget window;
    window.resize(600, 400);
    auto* bubble =
        new qv::ui::TooltipBubble("Sunrise Loop\n1.4 MB\nOn this computer", 320, &window);
    bubble->setObjectName("tip");
    bubble->move(10, 10);
    window.show();
    EXPECT_TRUE(looksRight(&window));
    bubble->resize(bubble->width(), bubble->height() - 30);
    EXPECT_TRUE(hasFinding(lookCheck(&window), "painted text overflows its box", "#tip"));
}

// A cut title is unreadable, a cut long text is fine while enough of it is left.
TEST(LookCheckTest, JudgesTextsCutWithAnEllipsis) {
    struct Case {
        const char* name;
        QString text;
        int width;
        const char* finding; // nullptr: none
    } cases[] = {
        {"title cut by a few letters", "Live Transcript", 80, "elided title"},
        {"label cut to the ellipsis", "Sync Bibles", 14, "elided title"},
        {"title that fits", "Detections", 200, nullptr},
        {"verse preview cut after its first words",
         "On the three and twentieth day thereof; and it was written according to all that "
         "Mordecai commanded",
         240, nullptr},
        {"long name cut to a stub", "Sanctuary booth projection computer (second floor)", 50,
         "elided to a stub"},
    };
    for (const Case& c : cases) {
        QWidget window;
        window.resize(400, 100);
        auto* label = new qv::ui::StyledLabel(c.text, qv::ui::AppTypography::body(), &window);
        label->setObjectName("painted");
        label->setElide(true);
        label->setGeometry(10, 10, c.width, 24);
        // A label that is given its text already cut.
        auto* given = new QLabel(&window);
        given->setObjectName("given");
        qv::ui::setElidedText(given, c.text, c.width);
        given->setGeometry(10, 50, c.width, 24);
        window.show();
        const auto findings = lookCheck(&window);
        for (const char* path : {"#painted", "#given"}) {
            if (c.finding)
                EXPECT_TRUE(hasFinding(findings, c.finding, path))
                    << c.name << " " << path << "\n"
                    << describe(findings).toStdString();
            else
                EXPECT_FALSE(
                    std::any_of(findings.begin(), findings.end(),
                                [&](const LookFinding& f) { return f.path.contains(path); }))
                    << c.name << " " << path << "\n"
                    << describe(findings).toStdString();
        }
    }
}

// Qt cuts a line edit's placeholder with an ellipsis on its own; the check
// works the cut out as Qt paints it, judged as any other cut text.
TEST(LookCheckTest, FindsPlaceholdersQtCuts) {
    const QString shortHint = "Search songs";
    const QString longHint = "Search by title, author or a line of the lyrics";
    struct Case {
        const char* name;
        QString hint;
        int width;
        QString text;        // typed text hides the placeholder
        bool action = false; // a trailing action button takes room
        const char* finding; // nullptr: none
    } cases[] = {
        {"short hint with room", shortHint, 200, {}, false, nullptr},
        {"short hint cut by a few letters", shortHint, 70, {}, false, "elided placeholder"},
        {"short hint hidden by typed text", shortHint, 40, "John", false, nullptr},
        {"long hint cut after many words", longHint, 200, {}, false, nullptr},
        {"long hint cut to a stub", longHint, 60, {}, false, "placeholder cut to a stub"},
        {"room taken by an action button", shortHint, 0, {}, true, "elided placeholder"},
    };
    for (const Case& c : cases) {
        QWidget window;
        window.resize(400, 100);
        auto* edit = new QLineEdit(&window);
        edit->setObjectName("edit");
        // Qt's own placeholder grey stands at 4:1 on white: a darker one, so
        // only the cut is judged here.
        QPalette hintInk = edit->palette();
        hintInk.setColor(QPalette::PlaceholderText, QColor(0x59, 0x59, 0x59));
        edit->setPalette(hintInk);
        edit->setPlaceholderText(c.hint);
        edit->setText(c.text);
        int width = c.width;
        if (c.action) {
            // Just wide enough for the whole hint without the button.
            QPixmap pix(16, 16);
            pix.fill(Qt::red);
            width = edit->fontMetrics().horizontalAdvance(c.hint) + 16;
            edit->setGeometry(10, 10, width, 30);
            ASSERT_FALSE(hasFinding(lookCheck(&window), "elided placeholder", "#edit")) << c.name;
            edit->addAction(QIcon(pix), QLineEdit::TrailingPosition);
        }
        edit->setGeometry(10, 10, width, 30);
        window.show();
        const auto findings = lookCheck(&window);
        if (c.finding)
            EXPECT_TRUE(hasFinding(findings, c.finding, "#edit"))
                << c.name << "\n"
                << describe(findings).toStdString();
        else
            EXPECT_TRUE(findings.empty()) << c.name << "\n" << describe(findings).toStdString();
    }

    // The program's own field, whose inner edit has a style sheet of its own.
    QWidget window;
    window.resize(400, 100);
    auto* field = new qv::ui::QuorvantisInput({.hintText = "Search passages"}, &window);
    field->setGeometry(10, 10, 90, 36);
    window.show();
    EXPECT_TRUE(hasFinding(lookCheck(&window), "elided placeholder", "QuorvantisInput"));
    field->setGeometry(10, 10, 300, 36);
    EXPECT_TRUE(looksRight(&window));
}

// A console panel's title beside actions that leave it no room: in a column
// of the console's default width the title reads whole and the actions move
// to a line of their own; in a wide one they share the title's line.
TEST(LookCheckTest, APanelTitleStaysWholeBesideWideActions) {
    for (const int width : {310, 600}) {
        SCOPED_TRACE(width);
        QWidget window;
        window.resize(width, 300);
        auto* actions = new QWidget;
        actions->setObjectName("actions");
        actions->setFixedSize(260, 30);
        auto* card = new qv::ui::PanelCard(
            {.title = "Live Transcript", .trailing = actions, .child = new QWidget}, &window);
        card->setGeometry(0, 0, width, 300);
        window.show();
        EXPECT_TRUE(looksRight(&window, QString("look_check_panel_title_%1").arg(width)));
        const int titleBottom =
            card->titleLabel()->mapTo(card, QPoint(0, card->titleLabel()->height())).y();
        EXPECT_EQ(actions->mapTo(card, QPoint()).y() >= titleBottom, width == 310);
        EXPECT_EQ(actions->mapTo(card, QPoint(actions->width(), 0)).x(), width - 12);
    }
}

// A two-line message toast (an export's) is as tall as its lines.
TEST(LookCheckTest, AToastWithALineBreakShowsBothLines) {
    QWidget window;
    window.resize(900, 600);
    window.show();
    qv::ui::AppNotification::success(
        &window,
        "Click \"Show in folder\" to see the exported file.\nSaved to "
        "/home/operator/Documents/QuorVantis/exports/sermon-2026-12-13-morning-service.pdf",
        {.title = "Export complete", .actionLabel = "Show in folder", .onAction = [] {}});
    auto* toast = window.findChild<qv::ui::ToastCard*>();
    ASSERT_NE(toast, nullptr);
    ASSERT_TRUE(qv::test::waitUntil([&] { return toast->opacity() >= 1.0; }, 30000));
    EXPECT_TRUE(looksRight(&window, "look_check_export_toast"));
}

// Ink rows of an image, grouped into bands separated by blank rows.
int inkBands(const QImage& img) {
    int bands = 0;
    bool inBand = false;
    for (int y = 0; y < img.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < img.width() && !ink; ++x)
            ink = qGray(img.pixel(x, y)) < 128;
        if (ink && !inBand)
            ++bands;
        inBand = ink;
    }
    return bands;
}

// The look check renders through a paint engine of its own that notes every
// text drawn: what it renders must be what the raster engine renders, also
// inside a scrolled list (clips replayed on restore) and a custom painter's
// saved and restored clips, and every text must be noted where it stands.
TEST(LookCheckTest, TheNotingRenderingIsTheRastersOwn) {
    class Clipper : public QWidget {
    public:
        using QWidget::QWidget;

    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            p.fillRect(rect(), QColor(0xE2, 0xE8, 0xF0));
            p.save();
            p.translate(10, 5);
            p.setClipRect(QRect(0, 0, 60, 20));
            p.fillRect(QRect(-10, -10, 200, 200), QColor(0x0E, 0xA5, 0xE9));
            p.setPen(Qt::white);
            p.drawText(QRect(0, 0, 200, 20), Qt::AlignLeft | Qt::AlignVCenter, "Clipped text");
            p.restore();
            p.setPen(Qt::black);
            p.drawText(QRect(0, 30, width(), 20), Qt::AlignLeft | Qt::AlignVCenter, "After");
        }
    };
    QWidget window;
    window.resize(320, 240);
    auto* column = new QVBoxLayout(&window);
    auto* area = new QScrollArea;
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    for (int i = 0; i < 30; ++i) {
        // Filled rows: one scrolled half out of the list must not fill
        // beyond it.
        auto* row = new QLabel(QStringLiteral("Row %1 of a scrolled list").arg(i));
        row->setAutoFillBackground(true);
        QPalette fill = row->palette();
        fill.setColor(QPalette::Window, QColor(0xFD, 0xE6, 0x8A));
        row->setPalette(fill);
        rows->addWidget(row);
    }
    area->setWidget(list);
    area->setWidgetResizable(true);
    column->addWidget(area);
    auto* clipper = new Clipper;
    clipper->setFixedHeight(60);
    column->addWidget(clipper);
    window.show();
    QApplication::processEvents();
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum() / 2);
    QApplication::processEvents();

    const QImage raster = renderLook(&window).convertToFormat(QImage::Format_RGB32);
    std::vector<DrawnText> texts;
    const QImage noted = renderNotingTexts(&window, texts).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(raster.size(), noted.size());
    int differing = 0;
    for (int y = 0; y < raster.height(); ++y)
        for (int x = 0; x < raster.width(); ++x) {
            const QRgb a = raster.pixel(x, y), b = noted.pixel(x, y);
            if (std::abs(qRed(a) - qRed(b)) > 24 || std::abs(qGreen(a) - qGreen(b)) > 24 ||
                std::abs(qBlue(a) - qBlue(b)) > 24)
                ++differing;
        }
    EXPECT_LE(differing, raster.width() * raster.height() / 500) << differing << " pixels differ";

    // Every row in the viewport is noted inside it, none of those scrolled
    // away shows, and the clipped text is noted cut to its clip.
    const QRect viewport(area->viewport()->mapTo(&window, QPoint()), area->viewport()->size());
    int inView = 0;
    for (const DrawnText& t : texts) {
        if (!t.text.startsWith("Row"))
            continue;
        if (!t.shown.isEmpty()) {
            ++inView;
            EXPECT_TRUE(QRectF(viewport).adjusted(-1, -1, 1, 1).contains(t.shown))
                << t.text.toStdString() << " " << t.shown.y() << "+" << t.shown.height() << " in "
                << viewport.y() << "+" << viewport.height();
        }
    }
    EXPECT_GT(inView, 3);
    EXPECT_LT(inView, 30);
    const auto clipped = std::find_if(texts.begin(), texts.end(),
                                      [](const DrawnText& t) { return t.text == "Clipped text"; });
    ASSERT_NE(clipped, texts.end());
    EXPECT_LE(clipped->shown.width(), 61);
    EXPECT_GT(clipped->whole.width(), clipped->shown.width());
}

// The ratio of relative luminances, as the W3C defines it: black on white
// 21:1, a colour on itself 1:1, and the same both ways round.
TEST(LookCheckContrastTest, RatiosOfKnownPairs) {
    EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(contrastRatio(Qt::white, Qt::black), 21.0, 1e-9);
    EXPECT_NEAR(contrastRatio(QColor(0x12, 0x34, 0x56), QColor(0x12, 0x34, 0x56)), 1.0, 1e-9);
    // Muted text on the light card fill, and the dark look's.
    EXPECT_NEAR(contrastRatio(QColor(0x64, 0x74, 0x8B), QColor(0xF8, 0xFA, 0xFC)), 4.55, 0.01);
    EXPECT_NEAR(contrastRatio(QColor(0x94, 0xA3, 0xB8), QColor(0x1E, 0x29, 0x3B)), 5.71, 0.01);
}

// Measured from drawn pixels: the background is what most of the box is
// drawn in, the text the pixel furthest from it.
TEST(LookCheckContrastTest, MeasuresTheDrawnTextAgainstItsBackground) {
    QImage image(60, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0xF8, 0xFA, 0xFC));
    {
        QPainter p(&image);
        p.setPen(QColor(0x1E, 0x29, 0x3B));
        p.setFont(qv::ui::AppTypography::body().font());
        p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Deck"));
    }
    const DrawnContrast c = measureDrawnContrast(image, image.rect());
    EXPECT_EQ(c.background, QColor(0xF8, 0xFA, 0xFC));
    EXPECT_EQ(c.text, QColor(0x1E, 0x29, 0x3B));
    EXPECT_NEAR(c.ratio, contrastRatio(c.text, c.background), 1e-9);
}

// The self-test: a title drawn in the colour of what lies behind it, as a
// white title stays on a light card, is found; the same title in a readable
// colour is not; a disabled text (dimmed on purpose) is not measured.
TEST(LookCheckContrastTest, FindsATextDrawnInTheBackgroundsOwnColour) {
    QWidget window;
    window.setObjectName("window");
    window.setAutoFillBackground(true);
    QPalette page = window.palette();
    page.setColor(QPalette::Window, QColor(0xF8, 0xFA, 0xFC));
    window.setPalette(page);
    auto* layout = new QVBoxLayout(&window);
    auto* unreadable = new qv::ui::StyledLabel(
        "Live Transcript", qv::ui::AppTypography::heading(16, {.color = QColor(0xF8, 0xFA, 0xFC)}));
    unreadable->setObjectName("whiteTitle");
    auto* faint = new qv::ui::StyledLabel(
        "Confidence:", qv::ui::AppTypography::caption({.color = QColor(0xE2, 0xE8, 0xF0)}));
    faint->setObjectName("faint");
    auto* readable = new qv::ui::StyledLabel(
        "Detections", qv::ui::AppTypography::heading(16, {.color = QColor(0x1E, 0x29, 0x3B)}));
    readable->setObjectName("darkTitle");
    auto* disabled = new QPushButton("Copy (select rows first)");
    disabled->setObjectName("disabled");
    disabled->setStyleSheet("color: #F1F5F9;");
    disabled->setEnabled(false);
    for (QWidget* w : {static_cast<QWidget*>(unreadable), static_cast<QWidget*>(faint),
                       static_cast<QWidget*>(readable), static_cast<QWidget*>(disabled)})
        layout->addWidget(w);
    window.resize(300, 200);
    window.show();
    const auto findings = lookCheck(&window, {.contrastOnly = true});
    EXPECT_TRUE(hasFinding(findings, "text hard to read", "whiteTitle"))
        << describe(findings).toStdString();
    EXPECT_TRUE(hasFinding(findings, "text hard to read", "faint"))
        << describe(findings).toStdString();
    EXPECT_FALSE(hasFinding(findings, "text hard to read", "darkTitle"));
    EXPECT_FALSE(hasFinding(findings, "text hard to read", "disabled"));
    EXPECT_FALSE(looksRight(&window));
}

// A text under another widget (an overlay's barrier) is not what the user
// reads now: it is not measured.
TEST(LookCheckContrastTest, ATextUnderAnOverlayIsNotMeasured) {
    QWidget window;
    window.setObjectName("window");
    auto* layout = new QVBoxLayout(&window);
    auto* hidden = new QLabel("Beneath");
    hidden->setObjectName("beneath");
    hidden->setStyleSheet("color: #F0F0F0;");
    layout->addWidget(hidden);
    window.resize(200, 100);
    auto* barrier = new QWidget(&window);
    barrier->setGeometry(window.rect());
    barrier->setAutoFillBackground(true);
    window.show();
    barrier->raise();
    const auto findings = lookCheck(&window, {.contrastOnly = true});
    EXPECT_FALSE(hasFinding(findings, "text hard to read", "beneath"))
        << describe(findings).toStdString();
}

// A tooltip lets the pointer through, so no hit test finds it: a text under
// it, or under its shadow, is not what is read while it shows.
TEST(LookCheckContrastTest, ATextUnderATooltipIsNotMeasured) {
    QWidget window;
    window.setObjectName("window");
    window.resize(300, 120);
    auto* faint = new QLabel("Welcome", &window);
    faint->setObjectName("faint");
    faint->setStyleSheet("color: #F0F0F0;");
    faint->setGeometry(10, 40, 100, 20);
    window.show();
    EXPECT_TRUE(
        hasFinding(lookCheck(&window, {.contrastOnly = true}), "text hard to read", "#faint"));
    auto* bubble = new qv::ui::TooltipBubble("Open navigation menu", 320, &window);
    bubble->setGeometry(0, 10, 200, 60);
    bubble->show();
    const auto findings = lookCheck(&window, {.contrastOnly = true});
    EXPECT_FALSE(hasFinding(findings, "text hard to read", "#faint"))
        << describe(findings).toStdString();
}

TEST(LookCheckContrastTest, ATextMostlyScrolledOutOfSightIsNotMeasuredButAWholeOneIs) {
    // Two faint labels in a box of 60 pixels: one wholly inside, one placed
    // so that only its top few pixels are left in the box.
    QWidget window;
    window.setObjectName("window");
    window.resize(200, 60);
    auto* whole = new QLabel("Whole", &window);
    whole->setObjectName("whole");
    whole->setStyleSheet("color: #F0F0F0;");
    whole->setGeometry(10, 10, 80, 30);
    auto* sliver = new QLabel("Sliver", &window);
    sliver->setObjectName("sliver");
    sliver->setStyleSheet("color: #F0F0F0;");
    sliver->setGeometry(100, 52, 80, 30);
    window.show();
    const auto findings = lookCheck(&window, {.contrastOnly = true});
    EXPECT_TRUE(hasFinding(findings, "text hard to read", "whole"))
        << describe(findings).toStdString();
    EXPECT_FALSE(hasFinding(findings, "text hard to read", "sliver"))
        << describe(findings).toStdString();
}

TEST(PaintUtilTest, LineBreaksStartNewLines) {
    struct Case {
        const char* text;
        int lines;
    } cases[] = {
        {"Sunrise Loop\n1.4 MB\nOn this computer", 3},
        {"blue\n1920 \u00d7 1080\n29 KB", 3},
        {"Could not write the exported file.\r\nSaved to /tmp/export.pdf", 2},
        {"One line only", 1},
    };
    const qv::ui::TextStyle style = qv::ui::AppTypography::body();
    const double lineHeight = qv::ui::measurePlainText("x", style, 1000, 1.0).height();
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const QSizeF size = qv::ui::measurePlainText(text, style, 1000, 1.0);
        EXPECT_NEAR(size.height(), c.lines * lineHeight, 0.01) << c.text;
        QImage img(600, 200, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            QPainter p(&img);
            qv::ui::drawPlainText(p, text, style, Qt::black, QRectF(10, 10, 580, 180), 1.0);
        }
        EXPECT_EQ(inkBands(img), c.lines) << c.text;
    }
}

} // namespace

namespace {

// Lays its text out as a faulty painter did: Qt's own wrap with nothing more
// (breaking anywhere, with no hyphen), told to the look check as the shared
// layout tells it.
class WrappedBox : public QWidget {
public:
    WrappedBox(QString text, QTextOption::WrapMode mode, QWidget* parent)
        : QWidget(parent), text_(std::move(text)), mode_(mode) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QFont font = qv::ui::AppTypography::verseText().font();
        QTextLayout layout(text_, font);
        QTextOption option;
        option.setWrapMode(mode_);
        layout.setTextOption(option);
        layout.beginLayout();
        double y = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width());
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout.endLayout();
        layout.draw(&p, QPointF(0, 0));
        qv::ui::PaintedText told{this, text_, QRectF(rect()), QRectF(0, 0, width(), y)};
        for (int i = 0; i < layout.lineCount(); ++i)
            told.lines.push_back({layout.lineAt(i).textStart(), layout.lineAt(i).textLength()});
        told.font = font;
        told.lineWidth = width();
        // Whoever listens now (the look check) hears it.
        const auto listener = qv::ui::setPaintedTextListener({});
        qv::ui::setPaintedTextListener(listener);
        if (listener)
            listener(told);
    }

private:
    QString text_;
    QTextOption::WrapMode mode_;
};

// A line may end inside a word only when the word alone is wider than the
// line, and then with a hyphen; the shared layout does both.
TEST(LookCheckTest, FindsWordsBrokenWithoutAHyphenOrWhereTheyFit) {
    qv::ui::loadAppFonts();
    const QString psalm = "The LORD is my shepherd; I shall not want. He maketh me to lie down";
    const QFontMetricsF metrics(qv::ui::AppTypography::verseText().font());
    const int narrow = int(metrics.horizontalAdvance("shepherd")) - 8;
    const int room = int(metrics.horizontalAdvance("shepherd; I")) + 4;
    struct Case {
        const char* name;
        QTextOption::WrapMode mode;
        int width;
        const char* finding; // nullptr: none
    } cases[] = {
        {"broken anywhere where whole words fit", QTextOption::WrapAnywhere, room,
         "word broken though it fits a line"},
        {"a word wider than the line split bare", QTextOption::WrapAtWordBoundaryOrAnywhere, narrow,
         "word split without a hyphen"},
        {"whole words only", QTextOption::WordWrap, room, nullptr},
    };
    for (const Case& c : cases) {
        QWidget window;
        window.resize(400, 400);
        auto* box = new WrappedBox(psalm, c.mode, &window);
        box->setObjectName("verse");
        box->setGeometry(0, 0, c.width, 390);
        window.show();
        const auto findings = lookCheck(&window);
        if (c.finding)
            EXPECT_TRUE(hasFinding(findings, c.finding, "#verse"))
                << c.name << "\n"
                << describe(findings).toStdString();
        else
            EXPECT_TRUE(findings.empty()) << c.name << "\n" << describe(findings).toStdString();
    }

    // The shared layout splits a word wider than its line with a hyphen and
    // wraps the others whole: right for a name longer than any everyday word
    // in a line narrower than it...
    const QString name = "Then said the LORD to me, Call his name Mahershalalhashbaz.";
    const int narrower = int(metrics.horizontalAdvance("Mahershalalhashbaz")) - 12;
    QWidget window;
    window.resize(400, 400);
    auto* shared = new PaintedBox(name, QRectF(0, 0, narrower, 380), &window);
    shared->setObjectName("shared");
    shared->setGeometry(0, 0, 400, 390);
    window.show();
    EXPECT_TRUE(looksRight(&window, "look_check_word_breaks"));

    // ... but a column that has to split "shepherd" is too narrow to read.
    QWidget column;
    column.resize(400, 400);
    auto* thin = new PaintedBox(psalm, QRectF(0, 0, narrow, 380), &column);
    thin->setObjectName("thin");
    thin->setGeometry(0, 0, 400, 390);
    column.show();
    const auto findings = lookCheck(&column);
    EXPECT_TRUE(hasFinding(findings, "column too narrow for its words", "#thin"))
        << describe(findings).toStdString();
}

// A wrapped label never splits a word: one wider than the label runs past
// its edge, cut ("EasyWorshi").
TEST(LookCheckTest, FindsAWordCutAtAWrappedLabelsEdge) {
    QWidget window;
    window.resize(300, 200);
    auto* label = new QLabel("No EasyWorship bibles found", &window);
    label->setObjectName("status");
    label->setWordWrap(true);
    const int word = label->fontMetrics().horizontalAdvance("EasyWorship");
    label->setGeometry(10, 10, word - 10, 120);
    window.show();
    EXPECT_TRUE(hasFinding(lookCheck(&window), "word cut at the label's edge", "#status"))
        << describe(lookCheck(&window)).toStdString();
    label->setGeometry(10, 10, word + 10, 120);
    EXPECT_TRUE(looksRight(&window));
    // A path breaks after its slashes: no piece of it is cut.
    label->setText("We looked in:\n/home/operator/Documents/ProPresenter/Libraries/Default");
    label->setGeometry(10, 10, label->fontMetrics().horizontalAdvance("/ProPresenter/") + 4, 150);
    EXPECT_TRUE(looksRight(&window)) << describe(lookCheck(&window)).toStdString();
}

// A field whose padding leaves its text box lower than a line cuts the text's
// top and bottom.
TEST(LookCheckTest, FindsAFieldTooLowForItsText) {
    QWidget window;
    window.resize(300, 100);
    auto* field = new QLineEdit("Prayer list", &window);
    field->setObjectName("title");
    field->setStyleSheet("QLineEdit { padding: 16px; }");
    field->setGeometry(10, 10, 200, 36);
    window.show();
    EXPECT_TRUE(hasFinding(lookCheck(&window), "clipped text", "#title"))
        << describe(lookCheck(&window)).toStdString();
    field->setStyleSheet("QLineEdit { padding: 2px 8px; }");
    EXPECT_TRUE(looksRight(&window));
}

// Two widgets of one layout squeezed onto each other: the sync row's status
// drawn over its buttons.
TEST(LookCheckTest, FindsLaidOutSiblingsThatOverlap) {
    QWidget window;
    window.resize(300, 200);
    auto* row = new QWidget(&window);
    row->setObjectName("row");
    auto* layout = new QHBoxLayout(row);
    auto* first = new QWidget;
    first->setObjectName("first");
    auto* second = new QWidget;
    second->setObjectName("second");
    layout->addWidget(first);
    layout->addWidget(second);
    row->setGeometry(0, 0, 300, 60);
    window.show();
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_TRUE(looksRight(&window));
    // A layout's items placed over each other, as a layout given wrong
    // heights does.
    first->setGeometry(0, 0, 200, 40);
    second->setGeometry(100, 20, 150, 30);
    std::vector<LookFinding> findings;
    {
        // Checked as drawn, before a new layout pass moves them apart.
        row->layout()->setEnabled(false);
        findings = lookCheck(&window);
    }
    EXPECT_TRUE(hasFinding(findings, "overlapping siblings", "#second"))
        << describe(findings).toStdString();
    // A badge placed by hand over a corner is no fault.
    auto* badge = new QWidget(row);
    badge->setObjectName("badge");
    badge->setGeometry(190, 0, 20, 20);
    badge->show();
    row->layout()->setEnabled(true);
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    row->layout()->activate();
    EXPECT_FALSE(hasFinding(lookCheck(&window), "overlapping siblings", "#badge"));
}

// With the program's look in force, text drawn in the system's face where the
// program draws its own is a finding; a monospaced box is chosen on purpose.
TEST(LookCheckTest, FindsTextInTheSystemsFaceWhereTheProgramsTypeIsInForce) {
    qv::ui::loadAppFonts();
    const QFont system = QApplication::font();
    QWidget window;
    window.resize(400, 200);
    auto* title = new QLabel("Events", &window);
    title->setObjectName("title");
    title->setGeometry(10, 10, 200, 40);
    auto* mono = new QLabel("{ \"source\": \"development service\" }", &window);
    mono->setObjectName("mono");
    QFont fixed(QStringLiteral("monospace"));
    fixed.setStyleHint(QFont::TypeWriter);
    mono->setFont(fixed);
    mono->setGeometry(10, 60, 380, 40);
    window.show();
    EXPECT_FALSE(hasFinding(lookCheck(&window), "default font", "#title"))
        << "without the program's look nothing is judged";
    QApplication::setFont(qv::ui::defaultTextStyle().font());
    title->setFont(system);
    const auto findings = lookCheck(&window);
    EXPECT_TRUE(hasFinding(findings, "default font", "#title")) << describe(findings).toStdString();
    EXPECT_FALSE(hasFinding(findings, "default font", "#mono"));
    title->setFont(qv::ui::AppTypography::heading(22).font());
    EXPECT_FALSE(hasFinding(lookCheck(&window), "default font", "#title"));
    QApplication::setFont(system);
}

// Content wider than a scroll area's viewport runs under its vertical bar:
// the right-hand cards under it.
TEST(LookCheckTest, FindsContentUnderTheScrollBar) {
    QWidget window;
    window.resize(500, 300);
    auto* area = new QScrollArea(&window);
    area->setObjectName("area");
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* cards = new QWidget;
    cards->setObjectName("cards");
    cards->setMinimumSize(480, 600);
    area->setWidget(cards);
    area->setGeometry(0, 0, 480, 300);
    window.show();
    EXPECT_TRUE(hasFinding(lookCheck(&window), "content under the scroll bar", "#cards"))
        << describe(lookCheck(&window)).toStdString();
    cards->setMinimumSize(400, 600);
    EXPECT_TRUE(looksRight(&window));
}

// A page that must fit its window and scrolls is found, with how far it
// scrolls, and so is the control it pushes out of view; the same page with
// room for its content is not.
TEST(LookCheckTest, FindsAPageThatScrollsAndAControlItCutsOff) {
    QWidget window;
    window.resize(400, 300);
    auto* area = new QScrollArea(&window);
    area->setObjectName("page");
    area->setWidgetResizable(true);
    area->setGeometry(window.rect());
    auto* canvas = new QWidget;
    canvas->setMinimumSize(400, 366);
    auto* start = new QPushButton("Start", canvas);
    start->setObjectName("start");
    start->setGeometry(300, 320, 80, 30);
    area->setWidget(canvas);
    window.show();
    const LookCheckOptions options{.wholePages = {"page"}, .inView = {"start"}};
    auto findings = lookCheck(&window, options);
    EXPECT_TRUE(hasFinding(findings, "page scrolls", "#page")) << describe(findings).toStdString();
    EXPECT_TRUE(hasFinding(findings, "out of view", "#start")) << describe(findings).toStdString();
    canvas->setMinimumSize(380, 280);
    start->setGeometry(300, 240, 80, 30);
    findings = lookCheck(&window, options);
    EXPECT_TRUE(findings.empty()) << describe(findings).toStdString();
}

// A dialog opens over the program, not in a corner of the screen.
TEST(LookCheckTest, FindsADialogPlacedAwayFromItsParent) {
    QWidget program;
    program.setGeometry(200, 150, 1000, 700);
    program.show();
    auto* dialog = new QDialog(&program);
    dialog->setObjectName("details");
    dialog->resize(400, 300);
    dialog->show();
    EXPECT_FALSE(hasFinding(lookCheck(dialog), "window placed away from its parent", "details"))
        << describe(lookCheck(dialog)).toStdString();
    dialog->move(0, 0);
    EXPECT_TRUE(hasFinding(lookCheck(dialog), "window placed away from its parent", "details"))
        << describe(lookCheck(dialog)).toStdString();
    delete dialog;
}

} // namespace

namespace {

// Lines break between words; a word is split only when it alone is wider
// than the line, and its first part then ends in a hyphen.
TEST(PaintUtilTest, WrappedTextSplitsOnlyAWordWiderThanTheLineWithAHyphen) {
    qv::ui::loadAppFonts();
    const qv::ui::TextStyle style = qv::ui::AppTypography::verseText();
    const QFontMetricsF metrics(style.font());
    const auto width = [&](const char* text) { return int(metrics.horizontalAdvance(text)); };
    struct Case {
        const char* name;
        const char* text;
        int width;
        QStringList lines;
    } cases[] = {
        {"words that fit wrap whole",
         "only begotten Son",
         width("begotten") + 2,
         {"only ", "begotten ", "Son"}},
        {"a word wider than the line is split with a hyphen",
         "begotten",
         width("begotten") - 12,
         {}},
        // Qt moves the stop to the next line rather than split the word.
        {"a word that fits but not with its stop keeps its letters whole",
         "my shepherd; I",
         width("shepherd") + 1,
         {"my ", "shepherd", "; I"}},
    };
    for (const Case& c : cases) {
        qv::ui::WrappedText text(QString::fromUtf8(c.text), style);
        const QStringList lines = text.linesAt(c.width);
        if (!c.lines.isEmpty()) {
            EXPECT_EQ(lines, c.lines) << c.name;
            continue;
        }
        ASSERT_GE(lines.size(), 2) << c.name;
        EXPECT_TRUE(lines.first().endsWith('-')) << c.name << ": " << lines.join('|').toStdString();
        QString joined;
        for (QString line : lines) {
            if (line.endsWith('-'))
                line.chop(1);
            joined += line;
        }
        EXPECT_EQ(joined, QString::fromUtf8(c.text)) << c.name;
        for (const QString& line : lines)
            EXPECT_LE(metrics.horizontalAdvance(line), c.width + 0.5) << line.toStdString();
    }
}

// A capped text keeps its last line for what is left, cut with an ellipsis.
TEST(PaintUtilTest, WrappedTextCapsItsLinesWithAnEllipsis) {
    qv::ui::loadAppFonts();
    qv::ui::WrappedText text("one two three four five six seven eight nine ten",
                             qv::ui::AppTypography::caption());
    text.setMaxLines(2);
    const QFontMetricsF metrics(qv::ui::AppTypography::caption().font());
    const int width = int(metrics.horizontalAdvance("one two three")) + 2;
    const QStringList lines = text.linesAt(width);
    ASSERT_EQ(lines.size(), 2) << lines.join('|').toStdString();
    EXPECT_EQ(lines.first(), "one two three ");
    EXPECT_TRUE(lines.last().startsWith("four")) << lines.last().toStdString();
    EXPECT_TRUE(lines.last().endsWith(QChar(0x2026))) << lines.last().toStdString();
    EXPECT_EQ(text.heightForWidth(width), int(std::ceil(2 * metrics.height())));
}

} // namespace

namespace {

// A widget that paints a small badge: a figure on a filled pill, as the
// dictionary's count and the confidence pills draw theirs.
class PaintedBadge : public QWidget {
public:
    PaintedBadge(QColor fill, QColor ink, QWidget* parent)
        : QWidget(parent), fill_(fill), ink_(ink) {
        setFixedSize(34, 16);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(fill_);
        p.drawRoundedRect(QRectF(rect()), 8, 8);
        p.setPen(ink_);
        p.setFont(qv::ui::AppTypography::badge().font());
        p.drawText(rect(), Qt::AlignCenter, "100%");
    }

private:
    QColor fill_;
    QColor ink_;
};

// A swatch button: a square of one colour, nothing else.
class Swatch : public QWidget {
public:
    Swatch(QColor colour, QWidget* parent) : QWidget(parent), colour_(colour) {
        setFixedSize(28, 28);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(QRect(7, 7, 14, 14), colour_);
    }

private:
    QColor colour_;
};

} // namespace

// Texts a widget paints itself, an item view's rows and a chart's labels are
// measured as a label is: white on the green of a count pill (2.5:1) and a
// pale row of a list are found, a dark figure on its tint is not.
TEST(LookCheckContrastTest, TextsWidgetsPaintThemselvesAreMeasured) {
    qv::ui::loadAppFonts();
    QWidget window;
    window.setObjectName("window");
    window.setAutoFillBackground(true);
    QPalette page = window.palette();
    page.setColor(QPalette::Window, Qt::white);
    window.setPalette(page);
    window.resize(300, 200);
    auto* pale = new PaintedBadge(QColor(0x10, 0xB9, 0x81), Qt::white, &window);
    pale->setObjectName("paleBadge");
    pale->move(10, 10);
    auto* dark = new PaintedBadge(QColor(0xD9, 0xEF, 0xE8), QColor(0x04, 0x77, 0x53), &window);
    dark->setObjectName("darkBadge");
    dark->move(60, 10);
    auto* list = new QListWidget(&window);
    list->setObjectName("list");
    list->setGeometry(10, 40, 200, 120);
    auto* row = new QListWidgetItem("Presenter", list);
    row->setForeground(QColor(0xD0, 0xE8, 0xF5));
    window.show();
    const auto findings = lookCheck(&window, {.contrastOnly = true});
    EXPECT_TRUE(hasFinding(findings, "text hard to read", "#paleBadge"))
        << describe(findings).toStdString();
    EXPECT_FALSE(hasFinding(findings, "text hard to read", "#darkBadge"))
        << describe(findings).toStdString();
    EXPECT_TRUE(hasFinding(findings, "text hard to read", "#list"))
        << describe(findings).toStdString();
}

namespace {

// One word in one colour on one fill, at a pixel size and weight, drawn
// through a transform of the given scale (1: as is).
class PaintedWord : public QWidget {
public:
    struct Look {
        int pixels;
        int weight;
        QColor fill;
        QColor ink;
        double scale = 1.0;
    };
    PaintedWord(Look look, QWidget* parent) : QWidget(parent), look_(look) {
        setFixedSize(160, 40);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), look_.fill);
        p.scale(look_.scale, look_.scale);
        QFont f = qv::ui::AppTypography::body().font();
        f.setPixelSize(look_.pixels);
        f.setWeight(QFont::Weight(look_.weight));
        p.setFont(f);
        p.setPen(look_.ink);
        p.drawText(QRectF(0, 0, width() / look_.scale, height() / look_.scale), Qt::AlignCenter,
                   QStringLiteral("Saved"));
    }

private:
    Look look_;
};

} // namespace

// What a text needs by its size and weight as drawn: 4.5:1, and 3:1 from
// 24 px, or from 18.66 px when bold.
TEST(LookCheckContrastTest, LeastContrastFollowsTheDrawnSizeAndWeight) {
    struct Case {
        double pixels;
        int weight;
        double least;
    };
    for (const Case& c :
         {Case{11, 700, 4.5}, Case{13, 400, 4.5}, Case{18, 700, 4.5}, Case{19, 600, 4.5},
          Case{19, 700, 3.0}, Case{23.9, 400, 4.5}, Case{24, 400, 3.0}, Case{40, 300, 3.0}})
        EXPECT_EQ(leastContrastFor(c.pixels, c.weight), c.least)
            << c.pixels << " px at weight " << c.weight;
}

// A grey of 3.5:1 on white reads as a heading, not as a caption: the small
// texts are found, the large ones not; a 40 px word drawn into a card scaled
// to 40 % is a 16 px word.
TEST(LookCheckContrastTest, SmallTextNeedsFourAndAHalfToOneAndLargeTextThree) {
    qv::ui::loadAppFonts();
    QWidget window;
    window.setObjectName("window");
    window.resize(700, 120);
    const QColor grey(0x8A, 0x8A, 0x8A); // 3.45:1 on white
    struct Case {
        const char* name;
        PaintedWord::Look look;
        bool found;
    };
    const Case cases[] = {
        {"caption12", {12, 400, Qt::white, grey}, true},
        {"boldBadge12", {12, 700, Qt::white, grey}, true},
        {"regular19", {19, 400, Qt::white, grey}, true},
        {"bold19", {19, 700, Qt::white, grey}, false},
        {"heading24", {24, 400, Qt::white, grey}, false},
        {"scaled40", {40, 400, Qt::white, grey, 0.4}, true},
    };
    int x = 0;
    for (const Case& c : cases) {
        auto* word = new PaintedWord(c.look, &window);
        word->setObjectName(QString::fromLatin1(c.name));
        word->move(x % 640, x / 640 * 50);
        x += 160;
    }
    window.show();
    const auto findings = lookCheck(&window, {.contrastOnly = true});
    for (const Case& c : cases)
        EXPECT_EQ(hasFinding(findings, "text hard to read", QStringLiteral("#") + c.name), c.found)
            << c.name << "\n"
            << describe(findings).toStdString();
}

// White on the sky accent (2.8:1) is measured as any pairing is: a selected
// pill or filled button drawn so is found; white on a deeper sky is not.
TEST(LookCheckContrastTest, WhiteOnTheSkyAccentIsFound) {
    qv::ui::loadAppFonts();
    QWidget window;
    window.setObjectName("window");
    window.resize(200, 60);
    auto* sky = new PaintedBadge(QColor(0x0E, 0xA5, 0xE9), Qt::white, &window);
    sky->setObjectName("skyBadge");
    sky->move(10, 10);
    auto* deep = new PaintedBadge(QColor(0x03, 0x69, 0xA1), Qt::white, &window);
    deep->setObjectName("deepBadge");
    deep->move(60, 10);
    auto* tab = new PaintedWord({13, 600, QColor(0x0E, 0xA5, 0xE9), Qt::white}, &window);
    tab->setObjectName("skyTab");
    tab->move(10, 30);
    tab->setFixedSize(160, 24);
    window.show();
    const auto findings = lookCheck(&window, {.contrastOnly = true});
    EXPECT_TRUE(hasFinding(findings, "text hard to read", "#skyBadge"))
        << describe(findings).toStdString();
    EXPECT_TRUE(hasFinding(findings, "text hard to read", "#skyTab"))
        << describe(findings).toStdString();
    EXPECT_FALSE(hasFinding(findings, "text hard to read", "#deepBadge"))
        << describe(findings).toStdString();
}

// A control drawn without a word must show against what is behind it: a
// white square on a pale band is found, one with an edge is not.
TEST(LookCheckContrastTest, FindsAControlDrawnInTheColourBehindIt) {
    QWidget window;
    window.setAutoFillBackground(true);
    QPalette band = window.palette();
    band.setColor(QPalette::Window, QColor(0xE7, 0xF6, 0xFE));
    window.setPalette(band);
    window.resize(120, 40);
    auto* white = new Swatch(Qt::white, &window);
    white->setObjectName("whiteScreen");
    white->move(4, 4);
    auto* black = new Swatch(Qt::black, &window);
    black->setObjectName("blackScreen");
    black->move(40, 4);
    window.show();
    const auto findings = lookCheck(&window, {.contrastOnly = true});
    EXPECT_TRUE(hasFinding(findings, "control hard to see", "#whiteScreen"))
        << describe(findings).toStdString();
    EXPECT_FALSE(hasFinding(findings, "control hard to see", "#blackScreen"))
        << describe(findings).toStdString();
}

// A dialog window over a white page needs an edge: its fill of #F8FAFC alone
// blends in; with a 1 px border it does not.
TEST(LookCheckContrastTest, FindsADialogWithoutAnEdge) {
    QWidget page;
    page.setAutoFillBackground(true);
    QPalette white = page.palette();
    white.setColor(QPalette::Window, Qt::white);
    page.setPalette(white);
    page.resize(600, 400);
    page.show();
    class Prompt : public QDialog {
    public:
        Prompt(bool edge, QWidget* parent) : QDialog(parent), edge_(edge) {
            setObjectName("prompt");
            resize(300, 150);
        }

    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            p.fillRect(rect(), QColor(0xF8, 0xFA, 0xFC));
            if (edge_) {
                p.setPen(QColor(0xCB, 0xD5, 0xE1));
                p.drawRect(rect().adjusted(0, 0, -1, -1));
            }
        }

    private:
        bool edge_;
    };
    for (const bool edge : {false, true}) {
        Prompt prompt(edge, &page);
        prompt.show();
        const auto findings = lookCheck(&prompt, {.contrastOnly = true});
        EXPECT_EQ(hasFinding(findings, "dialog without an edge", "#prompt"), !edge)
            << describe(findings).toStdString();
    }
}

// A chart's own label crossed by one of its curves, or placed outside the
// chart, is found; the same label clear of the curve is not.
TEST(LookCheckTest, FindsChartLabelsCrossedByACurveOrCut) {
    QWidget window;
    window.resize(400, 240);
    auto* chart = new QChart;
    chart->legend()->hide();
    auto* series = new QLineSeries;
    series->append({{0, 0}, {10, 10}});
    chart->addSeries(series);
    chart->createDefaultAxes();
    auto* view = new QChartView(chart, &window);
    view->setObjectName("chart");
    view->setGeometry(0, 0, 400, 240);
    auto* label = new QGraphicsSimpleTextItem("300ms problem", chart);
    window.show();
    QApplication::processEvents();
    const auto place = [&](QPointF value) {
        label->setPos(chart->mapToPosition(value, series) - QPointF(40, 8));
        QApplication::processEvents();
        return lookCheck(&window);
    };
    auto findings = place({5, 5});
    EXPECT_TRUE(hasFinding(findings, "chart label crossed by a line", "#chart"))
        << describe(findings).toStdString();
    findings = place({2, 9});
    EXPECT_FALSE(hasFinding(findings, "chart label crossed by a line", "#chart"))
        << describe(findings).toStdString();
    EXPECT_FALSE(hasFinding(findings, "chart label cut", "#chart"));
    label->setPos(380, 100);
    QApplication::processEvents();
    EXPECT_TRUE(hasFinding(lookCheck(&window), "chart label cut", "#chart"));
}

// A wrapped text that needs more lines than it may show is cut short.
TEST(LookCheckTest, FindsAWrappedTextCutShort) {
    QWidget window;
    window.resize(300, 200);
    auto* help = new qv::ui::WrappedText(
        "Frames where the read-back of a rendered frame ran slow during the last hour window. "
        "Indicates receiver back-pressure, operator-side thermal throttling, or a library "
        "queue saturation. Zero means the output is healthy.",
        qv::ui::AppTypography::caption(), &window);
    help->setObjectName("help");
    help->setMaxLines(4);
    help->setGeometry(0, 0, 160, 120);
    window.show();
    EXPECT_TRUE(hasFinding(lookCheck(&window), "wrapped text cut short", "#help"));
    help->setMaxLines(0);
    help->setGeometry(0, 0, 160, help->heightForWidth(160));
    EXPECT_FALSE(hasFinding(lookCheck(&window), "wrapped text cut short", "#help"));
}
