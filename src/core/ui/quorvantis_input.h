#pragma once

#include <QColor>
#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "core/ui/app_typography.h"

namespace qv::ui {

// A run of text in one colour, as the field paints it.
struct TextRun {
    QString text;
    QColor color;
};

// The typed text in the field colour, followed by the ghost (when any) at
// 35 % of that colour (black when the field has none).
std::vector<TextRun> ghostTextRuns(const QString& text, const QString& ghost,
                                   std::optional<QColor> fieldColor);

// Text of a field plus a completion drawn faded after it. The ghost is never
// part of the text, the selection or what is submitted.
class GhostTextEditingController : public QObject {
    Q_OBJECT
public:
    explicit GhostTextEditingController(QObject* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    QString ghostText() const { return ghostText_; }
    // Stores and notifies only when the value differs.
    void setGhostText(const QString& ghost);
    // Empties the ghost silently, then the text (one notification).
    void clear();

    std::vector<TextRun> buildTextSpan(std::optional<QColor> fieldColor) const;

signals:
    // Any change of text or ghost, once per change.
    void changed();

private:
    QString text_;
    QString ghostText_;
};

// The line edit inside the field: keeps Enter, Up and Down to itself and
// paints the ghost after the typed text.
class GhostLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit GhostLineEdit(QWidget* parent = nullptr);
    void setController(GhostTextEditingController* controller);
    void setTextColor(const QColor& color);
    void setPlaceholderColor(const QColor& color);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Puts the colours given back into the palette, where a style sheet's
    // polish can replace them with the palette it found earlier.
    void applyColors();

    QPointer<GhostTextEditingController> controller_;
    QColor textColor_;
    QColor placeholderColor_;
    bool applying_ = false;
};

// The compact filled text field of forms and search boxes.
class QuorvantisInput : public QWidget {
    Q_OBJECT
public:
    enum class TextInputAction { search, next };

    struct Options {
        QString hintText{};
        GhostTextEditingController* controller = nullptr;
        TextInputAction textInputAction = TextInputAction::search;
        QString prefixIconAsset{};
        QWidget* suffix = nullptr;
        std::function<void(const QString&)> onChanged{};
        std::function<void(const QString&)> onSubmitted{};
        std::function<void()> onEditingComplete{};
        std::optional<int> width{};
        std::optional<Ink> textColor{};
        std::optional<TextStyle> style{};
        // The room left and right of the content, 12 px unless given (a
        // field in a crowded header takes less, so its hint stays whole).
        std::optional<int> sidePadding{};
    };

    explicit QuorvantisInput(Options options, QWidget* parent = nullptr);

    GhostLineEdit* lineEdit() const { return edit_; }
    GhostTextEditingController* controller() const { return controller_; }
    QColor textColor() const;
    QColor borderColor() const;
    QColor fillColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyLook();

    Options options_;
    GhostLineEdit* edit_;
    GhostTextEditingController* controller_;
    QWidget* prefix_ = nullptr;
};

} // namespace qv::ui
