/*
 * Drives the admin people page the way a user does, with synthetic key and mouse events, against
 * canned HTTP answers, and checks the widgets and the provider state behind them. Except in the
 * failed-load test, open() sets the users answer, builds the page in a fresh window and waits for
 * the load to end. The window owns the page and its dialogs, while the container keeps the loaded
 * list and the query. A second page in one test therefore shows new data only after the provider
 * is invalidated. Typed searches wait on the fixture's clock, which tests advance by hand.
 */
#include "admin_fixture.h"

#include "core/ui/app_notification.h"
#include "core/ui/app_typography.h"
#include "core/ui/quorvantis_input.h"
#include "features/admin/admin_look.h"
#include "features/admin/admin_people_page.h"
#include "features/admin/admin_people_views.h"
#include "features/admin/edit_admin_user_dialog.h"

#include "core/ui/theme_host.h"
#include "features/admin/admin_widgets.h"
#include "support/drawn_colour.h"
#include "support/look_check.h"
#include "support/look_scope.h"
#include <QApplication>
#include <QFontInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv::admin::test {
namespace {

// Sends one key press per character with key code 0, since a line edit inserts the event's text
// and needs no key code for it. sendEvent delivers at once, so the text is in place on return.
void typeText(QWidget* target, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(target, &press);
    }
}

// Carries no text, so it suits keys such as Escape that act by their code.
void pressKey(QWidget* target, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
}

