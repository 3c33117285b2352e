#pragma once

// Small building blocks of the administration pages: a row that wraps its
// items onto more lines when narrow, and an on/off switch.

#include <QAbstractButton>
#include <QLayout>
#include <QList>

namespace qv::admin {

// Lays its items out left to right and starts a new line when the next one
// does not fit; items of a line are centred vertically.
class WrapLayout : public QLayout {
public:
    WrapLayout(int spacing, int lineSpacing, QWidget* parent = nullptr);
    ~WrapLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override { return items_.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> items_;
    int spacing_;
    int lineSpacing_;
};

// An on/off switch: a rounded track with a round thumb, in the accent colour
// when on.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {40, 22}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace qv::admin
