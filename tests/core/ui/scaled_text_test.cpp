#include "core/ui/scaled_text.h"

#include <QCoreApplication>
#include <QScrollArea>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

namespace qv::test {
namespace {

using ui::StyledLabel;

StyledLabel* wrappedLabel(const QString& text, QWidget* parent = nullptr) {
    auto* label = new StyledLabel(text, ui::AppTypography::label(), parent);
    label->setWordWrap(true);
    return label;
}

// A scroll area asks the labels of its list for their heights at two widths
// in turn whenever the list changes: each answer is laid out once, and any
// change to what decides the height lays it out anew.
TEST(StyledLabelTest, AHeightIsLaidOutOncePerWidthUntilTheLabelChanges) {
    ui::loadAppFonts();
    std::unique_ptr<StyledLabel> label(
        wrappedLabel(QStringLiteral("Turn with me to the book of Romans, chapter eight")));
    const int wide = label->heightForWidth(600);
    const int narrow = label->heightForWidth(80);
    EXPECT_GT(narrow, wide);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(label->heightForWidth(600), wide);
        EXPECT_EQ(label->heightForWidth(80), narrow);
    }
    EXPECT_EQ(label->heightLayouts(), 2);

    struct Change {
        const char* name;
        std::function<void(StyledLabel&)> apply;
    };
    const Change changes[] = {
        {"a longer text", [](StyledLabel& l) { l.setText(l.text() + u' ' + l.text()); }},
        {"a larger font",
         [](StyledLabel& l) { l.setStyle(ui::AppTypography::label().withSize(30)); }},
        {"wider margins", [](StyledLabel& l) { l.setContentsMargins(20, 20, 20, 20); }},
        {"an indent", [](StyledLabel& l) { l.setIndent(30); }},
        {"one line", [](StyledLabel& l) { l.setWordWrap(false); }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        const int before = label->heightForWidth(200);
        const int layouts = label->heightLayouts();
        c.apply(*label);
        EXPECT_NE(label->heightForWidth(200), before);
        EXPECT_EQ(label->heightLayouts(), layouts + 1);
        // And the new height is the one kept.
        EXPECT_EQ(label->heightForWidth(200), label->heightForWidth(200));
        EXPECT_EQ(label->heightLayouts(), layouts + 1);
    }
}

// A row added at the top of a long list moves the rows under it: none of
// their labels is laid out again.
TEST(StyledLabelTest, ARowAddedToAListLaysOutNoOtherRowsLabel) {
    ui::loadAppFonts();
    QScrollArea area;
    area.setWidgetResizable(true);
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->addStretch(1);
    area.setWidget(list);
    area.resize(300, 200);
    std::vector<StyledLabel*> rows;
    for (int i = 0; i < 30; ++i) {
        rows.push_back(wrappedLabel(
            QStringLiteral("Row %1: and he said unto them, go ye into all the world").arg(i)));
        column->insertWidget(column->count() - 1, rows.back());
    }
    area.show();
    QCoreApplication::processEvents();
    std::vector<int> layouts;
    for (StyledLabel* row : rows)
        layouts.push_back(row->heightLayouts());

    column->insertWidget(0, wrappedLabel(QStringLiteral("A new row, said just now")));
    QCoreApplication::processEvents();
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i]->heightLayouts(), layouts[i]) << "row " << i << " was laid out again";
}

} // namespace
} // namespace qv::test