// Sends press and release straight to the widget, without looking up what lies under the point, so
// a child covering that spot does not take the click. Without a point the centre is used; a given
// point is in the widget's own coordinates.
void click(QWidget* w, std::optional<QPoint> at = std::nullopt) {
    const QPointF p = at ? QPointF(*at) : QRectF(w->rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, p, w->mapToGlobal(p), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    // The buttons argument is the state after the event, so the left button is no longer among
    // those held.
    QMouseEvent release(QEvent::MouseButtonRelease, p, w->mapToGlobal(p), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
}

// 41 accounts: three named with "abc", one in four without a join date.
Json fortyOne() {
    // Account i joined i * 10 days after 1 January 2020, so a higher id means a later date: 1
    // joined on 11 January 2020 and 41, the newest, on 14 February 2021. Ids 4, 8 up to 40 have a
    // null date, which makes ten undated accounts and 31 dated ones.
    Json users = Json::array();
    for (int i = 1; i <= 41; ++i) {
        const std::string id = std::to_string(i);
        const std::string first = i <= 3 ? "Abcde" + id : "Person" + id;
        Json created = nullptr;
        if (i % 4 != 0)
            created = QDate(2020, 1, 1).addDays(i * 10).toString(Qt::ISODate).toStdString() +
                      "T10:00:00Z";
        // The temporary address string lives until the end of this statement, so its c_str() stays
        // valid during the call to account().
        users.push_back(account(id.c_str(), first.c_str(), ("p" + id + "@example.org").c_str(),
                                false, false, created));
    }
    return Json{{"users", users}};
}

class AdminPeoplePageTest : public AdminFixture {
protected:
    // The answer for the system route and the sign-in are in place before a test body builds its
    // page.
    AdminPeoplePageTest() {
        service.on("GET", "/api/v1/admin/system",
                   FakeResponse::json({{"detection", {{"gemini_model", "gm-2"}}}}));
        signIn(staff());
    }
    // The page was built on the container, so the widgets are deleted here, while the base
    // fixture's members are still alive.
    ~AdminPeoplePageTest() override { window.reset(); }

    // The route must be set before the page is built, because the page's first load asks for it.
    // Calling this again replaces the window and deletes the earlier page with it, so pointers
    // into the old page must not be used afterwards.
    AdminPeoplePage* open(int width, Json users) {
        service.on("GET", "/api/v1/admin/users", FakeResponse::json(users));
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        // Without margins the page is exactly as wide as the window, which the 719 and 720 pixel
        // checks depend on.
        layout->setContentsMargins(0, 0, 0, 0);
        page = new AdminPeoplePage(*container, window.get());
        layout->addWidget(page);
        window->resize(width, 800);
        window->show();
        // An EXPECT, because ASSERT macros return without a value and cannot be used in a function
        // that returns one.
        EXPECT_TRUE(waitUntil([&] { return !container->read(adminPeopleProvider).loading; }));
        settle();
        return page;
    }
    void resizeWindow(int width) {
        window->resize(width, 800);
        settle();
    }
    // Ids in the order the table shows them. Needs the wide layout, as table() is null when the
    // cards are shown.
    QStringList rowIds() const {
        QStringList out;
        for (const auto& u : page->table()->rows())
            out << u.id;
        return out;
    }
    // Hidden dialogs are skipped because a closed one can remain a child of the window until its
    // deferred deletion runs. Null therefore means that no dialog is open, even if an old one
    // still exists.
    EditAdminUserDialog* dialog() const {
        for (auto* d : window->findChildren<EditAdminUserDialog*>())
            if (!d->isHidden())
                return d;
        return nullptr;
    }
    QStringList toasts() const {
        QStringList out;
        for (auto* t : window->findChildren<ui::ToastCard*>())
            out << t->spec().message;
        return out;
    }
    // Waits until the request has reached the service, not until its answer has been handled;
    // tests that need the new state wait for that separately.
    bool waitSaved() {
        return waitUntil(
            [&] { return !service.requests("PATCH", "/api/v1/admin/users/*").isEmpty(); });
    }

    // Owns the page and its children. After window.reset() the page pointer below dangles until it
    // is set again.
    std::unique_ptr<QWidget> window;
    AdminPeoplePage* page = nullptr;
};

TEST_F(AdminPeoplePageTest, WideWindowsShowTheTableNarrowOnesTheCards) {
    open(720, fortyOne());
    ASSERT_NE(page->table(), nullptr) << "exactly 720 is wide";
    EXPECT_EQ(page->cards(), nullptr);
    EXPECT_EQ(page->table()->table()->rowCount(), 41);
    const QImage wide = window->grab().toImage();
    EXPECT_EQ(wide.width(), 720);

    // One pixel less swaps the table for the cards within the same page, and the accessor of the
    // layout not in use returns null.
    resizeWindow(719);
    EXPECT_EQ(page->table(), nullptr);
    ASSERT_NE(page->cards(), nullptr);
    EXPECT_EQ(page->cards()->cards().size(), 41);
    const QImage narrow = window->grab().toImage();
    EXPECT_EQ(narrow.width(), 719);
    EXPECT_NE(wide, narrow);
    EXPECT_EQ(page->counter(), "41 users");
}

// The people table is drawn in the program's own type: the names, the
// e-mail addresses, the dates and the column titles in Nunito.
TEST_F(AdminPeoplePageTest, TheTableUsesTheProgramsTypography) {
    // The fonts must be registered before the page is drawn, or Qt would substitute another family
    // for Nunito.
    ui::loadAppFonts();
    open(1000, fortyOne());
    ASSERT_NE(page->table(), nullptr);
    QTableWidget* table = page->table()->table();
    // QFontInfo reports the family really used after font matching, while QFont::family() would
    // only repeat the one asked for.
    EXPECT_EQ(QFontInfo(table->font()).family(), "Nunito") << "the dates";
    EXPECT_EQ(QFontInfo(table->horizontalHeader()->font()).family(), "Nunito");
    EXPECT_EQ(QFontInfo(table->item(0, 1)->font()).family(), "Nunito") << "the e-mail";
    // pixelSize() is -1 for a font sized in points, so this also shows that the size is set in
    // pixels.
    EXPECT_EQ(table->item(0, 1)->font().pixelSize(), 13);
    // The name column holds a cell widget with a label instead of a table item, so its font is
    // read from the label.
    auto* name = table->cellWidget(0, 0)->findChild<QLabel*>();
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(QFontInfo(name->font()).family(), "Nunito");
    EXPECT_EQ(name->font().pixelSize(), 14);
}

TEST_F(AdminPeoplePageTest, AFreshTableSortsByJoinedNewestFirstUndatedLast) {
    open(1000, fortyOne());
    ASSERT_NE(page->table(), nullptr);
    EXPECT_EQ(page->table()->sortColumn(), PeopleSortColumn::joined);
    QStringList ids = rowIds();
    EXPECT_EQ(ids.first(), "41");
    // Of the 41 rows the 31 dated ones fill indexes 0 to 30, which leaves exactly the ten undated
    // ones from index 31 on.
    EXPECT_EQ(ids.mid(31).size(), 10);
    for (const QString& id : ids.mid(31))
        EXPECT_EQ(id.toInt() % 4, 0) << "undated accounts come last";
    QTableWidget* table = page->table()->table();
    EXPECT_EQ(table->item(0, 2)->text(), formatDate(*page->table()->rows()[0].createdAt));
    EXPECT_EQ(table->item(40, 2)->text(), "—");

    // Sorting by the column already in use turns the direction round. Sorting by another column,
    // as with the e-mail below, starts ascending.
    page->table()->onSort(int(PeopleSortColumn::joined));
    ids = rowIds();
    EXPECT_EQ(ids.first().toInt() % 4, 0) << "oldest first puts the undated first";
    EXPECT_EQ(ids.last(), "41");

    page->table()->onSort(int(PeopleSortColumn::email));
    EXPECT_TRUE(page->table()->ascending());
    EXPECT_EQ(rowIds().first(), "10") << "p10@ before p1@: '0' comes before '@'";
}

TEST_F(AdminPeoplePageTest, TypingIsAppliedOnce300MsAfterTheLastKeystroke) {
    open(1000, fortyOne());
    int searches = 0;
    // The selector picks the search text out of the state, so the count follows that value and not
    // the rest of the query.
    auto counting =
        container->listen(state::select(adminPeopleProvider,
                                        [](const AdminPeopleState& s) { return s.query.search; }),
                          [&](const QString&) { ++searches; });
    QWidget* edit = page->searchInput()->lineEdit();
    typeText(edit, QStringLiteral("ab"));
    time.advance(200);
    typeText(edit, QStringLiteral("c"));
    // The clock now stands at 499 ms: past 300 ms from the first letters, but only 299 ms after
    // the "c" typed at 200 ms. The search is still unset because the later keystroke started the
    // wait again; one more millisecond applies it.
    time.advance(299);
    EXPECT_EQ(searches, 0);
    time.advance(1);
    EXPECT_EQ(searches, 1);
    EXPECT_EQ(container->read(adminPeopleProvider).query.search, "abc");
    // Only Abcde1, Abcde2 and Abcde3 contain "abc" in any letter case. With the list narrowed the
    // counter shows matches against the total.
    EXPECT_EQ(page->counter(), "3 of 41");
    EXPECT_EQ(page->table()->rows().size(), 3);

    typeText(edit, QStringLiteral("zz"));
    // Closes the page with "zz" still waiting, then lets far more than 300 ms pass. The state is
    // read from the container, which outlives the page.
    window.reset();
    time.advance(1000);
    EXPECT_EQ(container->read(adminPeopleProvider).query.search, "abc")
        << "a page closed within the wait applies nothing";
}

TEST_F(AdminPeoplePageTest, CounterAndEmptyBodies) {
    open(1000, Json{{"users", {account("5", "Solo", "solo@example.org")}}});
    EXPECT_EQ(page->counter(), "1 user");
    // The only account is not blocked, so the list is loaded but the filter leaves nothing. That
    // case has its own message, different from the one for a list with no accounts at all.
    click(page->filterChip(AdminFilter::blocked));
    EXPECT_EQ(page->bodyMessage(), "No users match the current filter.");
    EXPECT_TRUE(page->filterChip(AdminFilter::blocked)->isChecked());
    EXPECT_FALSE(page->filterChip(AdminFilter::all)->isChecked());
    EXPECT_EQ(page->counter(), "0 of 1");

    // The old page goes first, so it no longer follows the state when the provider is dropped.
    // Without the invalidation the new page would find the earlier list instead of loading the
    // empty one.
    window.reset();
    container->invalidate(adminPeopleProvider);
    open(1000, Json{{"users", Json::array()}});
    EXPECT_EQ(page->bodyMessage(), "No users yet.");
}

// A selected chip's label turns bold; the chip has room for it, in either look.
TEST_F(AdminPeoplePageTest, LookCheckSelectedChipsKeepTheirBoldLabelWhole) {
    for (bool dark : {true, false}) {
        // The look given to the whole program, as the program gives it.
        qv::test::LookScope look(dark);
        // Each look gets a newly built page and a fresh load, so the second round takes over
        // neither widgets nor the filter from the first.
        window.reset();
        container->invalidate(adminPeopleProvider);
        open(1000, fortyOne());
        for (AdminFilter filter :
             {AdminFilter::all, AdminFilter::active, AdminFilter::blocked, AdminFilter::admins}) {
            QPushButton* chip = page->filterChip(filter);
            click(chip);
            settle();
            ASSERT_TRUE(chip->isChecked());
            // Bold is set on a copy of the font, so the measured width does not depend on whether
            // font() already reports the selected chip's weight.
            QFont bold = chip->font();
            bold.setWeight(QFont::Bold);
            // 12 px of padding and a 1 px border on each side.
            EXPECT_GE(chip->width(), QFontMetrics(bold).horizontalAdvance(chip->text()) + 26)
                << chip->text().toStdString();
        }
        // The admins chip was clicked last and none of the 41 accounts is an admin, so the picture
        // shows that chip selected over an empty result.
        EXPECT_TRUE(qv::test::looksRight(window.get(), dark ? QStringLiteral("people_page_dark")
                                                            : QStringLiteral("people_page_light")));
    }
}

// The sun/moon toggle while the list is scrolled, in the table and in the
// cards: the names, the badges and the chips take the new look in place; the
// list, its scroll position, the sort and the typed search stay.
TEST_F(AdminPeoplePageTest, AThemeChangeRestylesTheListInPlaceAndKeepsItsScroll) {
    const bool wasDark = ui::ThemeHost::instance().isDark();
    ASSERT_TRUE(wasDark);
    // The program's look: the theme also goes to the application's palette
    // and style sheet, which re-polish every widget.
    const QPalette palette = QApplication::palette();
    // The palette and the style sheet belong to the whole application and would carry over into
    // later tests, so both are kept here and put back at the end.
    const QString sheet = qApp->styleSheet();
    ui::ThemeHost::instance().setApplyToApplication(true);
    // 1000 pixels gives the table and 600 the cards, so both forms of the list go through the same
    // checks.
    for (const int width : {1000, 600}) {
        SCOPED_TRACE(width);
        // The first round ends in the light look, so each round sets the dark one before building
        // its page.
        ui::ThemeHost::instance().setDark(true, false);
        window.reset();
        container->invalidate(adminPeopleProvider);
        open(width, fortyOne());
        // Every address starts with "p", so all 41 accounts match and the list stays long enough
        // to scroll, whether or not the search has been applied yet.
        typeText(page->searchInput()->lineEdit(), QStringLiteral("p"));
        QScrollBar* bar = page->table()
                              ? page->table()->table()->verticalScrollBar()
                              : page->cards()->findChild<QScrollArea*>()->verticalScrollBar();
        // Makes sure that half the range is not zero; otherwise a list thrown back to the top
        // would pass the scroll check.
        ASSERT_GT(bar->maximum(), 10);
        bar->setValue(bar->maximum() / 2);
        const int scrolled = bar->value();
        // A QPointer turns null when its widget is deleted, so a rebuilt list would no longer
        // equal this one.
        const QPointer<QWidget> list = page->table() ? static_cast<QWidget*>(page->table())
                                                     : static_cast<QWidget*>(page->cards());
        // The name label and the badge are looked up before the change and read again after it, so
        // the checks concern the same widgets restyled and not new ones.
        QLabel* name = nullptr;
        for (QLabel* l : list->findChildren<QLabel*>())
            if (l->text() == QStringLiteral("Person20 Doe"))
                name = l;
        ASSERT_TRUE(name);
        BadgeLabel* user = nullptr;
        for (BadgeLabel* b : list->findChildren<BadgeLabel*>())
            if (b->text() == QStringLiteral("User"))
                user = b;
        ASSERT_TRUE(user);
        const QColor darkText = AdminColors::text().dark();
        const QColor lightText = AdminColors::text().light();
        EXPECT_GT(qv::test::pixelsNear(name, darkText), 5);

        ui::ThemeHost::instance().setDark(false, false);
        settle();
        EXPECT_GT(qv::test::pixelsNear(name, lightText), 5) << "the name in dark ink";
        EXPECT_EQ(user->color(), AdminColors::muted().light());
        // The active chip is not the selected one here, so its label takes the muted ink.
        EXPECT_EQ(page->filterChip(AdminFilter::active)->palette().color(QPalette::ButtonText),
                  AdminColors::muted().light());
        EXPECT_EQ(page->table() ? static_cast<QWidget*>(page->table())
                                : static_cast<QWidget*>(page->cards()),
                  list.data())
            << "the list is not rebuilt";
        EXPECT_EQ(bar->value(), scrolled);
        EXPECT_EQ(page->searchInput()->lineEdit()->text(), QStringLiteral("p"));
    }
    // Order matters: the theme stops writing to the application first, then the look is turned
    // back, and the saved sheet and palette go in last so that nothing overwrites them.
    ui::ThemeHost::instance().setApplyToApplication(false);
    ui::ThemeHost::instance().setDark(wasDark, false);
    qApp->setStyleSheet(sheet);
    QApplication::setPalette(palette);
}

// An edit dialog left open over a theme change stays open with its choices
// and takes the new look.
TEST_F(AdminPeoplePageTest, AnOpenEditDialogFollowsTheLookAndKeepsItsChoices) {
    ASSERT_TRUE(ui::ThemeHost::instance().isDark());
    open(1000, fortyOne());
    // Takes the first edit button found; which account it belongs to does not matter here.
    auto* edit = page->table()->table()->findChild<QToolButton*>(QStringLiteral("editUserButton"));
    ASSERT_NE(edit, nullptr);
    edit->click();
    const QPointer<EditAdminUserDialog> opened = dialog();
    ASSERT_TRUE(opened);
    // An unsaved choice that lives only in the dialog, so a dialog built anew after the theme
    // change would lose it.
    opened->blockedSwitch()->setChecked(true);
    auto* email = opened->findChild<QLabel*>(QStringLiteral("editUserEmail"));
    ASSERT_TRUE(email);
    EXPECT_GT(qv::test::pixelsNear(email, AdminColors::muted().dark()), 5);

    ui::ThemeHost::instance().setDark(false, false);
    settle();
    EXPECT_EQ(dialog(), opened.data());
    EXPECT_TRUE(opened->blockedSwitch()->isChecked());
    EXPECT_GT(qv::test::pixelsNear(email, AdminColors::muted().light()), 5)
        << "the email in the light ink";
    auto* card = opened->findChild<QWidget*>(QStringLiteral("editAdminUserCard"));
    ASSERT_TRUE(card);
    // Asks for more pixels than ten full rows of the card, which lettering or a thin edge could
    // not supply; the background itself must have changed.
    EXPECT_GT(qv::test::pixelsNear(card, ui::AppTheme::light().cards.fill), card->width() * 10)
        << "the card in the light fill";
    // The theme host is shared by the whole program, so the dark look is put back for the tests
    // that follow.
    ui::ThemeHost::instance().setDark(true, false);
}

TEST_F(AdminPeoplePageTest, AFailedLoadOffersRetry) {
    // The page is built by hand here because open() would replace this failing answer with a
    // successful one.
    service.on("GET", "/api/v1/admin/users", FakeResponse::json(500, {{"message", "x"}}));
    window = std::make_unique<QWidget>();
    page = new AdminPeoplePage(*container, window.get());
    window->resize(1000, 800);
    window->show();
    ASSERT_TRUE(waitUntil([&] { return page->retryButton() != nullptr; }));
    EXPECT_EQ(page->bodyMessage(), "Could not load users. Try again.");
    // The new answer must be in place before the click, since the retry sends its request to the
    // same route.
    service.on("GET", "/api/v1/admin/users", FakeResponse::json(fortyOne()));
    click(page->retryButton());
    ASSERT_TRUE(waitUntil([&] { return page->table() != nullptr; }));
    EXPECT_EQ(page->counter(), "41 users");
}

TEST_F(AdminPeoplePageTest, OnlyTheChangedFlagTravelsAndTheRowIsUpdated) {
    service.on("PATCH", "/api/v1/admin/users/7",
               FakeResponse::json({{"user", {{"id", 7}, {"is_blocked", true}}}}));
    // The list mixes a number, an object and a null. Only the object becomes a row, and its
    // numeric id 7 is held as the text "7".
    open(1000, Json{{"users", {1, {{"id", 7}}, nullptr}}});
    ASSERT_NE(page->table(), nullptr);
    ASSERT_EQ(page->table()->rows().size(), 1);
    EXPECT_EQ(page->table()->rows()[0].id, "7");
    auto* edit = page->table()->table()->findChild<QToolButton*>(QStringLiteral("editUserButton"));
    ASSERT_NE(edit, nullptr);
    edit->click();
    ASSERT_NE(dialog(), nullptr);
    dialog()->blockedSwitch()->setChecked(true);
    // Switched on and off again, the admin flag ends where it began. The body is built from the
    // difference to the account, so it holds is_blocked alone.
    dialog()->adminSwitch()->setChecked(true);
    dialog()->adminSwitch()->setChecked(false);
    dialog()->saveButton()->click();
    // The click runs its handler at once, so the dialog is already saving before the answer has
    // been processed.
    EXPECT_TRUE(dialog()->isSaving());
    ASSERT_TRUE(waitUntil([&] { return dialog() == nullptr; }));
    const auto sent = service.requests("PATCH", "/api/v1/admin/users/*");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].body, R"({"is_blocked":true})");
    EXPECT_EQ(toasts(), QStringList{"User updated."});
    EXPECT_TRUE(container->read(adminPeopleProvider).users[0].isBlocked);
}

