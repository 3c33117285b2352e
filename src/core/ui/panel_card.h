#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <optional>

#include "core/ui/ink.h"

class QLabel;

namespace qv::ui {

class StyledLabel;

// The frame of every console panel: title bar, optional 40 px sub-header
// band, body. Embedded panels (the body of something that already names
// them) draw only the band and the body.
class PanelCard : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString title{};
        QWidget* titleBadge = nullptr;
        QWidget* trailing = nullptr;
        QWidget* header = nullptr;
        QWidget* subheader = nullptr;
        QWidget* child = nullptr;
        bool embedded = false;
        std::optional<int> headerHeight{};
        std::optional<Ink> headerColor{};
    };

    static constexpr int kSubheaderHeight = 40;
    static constexpr double kRadius = 12;

    explicit PanelCard(Options options, QWidget* parent = nullptr);

    bool embedded() const { return options_.embedded; }
    // Title bar and sub-header band (null when not drawn).
    QWidget* titleBar() const { return titleBar_; }
    QWidget* subheaderBand() const { return subheaderBand_; }
    StyledLabel* titleLabel() const { return titleLabel_; }

    // The card's fill in the look on screen now.
    QColor cardFill() const;
    // The title bar's fill: headerColor, else the card fill 18 % of the way
    // to the accent (in the look on screen now).
    QColor headerFill() const;
    // The title bar's own fill (the card fill 18 % of the way to the
    // accent), for what is drawn on it.
    static Ink titleBarInk();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Ink headerInk() const;

    Options options_;
    QWidget* titleBar_ = nullptr;
    QWidget* subheaderBand_ = nullptr;
    StyledLabel* titleLabel_ = nullptr;
    QWidget* corners_ = nullptr;
};

// A panel's empty, loading or error text: centred, 16 px padding, body
// style at 14 in the muted colour. Always plain text.
QLabel* placeholderText(const QString& text, QWidget* parent = nullptr);

} // namespace qv::ui
