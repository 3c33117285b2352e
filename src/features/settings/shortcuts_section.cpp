/*
 * Builds the read-only page of keyboard shortcuts for the settings dialog. A fixed table supplies
 * the rows, the tab's constructor walks it once, and two local helpers turn each entry into
 * labels. Nothing here binds a key, so a shortcut changed where it is handled has to be changed in
 * the table as well.
 */
#include "features/settings/shortcuts_section.h"
#include "core/ui/theme_host.h"

#include "core/ui/app_typography.h"
#include "features/settings/settings_controls.h"
#include "features/settings/settings_look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv::settings {

namespace {

// Plain text format keeps characters such as < or & as written instead of letting the label read
// them as rich text. The ink is captured by value, so the style callback does not depend on the
// caller's object. name() gives #rrggbb, so an ink's opacity would be lost here.
QLabel* text(const QString& value, const ui::TextStyle& style, const ui::Ink& color,
             QWidget* parent) {
    auto* label = new QLabel(value, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(style.font());
    ui::setLookStyleSheet(label,
                          [color] { return QStringLiteral("color: %1;").arg(color.now().name()); });
    return label;
}

QWidget* shortcutRow(const ShortcutInfo& info, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("shortcutRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 12, 0, 12);
    line->setSpacing(12);
    auto* keys = text(info.keys, ui::AppTypography::body({.fontSize = 15, .fontWeight = 700}),
                      look::text(), row);
    // A fixed width lines up the actions of all rows at 90 + 12 = 102 pixels; longer keys wrap
    // inside their column.
    keys->setFixedWidth(90);
    line->addWidget(keys, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(text(info.action, ui::AppTypography::body({.fontSize = 14, .fontWeight = 600}),
                          look::text(), row));
    texts->addWidget(text(info.scope, ui::AppTypography::caption(), look::muted(), row));
    line->addLayout(texts, 1);
    return row;
}

} // namespace

// Built on the first call and kept for the life of the program, so the reference stays valid. The
// order is the order on screen. Keys are not unique: ↓ / → stands for verses and again for
// dictionary pages, told apart by the scope.
const std::vector<ShortcutInfo>& shortcutRows() {
    static const std::vector<ShortcutInfo> rows{
        {QStringLiteral("↓ / →"), QStringLiteral("Next verse"),
         QStringLiteral("Verse on Live screen")},
        {QStringLiteral("↑ / ←"), QStringLiteral("Previous verse"),
         QStringLiteral("Verse on Live screen")},
        {QStringLiteral("Shift + ↑ / ↓"),
         QStringLiteral("Select up to 3 verses to display on Live screen"),
         QStringLiteral("Context panel focused")},
        {QStringLiteral("Enter"), QStringLiteral("Send the Preview selection to Live"),
         QStringLiteral("Global (any focus)")},
        {QStringLiteral("Cmd + F  /  Ctrl + F"),
         QStringLiteral("Focus the active panel’s search box (Verses, Songs, Dictionary)"),
         QStringLiteral("Global (any focus)")},
        {QStringLiteral("↓ / →"), QStringLiteral("Next dictionary page"),
         QStringLiteral("Word in Preview / Live / Dictionary pane")},
        {QStringLiteral("↑ / ←"), QStringLiteral("Previous dictionary page"),
         QStringLiteral("Word in Preview / Live / Dictionary pane")},
    };
    return rows;
}

ShortcutsTab::ShortcutsTab(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("shortcutsTab"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);
    auto* list = new QWidget;
    list->setAutoFillBackground(false);
    scroll->setWidget(list);
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(24, 16, 24, 16);
    column->setSpacing(0);
    auto* caption = text(QString::fromUtf8(kShortcutsCaption), ui::AppTypography::caption(),
                         look::muted(), list);
    caption->setObjectName(QStringLiteral("shortcutsCaption"));
    column->addWidget(caption);
    column->addSpacing(12);
    bool first = true;
    for (const ShortcutInfo& info : shortcutRows()) {
        // A divider goes before each row but the first, so seven rows get six and none hangs at an
        // end.
        if (!first)
            column->addWidget(settings::divider(look::border(), list));
        first = false;
        column->addWidget(shortcutRow(info, list));
    }
    // Takes up spare height, so a short list stays at the top.
    column->addStretch(1);
}

} // namespace qv::settings

#include "moc_shortcuts_section.cpp"
