#pragma once

#include <QColor>
#include <QPointer>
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

// Marks a band of controls (the shell's app bar, a panel's title bar) that
// toasts keep clear of: while it shows, a toast in its window that would lie
// over it moves down below it rather than cover its buttons.
void keepToastsClearOf(QWidget* band);
// The top of a toast box at `left`, `width` wide and `height` high in
// window: 16 below the lowest of the shown marked bands (and open popup
// menus) it would otherwise overlap, as high as that allows; 16 when none.
double toastTop(const QWidget* window, double left, double width, double height);

// Marks a band with a stretch that holds no control (the app bar's title):
// while the band shows, the toasts of its window sit inside `area` (in the
// band's coordinates), laid out in one row, so that they lie over nothing the
// operator needs. Words that need more lines than the band holds are cut
// there; hovering the toast shows them whole.
void dockToastsIn(QWidget* band, std::function<QRect()> area);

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
    ~ToastCard() override;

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
    // Sits in a band marked by dockToastsIn.
    bool isDocked() const { return docked_; }
    // Its words as drawn: cut to the lines its band holds.
    QString shownTitle() const { return layout_.shownTitle; }
    QString shownMessage() const { return layout_.shownMessage; }
    bool isCut() const { return layout_.cut; }
    // The whole of a cut toast, shown below it while the pointer rests on it.
    QWidget* wholeText() const { return whole_; }

    static constexpr int kWholeWaitMs = 300;
    // Left to read after the pointer leaves a toast it rested on, at least.
    static constexpr int kAfterHoverMs = 2000;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Hit { none, card, close, action, secondary };
    struct Layout {
        QRectF card, tile, text, title, message, action, secondary, close;
        QString shownTitle, shownMessage;
        bool cut = false;
    };
    Layout computeLayout(double cardWidth) const;
    // In one row: the title beside the message, no higher than maxCardHeight.
    Layout computeDockedLayout(double maxCardWidth, double maxCardHeight) const;
    void showWhole();
    void hideWhole();
    void runFor(int ms);
    void place();
    Hit hitAt(QPointF pos) const;

public:
    // Takes its place again once the events in the queue have run (a band
    // it keeps clear of has moved, or a menu has closed).
    void placeSoon();

private:
    void watchOpenPopup();

    ToastSpec spec_;
    Tween* entry_;
    Timer* timer_;
    Timer* wholeWait_;
    QPointer<QWidget> whole_;
    qint64 dueAtMs_ = 0;
    // Time left to a timed toast while the pointer rests on it.
    std::optional<qint64> pausedLeftMs_;
    Layout layout_;
    bool dismissing_ = false;
    Hit pressed_ = Hit::none;
    QPointer<QWidget> watchedPopup_;
    bool placePending_ = false;
    bool docked_ = false;
};

struct SuccessToastOptions {
    QString title{};
    int durationMs = 3000;
    QString actionLabel{};
    std::function<void()> onAction{};
};
struct ErrorToastOptions {
    QString title{};
    // A wish that is never granted: errors stay 5 s, or their reading time.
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
    // An error stays 5 s, or as long as its words take to read when that is
    // longer.
    static int errorDurationMs(const QString& title, const QString& message);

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
