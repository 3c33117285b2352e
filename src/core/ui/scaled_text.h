#pragma once

#include <QFont>
#include <QLabel>
#include <QMargins>
#include <QObject>
#include <QWidget>

#include "core/ui/app_typography.h"
#include "core/ui/known_heights.h"

namespace qv::ui {

// The user's font scale (0.9..1.3) as the look sees it; the preference that
// owns the value feeds it here.
class FontScaleFeed : public QObject {
    Q_OBJECT
public:
    static FontScaleFeed& instance();
    double value() const { return value_; }
    void setValue(double value);

signals:
    void changed(double value);

private:
    double value_ = 1.0;
};

// Gives its subtree the user's font scale as the text scale, in place of
// (not on top of) the window-wide one.
class ScaledText : public QWidget {
    Q_OBJECT
public:
    explicit ScaledText(QWidget* child, QWidget* parent = nullptr);
    // Follows a feed other than the program's one (tests, previews).
    ScaledText(QWidget* child, FontScaleFeed& feed, QWidget* parent = nullptr);

    double scale() const;
    QWidget* child() const { return child_; }

private:
    void apply(double scale);
    QWidget* child_;
};

// A label in one of the app's text styles, always plain text; its size
// follows the text scale in force where it sits.
class StyledLabel : public QLabel {
    Q_OBJECT
public:
    StyledLabel(const QString& text, TextStyle style, QWidget* parent = nullptr);

    void setStyle(const TextStyle& style);
    const TextStyle& style() const { return style_; }
    void refreshScale();
    // The colour its text is drawn in now (its ink in the current look, else
    // the surrounding text colour).
    QColor shownColor() const;
    // One line, cut with an ellipsis when it does not fit.
    void setElide(bool elide);
    bool elides() const { return elide_; }
    QSize minimumSizeHint() const override;
    // Kept for the last two widths asked: a scroll area asks every label of
    // its list at two widths in turn on each change of the list, and a label
    // would lay its text out anew on every ask.
    int heightForWidth(int width) const override;
    // How often a height was worked out by laying the text out.
    int heightLayouts() const { return heightLayouts_; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyInk();

    // Everything a label's height is worked out from besides the width.
    struct HeightInputs {
        QString text;
        QFont font;
        QMargins contents;
        int margin = 0;
        int indent = 0;
        int frameWidth = 0;
        Qt::Alignment alignment;
        Qt::TextFormat format = Qt::PlainText;
        bool wordWrap = false;

        bool operator==(const HeightInputs& other) const = default;
    };

    TextStyle style_;
    bool elide_ = false;
    bool refreshing_ = false;
    mutable HeightInputs heightInputs_;
    mutable KnownHeights<2> heights_;
    mutable int heightLayouts_ = 0;
};

} // namespace qv::ui
