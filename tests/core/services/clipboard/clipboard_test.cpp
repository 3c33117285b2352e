/*
 * Writes through the provider's clipboard and reads through QGuiApplication, then the other way
 * round, so a wrapper that kept its own copy of the text would fail the second half.
 */
#include "core/services/clipboard/clipboard.h"
#include "platform/state/providers.h"

#include <QClipboard>
#include <QGuiApplication>
#include <gtest/gtest.h>

namespace {

TEST(SystemClipboard, WritesAndReadsTheApplicationClipboard) {
    qv::state::Container container;
    auto clipboard = container.read(qv::clipboardProvider);
    ASSERT_TRUE(clipboard);
    const QString text = QStringLiteral("John 3:16 \u2014 For God so loved the world");
    clipboard->setText(text);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text);
    QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
    EXPECT_EQ(clipboard->text(), QStringLiteral("something else"));
}

} // namespace
