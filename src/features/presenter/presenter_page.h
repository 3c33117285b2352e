#pragma once

#include "features/presenter/console_places.h"
#include "features/presenter/idle_warning_dialog.h"
#include "features/presenter/narrow_fallback.h"

#include <QPointer>
#include <QScrollArea>
#include <QWidget>

namespace qv::ui {
class WindowResizeWatch;
}

namespace qv::presenter {

class ConsoleCanvas;

// Scrolls the canvas; keys are left to the shell's shortcuts, so the arrows
// and Enter never scroll the console.
class ConsoleScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit ConsoleScrollArea(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// The console as shown on a wide window: the scrolled canvas and the page's
// reactions to the live state, the idle warning and a take-over elsewhere.
// It exists only while the window is at least 600 px wide, so its reactions
// stop with it.
class PresenterConsole : public QWidget {
    Q_OBJECT
public:
    PresenterConsole(state::Container& container, const ConsolePlaces& places,
                     QWidget* parent = nullptr);

    ConsoleCanvas* canvas() const { return canvas_; }
    ConsoleScrollArea* scrollArea() const { return scroll_; }
    IdleWarningDialog* idleDialog() const { return idleDialog_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void listenForLiveContent();
    void listenForIdleWarning();
    void listenForKick();
    // The take-over message is for the operator at this console: while
    // another page (the follow display) is in front, it waits until the
    // console shows again.
    void tellOfKickWhenSeen();
    void showIdleWarningDialog();

    state::Container& container_;
    ConsolePlaces places_;
    ConsoleScrollArea* scroll_;
    ConsoleCanvas* canvas_;
    QPointer<IdleWarningDialog> idleDialog_;
    bool kickDialogOpen_ = false;
};

// The operator's console at "/presenter", or the narrow-window notice below
// 600 px. Panels of other features fill its named places (console_places.h).
class PresenterPage : public QWidget {
    Q_OBJECT
public:
    explicit PresenterPage(state::Container& container, ConsolePlaces places = {},
                           QWidget* parent = nullptr);
    ~PresenterPage() override;

    PresenterConsole* console() const { return console_; }
    NarrowFallback* fallback() const { return fallback_; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Builds the console or the narrow notice anew when the width class
    // changed; a theme change restyles what is built in place.
    void rebuild();
    void _startFollowPublisher();
    void _restoreLastPassage();

    state::Container& container_;
    ConsolePlaces places_;
    ui::WindowResizeWatch* windowWatch_;
    QPointer<PresenterConsole> console_;
    QPointer<NarrowFallback> fallback_;
    bool restoreScheduled_ = false;
};

} // namespace qv::presenter
