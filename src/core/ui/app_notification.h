#pragma once

#include <QColor>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace qv {
class Timer;
}

namespace qv::ui {

class Tween;

enum class ToastKind { success, error, info, warning };

struct ToastAction {
    QString label;
    std::function<void()> handler;
};

struct ToastSpec {
    ToastKind kind = ToastKind::info;
    QString title;
    QString message;
    QColor accent;
    QString iconAsset;
    int durationMs = 3000;
    // Stays until the operator closes it (or its owner dismisses it): for what
    // must not pass unseen while the operator looks elsewhere.
    bool untilDismissed = false;
    std::optional<ToastAction> action;
    std::optional<ToastAction> secondaryAction;
};

// Where a toast goes in a window: the outer box includes 16 px of padding on
// each side of the card.
struct ToastPlacement {
    bool wide = false;
    double top = 16;
    double left = 0;
    double width = 0;     // outer box
    double maxWidth = 0;  // 380 wide, 440 narrow
    double cardWidth = 0; // width - 32
};
ToastPlacement toastPlacement(double windowWidth, double topInset = 0);

// Marks a band along the top of a window (the shell's app bar) whose
// controls toasts keep clear of: while it shows, a toast in its window starts
// below it rather than over its buttons.
void keepToastsClearOf(QWidget* header);
// Where toasts in window start from: the bottom of its shown header band, else 0.
double toastTopInset(const QWidget* window);

// An action pair counts only when both its label and handler are given.
std::optional<ToastAction> toastAction(const QString& label, std::function<void()> handler);

// One toast: fades and grows into place, leaves after its duration or on a
// tap, then removes itself.
class ToastCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kEnterMs = 220;
    static constexpr int kExitMs = 160;

    ToastCard(ToastSpec spec, QWidget* window);

    const ToastSpec& spec() const { return spec_; }
    bool isDismissing() const { return dismissing_; }
    double opacity() const;
    double scale() const;
    void dismiss();

signals:
    // The toast has begun to leave, by its time, a tap or dismiss().
    void dismissed();

public:
    // Areas in widget coordinates, for hit testing and tests.
    QRectF cardRect() const;
    QRectF closeButtonRect() const;
    QRectF actionRect() const;
    QRectF secondaryActionRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Hit { none, card, close, action, secondary };
    struct Layout {
        QRectF card, tile, text, title, message, action, secondary, close;
    };
    Layout computeLayout(double cardWidth) const;
    void place();
    Hit hitAt(QPointF pos) const;

    ToastSpec spec_;
    Tween* entry_;
    Timer* timer_;
    Layout layout_;
    bool dismissing_ = false;
    Hit pressed_ = Hit::none;
};

struct SuccessToastOptions {
    QString title{};
    int durationMs = 3000;
    QString actionLabel{};
    std::function<void()> onAction{};
};
struct ErrorToastOptions {
    QString title{};
    // A wish that is never granted: errors always stay 5 s.
    std::optional<int> durationMs{};
};
struct InfoToastOptions {
    QString title{};
    int durationMs = 3000;
};
struct WarningToastOptions {
    QString title{};    // required
    int durationMs = 0; // required
    QString actionLabel{};
    std::function<void()> onAction{};
    QString secondaryActionLabel{};
    std::function<void()> onSecondaryAction{};
};

// Toasts on top of the window of the calling context, gone after a while but
// for the lasting error, which stays until it is closed. There is no queue:
// each call adds one independent toast.
class AppNotification {
public:
    using SuccessOptions = SuccessToastOptions;
    using ErrorOptions = ErrorToastOptions;
    using InfoOptions = InfoToastOptions;
    using WarningOptions = WarningToastOptions;

    static constexpr int kErrorDurationMs = 5000;

    static void success(QWidget* context, const QString& message, SuccessOptions options = {});
    static void error(QWidget* context, const QString& message, ErrorOptions options = {});
    static void info(QWidget* context, const QString& message, InfoOptions options = {});
    static void warning(QWidget* context, const QString& message, WarningOptions options);
    // An error that stays until it is closed; the caller may dismiss it when
    // what it says no longer holds.
    static ToastCard* lastingError(QWidget* context, const QString& message, const QString& title);

    // The toast that each kind makes (exposed for tests).
    static ToastSpec successSpec(const QString& message, const SuccessOptions& options);
    static ToastSpec errorSpec(const QString& message, const ErrorOptions& options);
    static ToastSpec infoSpec(const QString& message, const InfoOptions& options);
    static ToastSpec warningSpec(const QString& message, const WarningOptions& options);

private:
    static ToastSpec lastingErrorSpec(const QString& message, const QString& title);
    static ToastCard* show(QWidget* context, ToastSpec spec);
};

} // namespace qv::ui
