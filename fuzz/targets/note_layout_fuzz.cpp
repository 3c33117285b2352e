// A note as the screens draw it: the "note" of a follow event (or a bare
// operation list as its content) laid out and drawn by the live screen's note
// body, and laid out as the preview shows rich text.

#include "base/json/json.h"
#include "features/live_output/note_body.h"
#include "features/live_output/screen_look.h"
#include "features/notes/note_display_providers.h"
#include "fuzz_input.h"
#include "platform/delta/document.h"
#include "platform/delta/document_layout.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

using namespace qv;

namespace {

// Layouts measure with fonts: a GUI application, made once and kept.
void ensureGuiApplication() {
    if (QGuiApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_note_layout";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
}

std::optional<notes::NoteDisplay> noteOf(const Json& json) {
    if (json.is_array()) {
        notes::NoteDisplay note;
        note.delta = json;
        try {
            note.plainText = delta::Document::fromJson(json).plainText();
        } catch (const Error&) {
        }
        return note;
    }
    try {
        return notes::NoteDisplay::fromJson(json);
    } catch (const Error&) {
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ensureGuiApplication();
    const auto json = tryParseJson(fuzz::bytesOf(data, size));
    if (!json)
        return 0;
    const auto note = noteOf(*json);
    if (!note)
        return 0;
    QImage screen(320, 180, QImage::Format_ARGB32_Premultiplied);
    screen.fill(Qt::black);
    {
        QPainter painter(&screen);
        live_output::ScreenLook look;
        look.base = Qt::black;
        look.text = Qt::white;
        live_output::NoteBody body;
        body.paint(painter, QRectF(0, 0, 320, 180), *note, look);
    }
    fuzz::expectOnlyErrors([&] {
        const delta::Document document = delta::Document::fromJson(note->delta);
        const delta::LaidOutDocument laid(document, {.pixelSize = 24, .textWidth = 300});
        (void)laid.size();
    });
    return 0;
}
