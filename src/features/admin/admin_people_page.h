#pragma once

// The "People" tab of the administration console: the system info strip, a
// toolbar with search, status filter and counter, and the accounts as a table
// (windows of 720 px and wider) or as cards.

#include "features/admin/admin_people.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace qv {
class Timer;
}

namespace qv::ui {
class QuorvantisInput;
class WindowResizeWatch;
} // namespace qv::ui

namespace qv::admin {

class PeopleCardList;
class PeopleTable;
class SystemInfoStrip;

class AdminPeoplePage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideFrom = 720;
    static constexpr int kSearchDebounceMs = 300;

    explicit AdminPeoplePage(state::Container& container, QWidget* parent = nullptr);

    // "41 users", "1 user" or "3 of 41".
    static QString counterText(int total, int filtered);

    ui::QuorvantisInput* searchInput() const { return search_; }
    QPushButton* filterChip(AdminFilter filter) const;
    QString counter() const;
    // The table or the cards, when the body shows accounts.
    PeopleTable* table() const { return table_; }
    PeopleCardList* cards() const { return cards_; }
    // The centred message of the body (empty, error), when one shows.
    QString bodyMessage() const;
    QPushButton* retryButton() const { return retry_; }
    bool showsProgress() const;
    SystemInfoStrip* systemInfoStrip() const { return strip_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void _onSearchChanged(const QString& text);
    void _openEdit(const AdminUser& user);
    void render(const AdminPeopleState& state);
    void renderBody(const AdminPeopleState& state, const QList<AdminUser>& filtered);
    void clearBody();
    bool wide() const;

    state::Container& container_;
    SystemInfoStrip* strip_;
    ui::QuorvantisInput* search_;
    QList<QPushButton*> chips_;
    QLabel* counter_;
    QVBoxLayout* body_;
    QWidget* bodyWidget_ = nullptr;
    PeopleTable* table_ = nullptr;
    PeopleCardList* cards_ = nullptr;
    QLabel* message_ = nullptr;
    QPushButton* retry_ = nullptr;
    Timer* searchTimer_ = nullptr;
    ui::WindowResizeWatch* windowWatch_;
};

} // namespace qv::admin
