#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QVBoxLayout;

namespace qv::state {
class Container;
}

namespace qv::casting {

struct CastingState;
struct NdiState;

// A tappable row with an 18 by 18 check box, a label and an optional sublabel.
class CheckboxRow : public QWidget {
    Q_OBJECT
public:
    CheckboxRow(QString label, std::optional<QString> sublabel, bool ticked,
                std::function<void()> onTap, QWidget* parent = nullptr);

    const QString& label() const { return label_; }
    bool ticked() const { return ticked_; }
    void tap();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString label_;
    std::optional<QString> sublabel_;
    bool ticked_;
    std::function<void()> onTap_;
};

// "Stop all" in red with a stop icon; the whole row is tappable.
class StopAllRow : public QWidget {
    Q_OBJECT
public:
    StopAllRow(std::function<void()> onTap, QWidget* parent = nullptr);
    void tap();
    QSize sizeHint() const override { return {300, 34}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> onTap_;
};

// What the casting menu holds: the extended displays, the NDI source, the
// browser window output and, while anything is on, "Stop all". Rebuilt on
// every change of the casting or NDI state.
class CastingMenuContent : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxHeight = 480;

    CastingMenuContent(state::Container& container, QWidget* parent = nullptr);

    // The rows now shown, top to bottom (tests).
    QList<CheckboxRow*> rows() const;
    StopAllRow* stopAllRow() const { return stopAll_; }
    bool showsNoDisplays() const { return noDisplays_ != nullptr; }

private:
    void rebuild();
    void addHeader(const QString& text);
    void addDivider();

    state::Container& container_;
    QVBoxLayout* column_;
    QWidget* body_ = nullptr;
    StopAllRow* stopAll_ = nullptr;
    QWidget* noDisplays_ = nullptr;
};

} // namespace qv::casting
