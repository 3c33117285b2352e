#pragma once

// The note's blocks, shown while editing is off: each block's text drawn
// with its colours, bold, italic and underline on the live screen's
// background; a tap stages a block to preview, a double tap and the keys put
// it live.

#include "base/json/json.h"

#include <QColor>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QScrollArea;
class QTextDocument;
class QVBoxLayout;

namespace qv {
class Timer;
}

namespace qv::notes_panel {

// An operation list drawn as one paragraph of 13 px text: only texts, the
// last operation without its final "\n", colour ("#rrggbb" opaque or
// "#aarrggbb"; anything else the given colour), bold, italic, underline.
std::unique_ptr<QTextDocument> blockDeltaDocument(const Json& operations, const QColor& color);

class BlockView : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(int)> stage;
        std::function<void(int)> promote;
        std::function<bool(QKeyEvent*)> key;
    };
    BlockView(Actions actions, QWidget* parent = nullptr);
    ~BlockView() override;

    void setBlocks(std::vector<QString> texts, std::vector<Json> slices,
                   std::optional<int> selected, const QColor& background);
    int blockCount() const { return int(texts_.size()); }
    QWidget* tile(int index) const;
    QString emptyText() const;

    void tap(int index);
    void doubleTap(int index);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();

    Actions actions_;
    std::vector<QString> texts_;
    std::vector<Json> slices_;
    std::optional<int> selected_;
    QColor background_;
    QScrollArea* scroll_ = nullptr;
    QWidget* holder_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    std::vector<QWidget*> tiles_;
    std::unique_ptr<Timer> tapTimer_;
    int pendingTap_ = -1;
};

} // namespace qv::notes_panel
