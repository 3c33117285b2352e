#pragma once

#include "core/ui/app_typography.h"
#include "features/verses/data/strongs_repository.h"
#include "features/verses/widgets/verse_tag_placement.h"
#include "platform/state/container.h"

#include <QList>
#include <QRectF>
#include <QWidget>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QTextLayout;

namespace qv::verses {

class KjvFormattedText;

// One verse of the reading column. With Strong's mode on and the chapter's
// tags loaded, every tagged word is an underlined span that selects its tag
// when clicked; otherwise the verse is drawn as formatted text.
class TappableVerseText : public QWidget {
    Q_OBJECT
public:
    enum class Form { formatted, tagged };

    // Thickness of the tag underline in logical pixels.
    static constexpr double kUnderlineThickness = 2.5;

    explicit TappableVerseText(state::Container& container, QWidget* parent = nullptr);
    ~TappableVerseText() override;

    void setVerse(const QString& book, int chapter, int verse, const QString& text);
    void setTextStyle(const ui::TextStyle& style);

    const QString& book() const { return book_; }
    int chapter() const { return chapter_; }
    int verse() const { return verse_; }
    const QString& text() const { return text_; }
    const ui::TextStyle& textStyle() const { return style_; }

    Form form() const { return form_; }
    // The drawing of the formatted form (hidden in the tagged form).
    KjvFormattedText* formattedText() const { return formatted_; }
    // The bracket-free verse cut at the tags (tagged form only).
    const std::vector<TagSegment>& segments() const { return segments_; }
    // The tags of this verse, in the order the service sent them.
    const QList<VerseWordTag>& tags() const { return tags_; }

    // Where the clickable span of segments()[i] lies (one rectangle per line
    // it occupies); empty for plain segments.
    QList<QRectF> segmentRects(int segmentIndex) const;
    // The tag index under a point, when a clickable span is there.
    std::optional<int> tagAt(QPointF pos) const;
    // The underline colour of the active theme.
    static QColor underlineColor();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct Hit {
        QRectF rect; // the span's part on one line, the line's full height
        double baseline = 0;
        int segment = 0;
        int tagIndex = 0;
    };

    void refresh();
    void applyTags();
    void setForm(Form form);
    void buildSegments();
    std::unique_ptr<QTextLayout> layoutAt(double width, double* height) const;
    void relayout();
    bool isClickable(int tagIndex) const;

    state::Container& container_;
    QString book_;
    int chapter_ = 0;
    int verse_ = 0;
    QString text_;
    ui::TextStyle style_;

    KjvFormattedText* formatted_;
    Form form_ = Form::formatted;
    std::optional<std::pair<QString, int>> tagsKey_;
    state::Subscription tagsSubscription_;
    QList<VerseWordTag> tags_;
    std::vector<TagSegment> segments_;
    std::unique_ptr<QTextLayout> layout_;
    std::vector<Hit> hits_;
    std::optional<int> pressedTag_;
};

} // namespace qv::verses
