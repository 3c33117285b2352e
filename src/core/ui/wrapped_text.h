#pragma once

#include "core/ui/app_typography.h"

#include <QWidget>

class QTextLayout;

namespace qv::ui {

// Plain text in a text style, wrapped as a reader expects (between words; a
// word wider than the whole width split with a hyphen) and, when it is given
// a most number of lines, the last of them cut with an ellipsis. For a narrow
// column where a label would cut a long word at its edge.
class WrappedText : public QWidget {
    Q_OBJECT
public:
    WrappedText(const QString& text, TextStyle style, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    const TextStyle& style() const { return style_; }
    void setStyle(const TextStyle& style);
    // 0: as many lines as the text needs.
    void setMaxLines(int lines);
    int maxLines() const { return maxLines_; }
    // Whether the text needs more lines than it may show at its width, so
    // that its last line is cut with an ellipsis.
    bool isCapped() const;
    // The same at another width.
    bool isCappedAt(int width) const;
    void setAlignment(Qt::Alignment alignment);
    // The text scale in force changed (ScaledText calls it).
    void refreshScale();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The width of the widest word: the least width that splits none.
    int widestWord() const;
    // The lines as laid out at a width, a hyphen ending a split word's part
    // and the last cut line with its ellipsis.
    QStringList linesAt(int width) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Laid;
    Laid layOut(double width) const;
    double lineHeight() const;
    QFont currentFont() const;
    void changed();

    QString text_;
    TextStyle style_;
    int maxLines_ = 0;
    Qt::Alignment alignment_ = Qt::AlignLeft;
};

} // namespace qv::ui