TEST_F(AdminPeoplePageTest, SavingWithoutChangesSendsAnEmptyBody) {
    service.on("PATCH", "/api/v1/admin/users/7", FakeResponse::json({{"user", {{"id", 7}}}}));
    // The inner braces make a list holding one object. At 600 pixels the page shows cards, and the
    // card itself is what opens the dialog.
    open(600, Json{{"users", {{{"id", 7}, {"email", "seven@example.org"}}}}});
    ASSERT_NE(page->cards(), nullptr);
    click(page->cards()->cards().first());
    ASSERT_NE(dialog(), nullptr);
    dialog()->saveButton()->click();
    // The request is sent even though nothing changed, and its success is announced and closes the
    // dialog just like a real change.
    ASSERT_TRUE(waitUntil([&] { return toasts().contains(QStringLiteral("User updated.")); }));
    EXPECT_EQ(service.requests("PATCH", "/api/v1/admin/users/*")[0].body, "{}");
    EXPECT_EQ(dialog(), nullptr);
}

TEST_F(AdminPeoplePageTest, AFailedSaveKeepsTheDialogAndItsChoices) {
    service.on("PATCH", "/api/v1/admin/users/7", FakeResponse::json(500, {{"message", "no"}}));
    open(1000, Json{{"users", {{{"id", 7}}}}});
    // Opens the dialog directly for the first row, with the page as its parent, so dialog() finds
    // it below the window.
    EditAdminUserDialog::open(*container, page->table()->rows()[0], page);
    ASSERT_NE(dialog(), nullptr);
    dialog()->adminSwitch()->setChecked(true);
    dialog()->saveButton()->click();
    ASSERT_TRUE(
        waitUntil([&] { return toasts().contains(QStringLiteral("Could not save changes.")); }));
    ASSERT_NE(dialog(), nullptr);
    // Saving has ended and the button works again, so the user can try once more with the switch
    // still set.
    EXPECT_FALSE(dialog()->isSaving());
    EXPECT_TRUE(dialog()->saveButton()->isEnabled());
    EXPECT_TRUE(dialog()->adminSwitch()->isChecked());
}

