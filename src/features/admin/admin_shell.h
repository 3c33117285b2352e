#pragma once

// The frame of the administration pages: the People and Events segments above
// the page of the current route.

#include <QWidget>

class QPushButton;

namespace qv::router {
class Router;
}

namespace qv::admin {

// Two segments, "/admin/people" and "/admin/events"; picking the other one
// replaces the router's location.
class AdminTabBar : public QWidget {
    Q_OBJECT
public:
    AdminTabBar(router::Router* router, QString path, QWidget* parent = nullptr);

    // The value of the selected segment for a route's full path.
    static QString selectedFor(const QString& path);
    QString selected() const { return selectedFor(path_); }
    QPushButton* segment(int index) const;
    // What picking a segment does.
    void pick(const QString& value);

private:
    router::Router* router_;
    QString path_;
    QPushButton* people_;
    QPushButton* events_;
};

class AdminShell : public QWidget {
    Q_OBJECT
public:
    // Takes ownership of child; path is the full path of the route shown.
    AdminShell(router::Router* router, QString path, QWidget* child, QWidget* parent = nullptr);

    QWidget* child() const { return child_; }
    AdminTabBar* tabBar() const { return tabBar_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AdminTabBar* tabBar_;
    QWidget* child_;
};

} // namespace qv::admin
