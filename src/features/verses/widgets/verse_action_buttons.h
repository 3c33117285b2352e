#pragma once

// The small round buttons under a verse, a word card and a Strong's card:
// present, add to deck, copy (in that order, 8 px apart).

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace qv::state {
class Container;
}

namespace qv::ui {
class QuorvantisTooltip;
}

namespace qv::verses {

inline constexpr int kVerseActionSpacing = 8;

// A 26 by 26 circle with an icon, an ink response and a tooltip. A tap is a
// left press and release inside the circle.
class VerseActionButton : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSize = 26;

    struct Look {
        QString iconAsset;
        int iconSize = 16;
        QColor iconColor;
        std::optional<QColor> fill; // none: no fill
        QString tooltip;
    };

    const Look& look() const { return look_; }
    ui::QuorvantisTooltip* tooltipController() const { return tooltip_; }

    QSize sizeHint() const override { return {kSize, kSize}; }

protected:
    VerseActionButton(Look look, QWidget* parent);
    virtual void tapped() = 0;

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool insideCircle(QPointF pos) const;

    Look look_;
    ui::QuorvantisTooltip* tooltip_;
    bool pressed_ = false;
    bool hovered_ = false;
};

class PresentButton final : public VerseActionButton {
    Q_OBJECT
public:
    static constexpr const char* kIcon = "assets/images/icons/mingcute--play-fill.svg";

    explicit PresentButton(std::function<void()> onTap, QWidget* parent = nullptr);

protected:
    void tapped() override;

private:
    std::function<void()> onTap_;
};

class DeckButton final : public VerseActionButton {
    Q_OBJECT
public:
    static constexpr const char* kIcon = "assets/images/icons/mingcute--add-bold-fill.svg";

    explicit DeckButton(std::function<void()> onTap, QWidget* parent = nullptr);

protected:
    void tapped() override;

private:
    std::function<void()> onTap_;
};

// Copies its text to the clipboard and confirms with a toast. Made for a
// verse (`verse`), it also remembers the verse in copiedVerseProvider so the
// notes editor can recognise a paste of it.
class CopyButton final : public VerseActionButton {
    Q_OBJECT
public:
    static constexpr const char* kIcon = "assets/images/icons/mingcute--copy-2-fill.svg";
    static constexpr int kToastMs = 2000;
    static inline const QString kToastMessage = QStringLiteral("Verse copied to clipboard");

    CopyButton(state::Container& container, QString clipboardText, QWidget* parent = nullptr);
    // Copies "<reference> — <verse without brackets>".
    static CopyButton* verse(state::Container& container, const QString& verseText,
                             const QString& reference, QWidget* parent = nullptr);

    const QString& clipboardText() const { return clipboardText_; }
    const std::optional<QString>& reference() const { return reference_; }
    const std::optional<QString>& verseText() const { return verseText_; }

protected:
    void tapped() override;

private:
    state::Container& container_;
    QString clipboardText_;
    std::optional<QString> reference_;
    std::optional<QString> verseText_;
};

} // namespace qv::verses
