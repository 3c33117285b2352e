#pragma once

#include "base/containers/append_only_list.h"
#include "core/ui/app_typography.h"

#include <QAbstractScrollArea>
#include <QStringList>
#include <vector>

namespace qv::transcription_panels {

// The scrolling transcript: final lines, then the interim text in italics.
// Lines are measured once per width and only the visible ones are drawn, so
// an interim text late in a long sermon costs as little as the first one.
// Texts are drawn as plain text, never interpreted.
class TranscriptView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kPaddingX = 12;
    static constexpr int kPaddingY = 8;
    static constexpr int kSpacing = 6;

    TranscriptView(ui::TextStyle lineStyle, ui::TextStyle interimStyle, QWidget* parent = nullptr);

    // Lines that extend the shown ones are appended; anything else redraws all.
    void setLines(const AppendOnlyList<QString>& lines);
    void setInterim(const QString& text);

    QStringList lines() const;
    // Shown lines the last setLines compared with the given ones, to tell an
    // extension from a change.
    qsizetype linesCompared() const { return linesCompared_; }
    QString interim() const { return interim_.text; }
    // The height of everything, padding included, at the current width.
    int contentHeight() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    struct Entry {
        QString text;
        int height = 0;
    };

    int textWidth() const;
    int measure(const QString& text, const QFont& font) const;
    void remeasureAll();
    void updateScrollBars();
    void drawEntry(QPainter& painter, const Entry& entry, const ui::TextStyle& style,
                   const QFont& font, int top) const;
    QFont lineFont() const;
    QFont interimFont() const;

    ui::TextStyle lineStyle_;
    ui::TextStyle interimStyle_;
    std::vector<Entry> entries_;
    // Top of each entry (relative to the content), same order.
    std::vector<int> tops_;
    int linesBottom_ = 0;
    qsizetype linesCompared_ = 0;
    Entry interim_;
    int measuredWidth_ = -1;
    double measuredScale_ = 0;
};

} // namespace qv::transcription_panels
