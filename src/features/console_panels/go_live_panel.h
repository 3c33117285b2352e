#pragma once

#include "features/backgrounds/widgets/bg_image_pill_button.h"
#include "features/console_panels/page_pager.h"
#include "features/console_panels/panel_pages.h"
#include "features/presenter/console_places.h"

#include <QPointer>
#include <QWidget>

namespace qv::state {
class Container;
}
namespace qv::live_output {
class DisplayScreen;
}

namespace qv::console_panels {

class AutoFireToggle;
class LiveBgSelector;
class ScreenStack;

// The body under the go-live header: the live screen, or the live video's
// mirror, or, for as long as it is visible, the casting feature's projector
// video in their place.
class GoLiveBody : public QWidget {
    Q_OBJECT
public:
    GoLiveBody(QWidget* screen, QWidget* projectorVideo, QWidget* parent = nullptr);

    // The live video's card (none: the screen shows).
    void setMirror(QWidget* mirror);
    QWidget* mirror() const { return mirror_; }
    // The widget in front now.
    QWidget* front() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void arrange();

    QWidget* screen_;
    QPointer<QWidget> projector_;
    QPointer<QWidget> mirror_;
};

// The console's right-hand top column: what the live outputs show and the
// live controls. Casting fills its header places (the NDI toggle and the
// casting menu; nothing is drawn for an unfilled one), the projector video
// and the cast video's error notice.
class GoLivePanel : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTransparentTitle = QStringLiteral("Transparent background");
    static inline const QString kTransparentText = QStringLiteral(
        "Only shows through over NDI or the browser display. A connected projector or cast shows "
        "the text on black.");
    static constexpr int kTransparentToastMs = 5000;

    GoLivePanel(state::Container& container, presenter::ConsolePlaces places,
                QWidget* parent = nullptr);

    const Pages& pages() const { return pages_; }
    PagePager* pager() const { return pager_; }
    AutoFireToggle* autoFireToggle() const { return autoFire_; }
    backgrounds::BgImagePillButton* backgroundPill() const { return pill_; }
    LiveBgSelector* liveBgSelector() const { return selector_; }
    live_output::DisplayScreen* screen() const { return screen_; }
    ScreenStack* screenStack() const { return stack_; }
    GoLiveBody* body() const { return body_; }
    // Filled places (null when nobody filled them).
    QWidget* ndiToggle() const { return ndi_; }
    QWidget* castingMenu() const { return castingMenu_; }
    QWidget* projectorVideo() const { return projectorVideo_; }
    QWidget* castingVideoError() const { return castingVideoError_; }

private:
    QWidget* buildHeader();
    QWidget* filledPlace(const QString& place, QWidget* parent);
    void refresh();
    void rebuildPager();
    void showMirror(const std::optional<QString>& liveVideo);
    void step(int delta);
    backgrounds::BgImagePillButton::Actions pillActions();

    state::Container& container_;
    presenter::ConsolePlaces places_;
    Pages pages_;
    QWidget* header_ = nullptr;
    QWidget* pagerSlot_ = nullptr;
    QPointer<PagePager> pager_;
    AutoFireToggle* autoFire_ = nullptr;
    backgrounds::BgImagePillButton* pill_ = nullptr;
    LiveBgSelector* selector_ = nullptr;
    QWidget* ndi_ = nullptr;
    QWidget* castingMenu_ = nullptr;
    QWidget* projectorVideo_ = nullptr;
    QWidget* castingVideoError_ = nullptr;
    live_output::DisplayScreen* screen_ = nullptr;
    ScreenStack* stack_ = nullptr;
    GoLiveBody* body_ = nullptr;
    QString mirrorPath_;
};

} // namespace qv::console_panels
