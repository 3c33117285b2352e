/*
 * Keeps the widgets on screen in step with the router: each locationChanged runs sync, which shows
 * the error label, a flat page or the shell with one branch page. Pages come from the route's
 * builder and are reused while their location stays the same. At most one of flatPage_ and shell_
 * is left once a page has been shown, while an error leaves both untouched.
 */
#include "platform/router/router_view.h"

#include "platform/router/router.h"

#include <QLabel>
#include <QStackedLayout>
#include <QStackedWidget>

namespace qv::router {

RouterView::RouterView(Router& router, QWidget* parent)
    : QWidget(parent), router_(router), layout_(new QStackedLayout(this)),
      errorPage_(new QLabel(this)) {
    errorPage_->setTextFormat(Qt::PlainText);
    errorPage_->setAlignment(Qt::AlignCenter);
    errorPage_->setObjectName(QStringLiteral("routerErrorPage"));
    layout_->addWidget(errorPage_);
    connect(&router_, &Router::locationChanged, this, &RouterView::sync);
    // The router resolved its first location in its constructor, before this connection existed,
    // so that page has to be fetched here.
    sync();
}

Router* routerOf(const QWidget* widget) {
    // The search starts at the widget itself, so a RouterView given here yields its own router.
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (auto* view = qobject_cast<const RouterView*>(w))
            return &view->router();
    return nullptr;
}

bool RouterView::showsError() const {
    return layout_->currentWidget() == errorPage_;
}

QString RouterView::errorText() const {
    return showsError() ? errorPage_->text() : QString();
}

void RouterView::sync() {
    const Resolution& at = router_.current();
    if (!at.ok()) {
        errorPage_->setText(at.error);
        layout_->setCurrentWidget(errorPage_);
        // The hidden page or shell is kept, so a return to the same location needs no new build.
        currentPage_ = nullptr;
        return;
    }
    // The query is all that follows the first "?": "/a?x=1" gives "x=1", and a location without
    // one gives an empty query.
    RouteState state{at.location, at.path, QUrlQuery(at.location.section(QLatin1Char('?'), 1))};

    if (at.branch < 0) {
        // A flat page replaces the previous one (and the shell goes away).
        if (!flatPage_ || flatLocation_ != at.location) {
            QWidget* page = at.route->builder(router_, router_.container(), state);
            layout_->addWidget(page);
            if (flatPage_) {
                layout_->removeWidget(flatPage_);
                // Deferred, because the navigation may have been started by a handler of this very
                // page, which must return first.
                flatPage_->deleteLater();
            }
            flatPage_ = page;
            flatLocation_ = at.location;
        }
        if (shell_) {
            layout_->removeWidget(shell_);
            shell_->deleteLater();
            shell_ = nullptr;
            branchArea_ = nullptr;
            // The entries hold bare pointers to pages of the shell that is going, so they must not
            // outlive it.
            branches_.clear();
        }
        layout_->setCurrentWidget(flatPage_);
        currentPage_ = flatPage_;
        return;
    }

    if (!shell_) {
        // Made without a parent; the shell builder is expected to place it in its frame.
        branchArea_ = new QStackedWidget;
        shell_ = router_.config().shell->builder(router_, router_.container(), branchArea_);
        layout_->addWidget(shell_);
    }
    // A first visit creates an empty entry here, which is why a branch gets no page before it is
    // shown.
    BranchPage& entry = branches_[at.branch];
    if (!entry.page || entry.location != at.location) {
        QWidget* page = at.route->builder(router_, router_.container(), state);
        branchArea_->addWidget(page);
        if (entry.page) {
            branchArea_->removeWidget(entry.page);
            entry.page->deleteLater();
        }
        entry.page = page;
        entry.location = at.location;
    }
    branchArea_->setCurrentWidget(entry.page);
    layout_->setCurrentWidget(shell_);
    // Removed only now that the shell is in front, so the layout need not choose another current
    // widget.
    if (flatPage_) {
        layout_->removeWidget(flatPage_);
        flatPage_->deleteLater();
        flatPage_ = nullptr;
        flatLocation_.clear();
    }
    currentPage_ = entry.page;
}

} // namespace qv::router

#include "moc_router_view.cpp"
