#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace qv::ui {

// A layer over the whole window that holds one card: a dialog centred in the
// window, or a popup under the widget that opened it. A press outside the card
// or Escape closes it; closing hides it at once and deletes it later.
class ModalLayer : public QWidget {
    Q_OBJECT
public:
    // Where the card goes for a window of the given size.
    using Placement = std::function<QRect(QSize window, QSize cardHint)>;

    ModalLayer(QWidget* window, QWidget* card, QColor barrier, Placement placement);

    // A dialog of at most maxSize, at least edge from the window's sides.
    static ModalLayer* showDialog(QWidget* context, QWidget* card, QSize maxSize, int edge,
                                  QColor barrier);
    // A popup whose top-left corner lies 4 below the anchor's bottom-left.
    static ModalLayer* showPopup(QWidget* anchor, QWidget* card);

    QWidget* card() const { return card_; }
    bool isClosing() const { return closing_; }
    void dismiss();

signals:
    void dismissed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QWidget* card_;
    QColor barrier_;
    Placement placement_;
    bool closing_ = false;
};

// The small white ring a "Save" button shows while the change is sent.
class SavingRing : public QWidget {
    Q_OBJECT
public:
    explicit SavingRing(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int angle_ = 0;
};

} // namespace qv::ui
