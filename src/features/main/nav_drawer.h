#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;
class QVBoxLayout;

namespace qv {
struct User;
}

namespace qv::ui {
class StyledLabel;
}

namespace qv::main_shell {

// One way into a branch of the shell.
struct DrawerEntry {
    int branch = 0;
    QString label;
    QString iconAsset;

    bool operator==(const DrawerEntry&) const = default;
};

// The drawer's entries in their order; "Admin" only for accounts with the
// admin flag.
std::vector<DrawerEntry> drawerEntries(bool isAdmin);

// "QuorVantis · 1.4.2" for a known installed version "1.4.2+57"; "QuorVantis"
// alone while it is unknown or when it has nothing before its "+".
QString drawerVersionLine(const std::optional<QString>& installedVersion);

// The letter in the avatar circle: the first name's first letter in
// capitals, or "?" without a first name.
QString avatarInitial(const QString& firstName);

// The account's full name, or "Signed in" when there is none.
QString drawerDisplayName(const std::optional<User>& user);

// The avatar circle: the picture at the user's avatar URL once loaded, else
// the initial.
class AvatarCircle : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRadius = 22;

    explicit AvatarCircle(QWidget* parent = nullptr);

    // An empty URL shows the initial. Only http and https pictures are
    // fetched: the address comes from the account record.
    void setAvatar(const QString& url, const QString& initial);

    QString initial() const { return initial_; }
    QString url() const { return url_; }
    bool hasPicture() const { return !picture_.isNull(); }

    QSize sizeHint() const override { return {2 * kRadius, 2 * kRadius}; }

signals:
    void pictureChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void fetch();

    QString url_;
    QString initial_;
    QImage picture_;
    QNetworkAccessManager* network_ = nullptr;
    QNetworkReply* pending_ = nullptr;
};

// One entry of the drawer: icon and label, in the accent colour and bold on
// an accent-tinted tile when selected.
class DrawerItem : public QWidget {
    Q_OBJECT
public:
    DrawerItem(QString iconAsset, QString label, bool selected, std::function<void()> onTap,
               QWidget* parent = nullptr);

    const QString& label() const { return label_; }
    const QString& iconAsset() const { return iconAsset_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    // The tile's rectangle in the item.
    QRectF tileRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString iconAsset_;
    QString label_;
    bool selected_;
    std::function<void()> onTap_;
    bool pressed_ = false;
    bool hovered_ = false;
};

// The shell's drawer: who is signed in, the branch entries, the installed
// version and signing out.
class NavDrawer : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 304;

    NavDrawer(int currentIndex, std::vector<DrawerEntry> entries, std::function<void(int)> onSelect,
              QWidget* parent = nullptr);

    void setCurrentIndex(int index);
    // Replaces the entries (the admin flag changed).
    void setEntries(std::vector<DrawerEntry> entries);
    void setUser(const std::optional<User>& user);
    void setVersionLine(const QString& line);

    int currentIndex() const { return currentIndex_; }
    const std::vector<DrawerEntry>& entries() const { return entries_; }
    std::vector<DrawerItem*> items() const { return items_; }
    DrawerItem* signOutItem() const { return signOut_; }
    AvatarCircle* avatar() const { return avatar_; }
    QString displayName() const;
    QString email() const;
    QString versionLine() const;

signals:
    void signOutRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuildItems();

    int currentIndex_;
    std::vector<DrawerEntry> entries_;
    std::function<void(int)> onSelect_;
    QWidget* header_;
    AvatarCircle* avatar_;
    ui::StyledLabel* name_;
    ui::StyledLabel* email_;
    QVBoxLayout* itemsLayout_;
    std::vector<DrawerItem*> items_;
    ui::StyledLabel* version_;
    DrawerItem* signOut_;
};

} // namespace qv::main_shell
