#pragma once

// The two dialogs about a session of the same account on another device: the
// conflict at a start (take over, follow or cancel), and the notice that
// another device has taken this one's session over.

#include <QDateTime>
#include <QDialog>
#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

class QHBoxLayout;
class QPushButton;

namespace qv::transcription {

enum class MultiDeviceChoice { cancel, takeOver, follow };

// The other device's label, trimmed; "another device" when there is none.
QString multiDeviceLabel(const std::optional<QString>& deviceLabel);
// " (started 5 min ago)", " (started just now)", or "" without a start time.
QString multiDeviceAge(const std::optional<QDateTime>& startedAt, const QDateTime& now);
// The dialog's body: the sentence naming the device, an empty line, two bullets.
QString multiDeviceBody(const std::optional<QString>& deviceLabel,
                        const std::optional<QDateTime>& startedAt, const QDateTime& now);

inline const QString kMultiDeviceTitle = QStringLiteral("Already streaming elsewhere");
inline const QString kKickedTitle = QStringLiteral("Session ended on another device");
inline const QString kKickedBody =
    QStringLiteral("Your QuorVantis session was taken over by a Start on another device. "
                   "This device's transcription has stopped.");

// A title, a body of plain text and a row of buttons, in the theme's colours.
class SessionDialog : public QDialog {
    Q_OBJECT
public:
    SessionDialog(const QString& title, const QString& body, QWidget* parent);

    QString titleText() const { return title_; }
    QString bodyText() const { return body_; }

protected:
    // A button in the row; filled for the main answer.
    QPushButton* addAction(const QString& label, bool filled, int result);
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QString title_;
    QString body_;
    QHBoxLayout* actions_;
};

// Answers with a MultiDeviceChoice as the dialog's result; closing it any
// other way (Escape, the window's close) counts as cancel.
class MultiDeviceDialog : public SessionDialog {
    Q_OBJECT
public:
    MultiDeviceDialog(const std::optional<QString>& deviceLabel,
                      const std::optional<QDateTime>& startedAt, QWidget* parent);

    MultiDeviceChoice choice() const { return choice_; }
    // Answers as the button of that choice would.
    void choose(MultiDeviceChoice choice);

private:
    MultiDeviceChoice choice_ = MultiDeviceChoice::cancel;
};

class KickedElsewhereDialog : public SessionDialog {
    Q_OBJECT
public:
    explicit KickedElsewhereDialog(QWidget* parent);
};

// Shows the conflict dialog over the context's window and waits for the answer.
QCoro::Task<MultiDeviceChoice> showMultiDeviceDialog(QWidget* context,
                                                     std::optional<QString> deviceLabel,
                                                     std::optional<QDateTime> startedAt);
// Shows the take-over notice and completes when it is closed.
QCoro::Task<> showKickedElsewhereDialog(QWidget* context);

} // namespace qv::transcription
