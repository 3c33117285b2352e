/*
 * Puts a console panel on screen over prepared state, so that a test can drive it by clicks and
 * read the result. A test gives a new panel to place(), which hands it to the shared window, then
 * changes verses state through the controller or stage(). Event processing after each of these
 * steps lets the panel catch up before the test looks at it. The container's clipboard and sign-in
 * providers are overridden before a panel exists, and the destructor deletes the window's panels
 * while the container is still alive.
 */
#pragma once

// The console's container (see the presenter's fixture) with a memory
// clipboard, a window to put panels in, and helpers to stage content and
// click like the operator.

#include "core/services/auth/auth_notifier.h"
#include "core/services/clipboard/clipboard.h"
#include "core/ui/app_notification.h"
#include "core/ui/look.h"
#include "features/presenter/console_fixture.h"
#include "features/verses/verses_controller.h"
#include "support/memory_clipboard.h"
#include "support/mouse_click.h"
#include "support/test_util.h"

#include <QApplication>

namespace qv::console_panels::test {

using qv::test::clickMiddle;

inline verses::VerseRefPtr
verseRef(int verse, std::optional<int> verseEnd = std::nullopt,
         QString text = QStringLiteral("For God so loved the world, that he gave his only "
                                       "begotten Son, that whosoever believeth in him should "
                                       "not perish, but have [everlasting] life.")) {
    auto ref = std::make_shared<verses::VerseRef>();
    ref->book = QStringLiteral("John");
    ref->chapter = 3;
    ref->verse = verse;
    ref->verseEnd = verseEnd;
    ref->text = std::move(text);
    ref->version = QStringLiteral("KJV");
    return ref;
}

// A word with the given number of meanings of six definitions each.
inline verses::WordEntryPtr wordEntry(const QString& text, int meanings = 1) {
    auto entry = std::make_shared<verses::WordEntry>();
    entry->word = text;
    // Six definitions go into each meaning, so three meanings give 18, numbered 1.1 to 3.6.
    // Raising the count is how a test gets a word of more pages.
    for (int m = 0; m < meanings; ++m) {
        verses::WordMeaning meaning;
        meaning.partOfSpeech = QStringLiteral("noun");
        for (int d = 0; d < 6; ++d)
            meaning.definitions.append(verses::WordDefinition{
                QStringLiteral("Definition %1.%2 of %3: unmerited favour and kindness shown to "
                               "those who have not earned it.")
                    .arg(m + 1)
                    .arg(d + 1)
                    .arg(text),
                {}});
        entry->meanings.append(meaning);
    }
    entry->source = QStringLiteral("test");
    return entry;
}

// Signed out from the start, so no sign-in check ends later and rebuilds
// the display settings under a test.
class SignedOutAuth : public AuthNotifier {
public:
    AuthState build(state::Ref&) override { return AuthState::signedOut(); }
};

class PanelsFixture : public presenter::test::ConsoleFixture {
protected:
    PanelsFixture() {
        // The providers named here are members with initialisers, so they are complete before this
        // body runs.
        container.overrideWith(authNotifierProvider, signedOut);
        container.overrideWith(clipboardProvider, clipboardOverride);
        ui::installLook(true);
        window.resize(1400, 800);
    }
    ~PanelsFixture() override {
        window.hide();
        // Direct children only: deleting a child also deletes its descendants, and a recursive
        // list would lead the loop to pointers already freed. The list is a copy, so deletions do
        // not disturb the iteration.
        for (QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            delete child;
    }

    verses::VersesController& verses() {
        return container.notifier(verses::versesControllerProvider);
    }
    const verses::VersesState& versesState() {
        return container.read(verses::versesControllerProvider);
    }
    void stage(const verses::VersesState::Changes& changes) {
        // Writes the state directly, so no controller action runs; fields not named in the changes
        // keep their values.
        verses().setState(versesState().copyWith(changes));
        QApplication::processEvents();
    }
    // Puts the panel in the shown window at the given size.
    template <typename W> W* place(W* panel, QSize size = {760, 480}) {
        // The window owns the panel from here on, so tests do not delete it. Reparenting also
        // hides a widget, hence the explicit show() below.
        panel->setParent(&window);
        panel->setGeometry(QRect(QPoint(0, 0), size));
        window.show();
        panel->show();
        QApplication::processEvents();
        return panel;
    }
    QList<ui::ToastCard*> toasts() { return window.findChildren<ui::ToastCard*>(); }

    std::shared_ptr<qv::test::MemoryClipboard> clipboard =
        std::make_shared<qv::test::MemoryClipboard>();
    state::Provider<std::shared_ptr<Clipboard>> clipboardOverride{
        "clipboardProvider",
        [this](state::Ref&) -> std::shared_ptr<Clipboard> { return clipboard; }};
    state::NotifierProvider<AuthNotifier> signedOut{
        "signedOutAuth", state::Lifetime::KeepAlive,
        [] { return std::make_unique<SignedOutAuth>(); }};
    QWidget window;
};

} // namespace qv::console_panels::test
