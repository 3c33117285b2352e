/*
 * Shows the event details dialog in the dark and the light look, once with few metadata entries
 * and once with many, and checks its picture, its width and its scroll bars. The event comes from
 * a builder that fills it with long texts, and the clipboard the dialog could reach through the
 * container is an in-memory one. Each of the four rounds makes, shows, measures and deletes its
 * own dialog.
 */
#include "core/services/clipboard/clipboard.h"
#include "features/admin/admin_event.h"
#include "features/admin/events/events_panels.h"
#include "platform/state/providers.h"
#include "support/look_check.h"
#include "support/look_scope.h"
#include "support/memory_clipboard.h"

#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace qv::admin::test {
namespace {

// The metadata gets metadataKeys entries on top of "transcript": with 1 there are two keys and
// verse 16 alone, with 40 there are 41 keys and verses 16 to 55.
AdminEvent longEvent(int metadataKeys) {
    AdminEvent e;
    e.id = 48213;
    e.createdAt = QDateTime(QDate(2026, 3, 1), QTime(9, 30));
    e.category = QStringLiteral("external_call");
    e.name = QStringLiteral("gemini.detect_scripture");
    e.status = QStringLiteral("success");
    e.provider = QStringLiteral("google");
    e.model = QStringLiteral("gemini-2.5-flash-lite");
    e.durationMs = 1873;
    e.userId = QStringLiteral("01J8ZK4W9R3D6Q7N2M5T8V1X4Y");
    e.sessionId = QStringLiteral("01J8ZK7C2B5E8H1K4N7Q0S3V6X");
    e.userAgent = QStringLiteral(
        "QuorVantis/3.4.1 (Windows NT 10.0; Win64; x64) Qt/6.4.2 desktop client, build 20261214");
    e.metadata = Json::object();
    e.metadata["transcript"] =
        "and so we turn with me to the gospel of john chapter three verse sixteen for god so "
        "loved the world that he gave his only begotten son";
    for (int i = 0; i < metadataKeys; ++i)
        e.metadata["candidate_" + std::to_string(i)] = {
            {"book", "John"}, {"chapter", 3}, {"verse", 16 + i}, {"score", 0.87}};
    return e;
}

// The details open as wide as their 560 px column, with no sideways bar and
// nothing cut; a tall event scrolls inside the dialog.
TEST(LookCheckEventDetailsTest, OpensAsWideAsItsContent) {
    state::Container container;
    state::Provider<std::shared_ptr<Clipboard>> clipboard{
        "lookClipboard", [](state::Ref&) -> std::shared_ptr<Clipboard> {
            return std::make_shared<qv::test::MemoryClipboard>();
        }};
    // Set before a dialog is built from the container, so that no round works with the desktop's
    // clipboard.
    container.overrideWith(clipboardProvider, clipboard);
    for (bool dark : {true, false}) {
        qv::test::LookScope look(dark);
        for (int keys : {1, 40}) {
            auto* dialog = new events::EventDetailsDialog(container, longEvent(keys));
            dialog->show();
            // Names each picture after its round: dark with 40 keys gives
            // "event_details_dark_tall".
            const QString shot = QStringLiteral("event_details_%1_%2")
                                     .arg(dark ? "dark" : "light", keys > 1 ? "tall" : "short");
            EXPECT_TRUE(qv::test::looksRight(dialog, shot)) << shot.toStdString();
            auto* scroll = dialog->findChild<QScrollArea*>();
            ASSERT_NE(scroll, nullptr);
            EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible()) << shot.toStdString();
            EXPECT_GE(scroll->viewport()->width(), 560) << shot.toStdString();
            // Checked both ways: one entry has to fit without a bar, forty have to overflow.
            EXPECT_EQ(scroll->verticalScrollBar()->isVisible(), keys > 1) << shot.toStdString();
            // Deleted while its look is still in force, before the next dialog opens.
            delete dialog;
        }
    }
}

} // namespace
} // namespace qv::admin::test
