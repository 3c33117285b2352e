#pragma once

#include <QWidget>

class QScrollArea;

namespace qv::state {
class Container;
}

namespace qv::ui {
class StyledLabel;
class WindowResizeWatch;
} // namespace qv::ui

namespace qv::profile {

// Greets the signed-in operator with the account's name and e-mail address.
// On a narrow window, where the shell has no app bar, the page brings its
// own. Works in the run's container.
class ProfilePage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kNarrowMaxWidth = 520;
    static constexpr int kWideMaxWidth = 960;
    // Below this width available to the page the column stays narrow.
    static constexpr int kWideFrom = 760;
    static constexpr int kPadding = 24;

    explicit ProfilePage(state::Container& container, QWidget* parent = nullptr);

    // The widest the header column may be at the page's current width.
    int columnMaxWidth() const;
    QWidget* column() const { return column_; }
    // The page's own app bar; shown only on a narrow window.
    QWidget* ownAppBar() const { return appBar_; }
    bool hasOwnAppBar() const;
    ui::StyledLabel* welcomeLabel() const { return welcome_; }
    ui::StyledLabel* nameLabel() const { return name_; }
    ui::StyledLabel* emailLabel() const { return email_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void relayout();

    QWidget* appBar_;
    QScrollArea* scroll_;
    QWidget* content_;
    QWidget* column_;
    ui::StyledLabel* welcome_;
    ui::StyledLabel* name_;
    ui::StyledLabel* email_;
    ui::WindowResizeWatch* windowWatch_ = nullptr;
    bool narrow_ = false;
};

} // namespace qv::profile
