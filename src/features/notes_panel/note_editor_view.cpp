#include "features/notes_panel/note_editor_view.h"

#include "core/services/clipboard/clipboard.h"
#include "features/display_settings/display_settings_notifier.h"
#include "features/notes_panel/note_document_view.h"
#include "features/notes_panel/note_editor_controller.h"
#include "features/notes_panel/note_verse_ops.h"
#include "features/verses/providers/last_passage_store.h"
#include "platform/delta/delta.h"
#include "platform/state/providers.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QVBoxLayout>

namespace qv::notes_panel {

namespace {

bool isPlainPasteKey(const QKeyEvent* event) {
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    return event->key() == Qt::Key_V && (mods == (Qt::ControlModifier | Qt::ShiftModifier) ||
                                         mods == (Qt::MetaModifier | Qt::ShiftModifier));
}

// Where a paste goes: the selection, or without one the place before the
// document's final line break.
std::pair<qsizetype, qsizetype> pasteRange(const NoteEditorController& controller) {
    qsizetype start = controller.selectionStart();
    qsizetype end = controller.selectionEnd();
    if (start < 0 || end < 0) {
        const qsizetype length = controller.document().length();
        start = end = std::clamp<qsizetype>(length - 1, 0, length);
    }
    return {start, end};
}

} // namespace

NoteEditorView::NoteEditorView(Actions actions, QWidget* parent)
    : QTextEdit(parent), actions_(std::move(actions)) {
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    setPlaceholderText(QStringLiteral("Start typing your notes\u2026"));
    setTabChangesFocus(false);
    auto follow = [this] {
        if (controller_ && !swapping_)
            controller_->followViewCursor(textCursor());
    };
    connect(this, &QTextEdit::cursorPositionChanged, this, follow);
    connect(this, &QTextEdit::selectionChanged, this, follow);
}

void NoteEditorView::setController(NoteEditorController* controller) {
    disconnect(cursorLink_);
    controller_ = controller;
    // A new document places no caret: the operator has not put one yet.
    swapping_ = true;
    setDocument(controller ? controller->textDocument() : new QTextDocument(this));
    // setDocument carries the old cursor's typing format over into the new
    // document; a fresh cursor takes its format from the new note alone.
    setTextCursor(QTextCursor(document()));
    swapping_ = false;
    if (!controller)
        return;
    cursorLink_ = connect(controller, &NoteEditorController::cursorMoved, this,
                          [this] { setTextCursor(controller_->cursor()); });
}

void NoteEditorView::setColors(const QColor& background, const QColor& text) {
    // The application's style sheet gives every QTextEdit the look's input
    // colours, over any palette: the editor's own rule wins over it.
    setStyleSheet(QStringLiteral("QTextEdit, QTextEdit:focus { background: %1; color: %2; "
                                 "border: none; border-radius: 0; padding: 0; }")
                      .arg(background.name(QColor::HexRgb), text.name(QColor::HexRgb)));
    QPalette p = palette();
    p.setColor(QPalette::Base, background);
    p.setColor(QPalette::Window, background);
    p.setColor(QPalette::Text, text);
    QColor hint = text;
    hint.setAlphaF(0.45f);
    p.setColor(QPalette::PlaceholderText, hint);
    setPalette(p);
    viewport()->setPalette(p);
}

bool NoteEditorView::canInsertFromMimeData(const QMimeData* source) const {
    return source->hasText();
}

void NoteEditorView::insertFromMimeData(const QMimeData* source) {
    if (source->hasText() && actions_.paste)
        actions_.paste(source->text());
}

bool NoteEditorView::event(QEvent* event) {
    // Caught before the focus chain sees it: an unhandled Shift+Tab would
    // otherwise travel up to a parent, which moves the focus on.
    if (event->type() == QEvent::KeyPress && handleTab(static_cast<QKeyEvent*>(event)))
        return true;
    return QTextEdit::event(event);
}

bool NoteEditorView::handleTab(const QKeyEvent* event) {
    const bool back = event->key() == Qt::Key_Backtab ||
                      (event->key() == Qt::Key_Tab && event->modifiers() & Qt::ShiftModifier);
    if (!back && event->key() != Qt::Key_Tab)
        return false;
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    if (!controller_ || isReadOnly())
        return back;
    if (back) {
        controller_->indentLines(-1);
        return true;
    }
    if (controller_->selectionInList() || controller_->selectionSpansLines()) {
        controller_->indentLines(1);
        return true;
    }
    return false; // a tab typed into the text
}

void NoteEditorView::keyPressEvent(QKeyEvent* event) {
    if (isPlainPasteKey(event)) {
        if (actions_.pastePlain)
            actions_.pastePlain();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        if (actions_.paste)
            actions_.paste(QString()); // the body reads the clipboard
        return;
    }
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const auto extra = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (enter && extra == Qt::NoModifier) {
        // Shift+Enter too: a new line, never a soft break inside the line.
        startNewLine();
        return;
    }
    const QTextCursor cursor = textCursor();
    if (event->key() == Qt::Key_Backspace && controller_ && !cursor.hasSelection() &&
        cursor.atBlockStart() && cursor.block().textList()) {
        // Backspace at a list item's start ends the list there.
        controller_->formatRange(cursor.position(), 0, Json{{"list", nullptr}});
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void NoteEditorView::startNewLine() {
    QTextCursor cursor = textCursor();
    if (controller_ && !cursor.hasSelection() && cursor.block().length() == 1 &&
        cursor.block().textList()) {
        // Enter on an empty list item ends the list there.
        controller_->formatRange(cursor.position(), 0, Json{{"list", nullptr}});
        return;
    }
    // Qt's own Enter on an empty line whose format is not the default one
    // only resets that format; every line here carries its attributes in its
    // format, so the press would be lost. The new line takes the line's
    // format and the typing style, as Qt gives them on other lines.
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    cursor.insertBlock(cursor.blockFormat(), cursor.charFormat());
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
}

void NoteEditorView::contextMenuEvent(QContextMenuEvent* event) {
    std::unique_ptr<QMenu> menu(createStandardContextMenu(event->pos()));
    QAction* plain = menu->addAction(QStringLiteral("Paste without formatting"));
    const QAction* chosen = menu->exec(event->globalPos());
    menu.reset(); // closed first, then the paste
    if (chosen == plain && actions_.pastePlain)
        actions_.pastePlain();
}

NoteEditorBody::NoteEditorBody(state::Container& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    view_ = new NoteEditorView({.paste =
                                    [this](const QString& text) {
                                        if (text.isNull())
                                            smartPaste();
                                        else
                                            pasteText(text);
                                    },
                                .pastePlain = [this] { pasteWithoutFormatting(); }},
                               this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->addWidget(view_);
    container_.listenWhile(this, display_settings::displaySettingsNotifierProvider,
                           [this](const display_settings::DisplaySettings&) { applyColors(); });
    applyColors();
}

void NoteEditorBody::applyColors() {
    const auto& settings = container_.read(display_settings::displaySettingsNotifierProvider);
    background_ = QColor::fromRgba(settings.bgColor);
    background_.setAlpha(255);
    view_->setColors(background_, textColorOn(background_));
    QFont base = view_->font();
    base.setPixelSize(int(NoteEditorController::kBaseSize));
    view_->setFont(base);
    update();
}

void NoteEditorBody::setController(NoteEditorController* controller) {
    view_->setController(controller);
}

void NoteEditorBody::smartPaste() {
    pasteText(container_.read(clipboardProvider)->text());
}

void NoteEditorBody::pasteText(const QString& text) {
    NoteEditorController* controller = view_->controller();
    if (!controller || text.isEmpty())
        return;
    const auto& copied = container_.read(verses::copiedVerseProvider);
    if (copied && copied->clipboardText == text) {
        const Json ops = buildNoteVerseOps(
            *copied, container_.read(display_settings::displaySettingsNotifierProvider));
        const auto [start, end] = pasteRange(*controller);
        controller->replaceRange(start, end, delta::Delta::fromJson(ops));
        return;
    }
    // The usual paste: the text typed in at the caret, in the caret's style.
    QTextCursor cursor = view_->textCursor();
    cursor.insertText(text);
    view_->setTextCursor(cursor);
}

void NoteEditorBody::pasteWithoutFormatting() {
    NoteEditorController* controller = view_->controller();
    const QString text = container_.read(clipboardProvider)->text();
    if (!controller || text.isEmpty())
        return;
    const auto [start, end] = pasteRange(*controller);
    controller->replaceRange(start, end, delta::Delta().insert(text));
}

void NoteEditorBody::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), background_);
}

} // namespace qv::notes_panel

#include "moc_note_editor_view.cpp"
