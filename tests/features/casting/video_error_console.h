#pragma once

#include "core/ui/app_notification.h"
#include "features/casting/casting_video_error.h"
#include "platform/state/container.h"

#include <QStringList>
#include <QWidget>

namespace qv::test {

// A console shown with the live video's error notices on it, and the notices
// it shows now (those going away left out).
struct VideoErrorConsole {
    QWidget console;

    explicit VideoErrorConsole(state::Container& container) {
        console.resize(800, 600);
        new casting::CastingVideoError(container, &console);
        console.show();
    }

    QStringList notices() const {
        QStringList out;
        for (ui::ToastCard* t : console.findChildren<ui::ToastCard*>())
            if (!t->isDismissing())
                out << t->spec().message;
        return out;
    }

    void dismissAll() {
        for (ui::ToastCard* t : console.findChildren<ui::ToastCard*>())
            t->dismiss();
    }
};

} // namespace qv::test
