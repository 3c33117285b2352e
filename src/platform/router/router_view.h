#pragma once

#include <QWidget>
#include <map>

class QStackedLayout;
class QStackedWidget;
class QLabel;

namespace qv::router {

class Router;

// Shows the router's current page. Flat pages are built anew for each
// navigation; the shell is built once and kept while a branch is shown, and
// each branch keeps its own page while another branch is in front. A branch is
// not built before it is first shown.
class RouterView : public QWidget {
    Q_OBJECT
public:
    explicit RouterView(Router& router, QWidget* parent = nullptr);

    Router& router() const { return router_; }
    QWidget* currentPage() const { return currentPage_; }
    QWidget* shell() const { return shell_; }
    bool showsError() const;
    QString errorText() const;

private:
    void sync();

    struct BranchPage {
        QString location;
        QWidget* page = nullptr;
    };

    Router& router_;
    QStackedLayout* layout_;
    QWidget* flatPage_ = nullptr;
    QString flatLocation_;
    QWidget* shell_ = nullptr;
    QStackedWidget* branchArea_ = nullptr;
    std::map<int, BranchPage> branches_;
    QLabel* errorPage_;
    QWidget* currentPage_ = nullptr;
};

// The router whose view shows the widget (its nearest enclosing RouterView),
// for widgets built without one that must navigate; null outside any view.
Router* routerOf(const QWidget* widget);

} // namespace qv::router
