#pragma once

#include <QDialog>
#include <optional>

#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qv::backgrounds {

// A small dialog with one text field; closes with the field's text (Enter
// or the confirm button) or with nothing (Cancel, Escape, closing). A field
// blank after trimming does not close it: the dialog says what is missing
// under the field and keeps the focus there, so the next keys land in it.
class TextPromptDialog : public QDialog {
    Q_OBJECT
public:
    struct Options {
        QString title;
        QString label{};
        QString hint{};
        QString initial{};
        bool selectAll = false;
        QString confirmLabel = QStringLiteral("Save");
        int maxLength = 0; // 0: no limit
        QString emptyMessage = QStringLiteral("Type a name.");
    };

    explicit TextPromptDialog(Options options, QWidget* parent = nullptr);
    QLineEdit* field() const { return field_; }
    QPushButton* confirmButton() const { return confirm_; }
    QPushButton* cancelButton() const { return cancel_; }
    // The line under the field that says a blank answer is missing.
    QLabel* emptyNotice() const { return emptyNotice_; }
    // The text it closed with; none when cancelled.
    const std::optional<QString>& answer() const { return answer_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void confirm();

    QLineEdit* field_;
    QLabel* emptyNotice_;
    QPushButton* confirm_;
    QPushButton* cancel_;
    std::optional<QString> answer_;
};

class NewCollectionPrompt : public TextPromptDialog {
    Q_OBJECT
public:
    static inline const QString kEmptyMessage = QStringLiteral("Type a name for the collection.");

    explicit NewCollectionPrompt(QWidget* parent = nullptr);
};

class RenameCollectionPrompt : public TextPromptDialog {
    Q_OBJECT
public:
    RenameCollectionPrompt(const QString& currentName, QWidget* parent = nullptr);
};

// A yes-or-no question; closing it any other way is no.
class ConfirmDialog : public QDialog {
    Q_OBJECT
public:
    ConfirmDialog(QString title, QString text, QString confirmLabel, QWidget* parent = nullptr);
    QPushButton* confirmButton() const { return confirm_; }
    QPushButton* cancelButton() const { return cancel_; }
    QString text() const { return text_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QPushButton* confirm_;
    QPushButton* cancel_;
};

// Shows the dialog window-modal over the context's window and completes when
// it closes (also when the window goes first).
QCoro::Task<std::optional<QString>> showTextPrompt(QWidget* context, TextPromptDialog* dialog);
QCoro::Task<bool> showConfirm(QWidget* context, ConfirmDialog* dialog);

} // namespace qv::backgrounds