TEST_F(AdminPeoplePageTest, ASaveOutlivesTheDialogClosedByEscapeOrATapOutside) {
    open(1000, Json{{"users", {{{"id", 7}}}}});
    // The wanted value differs from the current one in both rounds, so the wait on isAdmin further
    // down cannot be satisfied by the old state.
    for (const bool byEscape : {true, false}) {
        // The first round makes the account an admin, the second takes it back.
        const bool admin = byEscape;
        // Forgets the first round's request, which would otherwise satisfy waitSaved() in the
        // second round at once.
        service.clearRequests();
        // The 150 ms delay keeps the answer on its way while the dialog is being closed.
        service.on("PATCH", "/api/v1/admin/users/7",
                   FakeResponse::json({{"user", {{"id", 7}, {"is_admin", admin}}}}).delay(150));
        EditAdminUserDialog::open(*container, page->table()->rows()[0], page);
        EditAdminUserDialog* d = dialog();
        ASSERT_NE(d, nullptr);
        d->adminSwitch()->setChecked(admin);
        d->saveButton()->click();
        if (byEscape)
            pressKey(d, Qt::Key_Escape);
        else
            click(d, QPoint(2, 2));
        EXPECT_EQ(dialog(), nullptr);
        // Runs the pending deletion now, so the dialog is really gone when the answer comes in.
        // From here on d must not be used.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(waitSaved());
        ASSERT_TRUE(waitUntil(
            [&] { return container->read(adminPeopleProvider).users[0].isAdmin == admin; }));
        // Gives a late toast the time to appear before the check that there is none.
        settle(10);
        EXPECT_TRUE(toasts().isEmpty()) << "no toast once the dialog is gone";
    }
}

} // namespace
} // namespace qv::admin::test
