#pragma once

// The note editor on screen: a text view over the editor controller's
// document, on the live screen's background colour with black or white text,
// whose pastes insert plain text only (a copied verse excepted, see
// NoteEditorBody), whose Enter and Shift+Enter start a new line on every line
// (an empty list item leaves its list), and whose context menu adds "Paste
// without formatting". Tab and Shift+Tab never move the focus out of it.

#include "features/notes_panel/note_editor_controller.h"

#include <QPointer>
#include <QTextEdit>
#include <functional>

class QMimeData;

namespace qv::state {
class Container;
}

namespace qv::notes_panel {

class NoteEditorView : public QTextEdit {
    Q_OBJECT
public:
    struct Actions {
        // The usual paste (keys, menu, drop) with the text it would insert.
        std::function<void(const QString& text)> paste;
        // Ctrl/Meta+Shift+V and the menu entry.
        std::function<void()> pastePlain;
    };
    NoteEditorView(Actions actions, QWidget* parent = nullptr);

    void setController(NoteEditorController* controller);
    NoteEditorController* controller() const { return controller_; }
    void setColors(const QColor& background, const QColor& text);

    // Rich text, HTML and images on the clipboard go in as their plain text.
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void startNewLine();
    // Tab and Shift+Tab stay in the editor: they indent and outdent list
    // items (and lines of a selection over several lines); Tab elsewhere
    // types a tab.
    bool handleTab(const QKeyEvent* event);

    Actions actions_;
    QPointer<NoteEditorController> controller_;
    QMetaObject::Connection cursorLink_;
    bool swapping_ = false;
};

// The editor body: 12 px around the view, smart paste and paste without
// formatting against the clipboard and the copied verse.
class NoteEditorBody : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPadding = 12;

    NoteEditorBody(state::Container& container, QWidget* parent = nullptr);

    void setController(NoteEditorController* controller);
    NoteEditorView* view() const { return view_; }
    QColor background() const { return background_; }

    // Ctrl+V: a copied verse as formatted lines, anything else as plain text.
    void smartPaste();
    void pasteText(const QString& text);
    // Ctrl+Shift+V: the clipboard's text without any formatting.
    void pasteWithoutFormatting();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyColors();

    state::Container& container_;
    NoteEditorView* view_;
    QColor background_;
};

} // namespace qv::notes_panel
