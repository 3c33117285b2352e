#pragma once

#include <QWidget>

namespace qv::admin {

// The frame of the administration pages: a heading above one child page.
class AdminShell : public QWidget {
    Q_OBJECT
public:
    // Takes ownership of child.
    explicit AdminShell(QWidget* child, QWidget* parent = nullptr);

    QWidget* child() const { return child_; }

private:
    QWidget* child_;
};

} // namespace qv::admin
