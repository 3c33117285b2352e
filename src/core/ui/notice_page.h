#pragma once

#include <QWidget>

class QLabel;

namespace qv::ui {

// A plain page with a title and one line of text, centred: the face of pages
// whose feature has not been built yet, and of short waiting states.
class NoticePage : public QWidget {
    Q_OBJECT
public:
    NoticePage(const QString& title, const QString& text, QWidget* parent = nullptr);

    QString title() const;
    QString text() const;

private:
    QLabel* title_;
    QLabel* text_;
};

} // namespace qv::ui
