// A note's content from the service or another device as the notes editor
// takes it: written into the editor's text document and read back, which must
// give the same operations (the next save may not change a note nobody
// edited), then opened in the editor controller, formatted and edited.

#include "base/json/json.h"
#include "features/notes_panel/note_editor_controller.h"
#include "fuzz_input.h"
#include "platform/delta/document.h"
#include "platform/delta/text_document_bridge.h"

#include <QGuiApplication>
#include <QTextDocument>
#include <cstdio>
#include <cstdlib>

using namespace qv;

namespace {

// Text documents measure with fonts: a GUI application, made once and kept.
void ensureGuiApplication() {
    if (QGuiApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_note_editor_bridge";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
}

// The operations with neighbours of the same attributes joined: what the
// editor reads back is always joined, and joining changes no content.
Json joined(const delta::Document& document) {
    delta::Delta out;
    for (const delta::Op& op : document.delta().ops())
        out.push(op);
    return out.toJson();
}

[[noreturn]] void changed(const char* where, const Json& before, const Json& after) {
    std::fprintf(stderr, "%s changed the note:\n  %s\n  %s\n", where, before.dump().c_str(),
                 after.dump().c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ensureGuiApplication();
    const auto json = tryParseJson(fuzz::bytesOf(data, size));
    if (!json)
        return 0;
    delta::Document document;
    try {
        document = delta::Document::fromJson(*json);
    } catch (const Error&) {
        return 0;
    }
    const Json read = joined(document);
    QTextDocument text;
    delta::writeTextDocument(text, document, {.pixelSize = 16});
    const Json back = delta::readTextDocument(text).toJson();
    if (back.dump() != read.dump())
        changed("writing into the editor and reading back", read, back);

    notes_panel::NoteEditorController editor(*json);
    if (editor.operations().dump() != read.dump())
        changed("opening in the editor", read, editor.operations());
    fuzz::expectOnlyErrors([&] {
        const qsizetype n = editor.document().length();
        editor.setSelection(0, n - 1);
        (void)editor.selectionStyle();
        editor.toggle("bold", true);
        editor.formatSelection(Json{{"size", "28"}, {"align", "center"}, {"list", "bullet"}});
        editor.clearFormatting();
        editor.setSelection(n / 2, n / 2);
        editor.formatSelection(Json{{"italic", true}});
        editor.replaceRange(n / 3, n / 2, delta::Delta().insert(QStringLiteral("x\ny")));
        while (editor.canUndo())
            editor.undo();
        (void)editor.operations();
    });
    return 0;
}
