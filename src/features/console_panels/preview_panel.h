#pragma once

#include "core/ui/flash_icon_action.h"
#include "features/console_panels/page_pager.h"
#include "features/console_panels/panel_pages.h"

#include <QPointer>
#include <QWidget>

namespace qv::state {
class Container;
}
namespace qv::ui {
class QuorvantisTooltip;
}
namespace qv::live_output {
class DisplayScreen;
}

namespace qv::console_panels {

class ScreenStack;

// The console's second top column: what is staged in preview, drawn by the
// one screen renderer (a video in its own small player), with a pager for
// paged words and Strong's entries and the button that sends it live.
class PreviewPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFlashMs = 220;
    static inline const QString kSendIcon =
        QStringLiteral("assets/images/icons/mingcute--play-circle-fill.svg");

    explicit PreviewPanel(state::Container& container, QWidget* parent = nullptr);

    bool hasContent() const { return hasContent_; }
    const Pages& pages() const { return pages_; }
    // Null while no pager shows.
    PagePager* pager() const { return pager_; }
    ui::FlashOnTapIcon* sendButton() const { return send_; }
    QString sendTooltip() const;
    double sendOpacity() const;
    live_output::DisplayScreen* screen() const { return screen_; }
    ScreenStack* screenStack() const { return stack_; }
    // The video card while a video is in preview, else null.
    QWidget* videoCard() const { return videoCard_; }

    // What the send button does: the shared promotion of the console's keys.
    void send();

private:
    void refresh();
    void rebuildHeader();
    void rebuildSend();
    void showVideo(const std::optional<QString>& path);
    void step(int delta);

    state::Container& container_;
    bool hasContent_ = false;
    Pages pages_;
    QWidget* header_;
    QPointer<PagePager> pager_;
    QPointer<ui::FlashOnTapIcon> send_;
    ui::QuorvantisTooltip* sendTip_ = nullptr;
    std::optional<bool> sendBuiltFor_;
    ScreenStack* stack_;
    live_output::DisplayScreen* screen_;
    QWidget* body_;
    QPointer<QWidget> videoCard_;
    QString videoPath_;
};

} // namespace qv::console_panels
