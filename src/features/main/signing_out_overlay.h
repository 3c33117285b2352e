#pragma once

#include <QWidget>

namespace qv::ui {
class StyledLabel;
} // namespace qv::ui

namespace qv::main_shell {

// Covers the shell while a sign-out waits for the service (a running
// session's end, unsaved notes): the operator sees that it is signing out, and
// nothing under it takes a click meanwhile.
class SigningOutOverlay : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Signing out\u2026");
    static inline const QString kDetail =
        QStringLiteral("Ending the transcription session and sending what is still open "
                       "before signing out.");

    explicit SigningOutOverlay(QWidget* parent);

    QString title() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* card_;
    ui::StyledLabel* title_;
};

} // namespace qv::main_shell
