#pragma once

#include "core/ui/ink.h"

// The note's formatting controls: the toolbar under the header while editing
// (undo, redo, font, size, bold, italic, underline, colours, line alignment,
// lists, clear formatting), and the header's whole-note alignment and
// vertical placement.

#include "base/json/json.h"
#include "features/notes/note_display_providers.h"
#include "platform/delta/document.h"

#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>

class QMenu;
class QToolButton;

namespace qv::notes_panel {

class NoteEditorController;

// The size menu, in order: "S" "16", "M" "20", "L" "24", "XL" "28", "Default".
struct FontSizeEntry {
    const char* label;
    const char* value; // "0": remove "size"
};
inline constexpr std::array<FontSizeEntry, 5> kFontSizes{
    {{"S", "16"}, {"M", "20"}, {"L", "24"}, {"XL", "28"}, {"Default", "0"}}};
// The font menu, in order (label, value).
struct FontEntry {
    const char* label;
    const char* value;
};
inline constexpr std::array<FontEntry, 8> kFonts{{{"Sans Serif", "sans-serif"},
                                                  {"Serif", "serif"},
                                                  {"Monospace", "monospace"},
                                                  {"Ibarra Real Nova", "ibarra-real-nova"},
                                                  {"SquarePeg", "square-peg"},
                                                  {"Nunito", "nunito"},
                                                  {"Pacifico", "pacifico"},
                                                  {"Roboto Mono", "roboto-mono"}}};

// The size label a style shows ("Default" without "size" or for a value not
// in the menu); the font label ("Font" without one).
QString fontSizeLabel(const Json& style);
QString fontLabel(const Json& style);
// "center" or "right" when the style has it, else "left".
QString lineAlignOf(const Json& style);
// The alignment every line break of the note shares ("left" for none), or
// none when two differ.
std::optional<QString> commonNoteAlignment(const delta::Document& document);
// "#AARRGGBB", upper case.
QString noteColorAttribute(const QColor& color);

class NotesToolbar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 36;

    NotesToolbar(QWidget* parent = nullptr);

    void setController(NoteEditorController* controller);
    // A control by its tooltip ("Bold", "Undo", ...), for tests.
    QToolButton* control(const QString& tooltip) const;
    bool isPressed(const QString& tooltip) const;
    QMenu* fontSizeMenu() const { return sizeMenu_; }

    // What the menus do, reachable without opening them.
    void chooseFontSize(const QString& label);
    void chooseFont(const QString& value); // "Clear" removes
    void chooseColor(const char* key, const std::optional<QColor>& color);
    void chooseLineAlign(const QString& value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    QToolButton* addButton(const char* icon, const QString& tooltip, std::function<void()> click);

    QPointer<NoteEditorController> controller_;
    QMetaObject::Connection link_;
    QWidget* row_ = nullptr;
    std::vector<QToolButton*> buttons_;
    QToolButton* fontButton_ = nullptr;
    QToolButton* sizeButton_ = nullptr;
    QMenu* sizeMenu_ = nullptr;
    QToolButton* alignButton_ = nullptr;
};

// Three buttons that align every line of the note.
class GlobalAlignButtons : public QWidget {
    Q_OBJECT
public:
    explicit GlobalAlignButtons(const ui::Ink& iconColor, QWidget* parent = nullptr);
    void setController(NoteEditorController* controller);
    // The highlighted button's value, or "" when the note is mixed.
    QString highlighted() const;
    void choose(const QString& value);
    QToolButton* button(const QString& value) const;

private:
    void refresh();

    QPointer<NoteEditorController> controller_;
    QMetaObject::Connection link_;
    std::array<QToolButton*, 3> buttons_{};
};

// Top, Middle, Lower thirds: where the note sits on the screens ("fill"
// shows as Middle and cannot be chosen here).
class VerticalAlignButtons : public QWidget {
    Q_OBJECT
public:
    VerticalAlignButtons(const ui::Ink& iconColor,
                         std::function<void(notes::NoteVerticalAlign)> onChange,
                         QWidget* parent = nullptr);
    void setValue(notes::NoteVerticalAlign value);
    notes::NoteVerticalAlign shown() const;
    void choose(notes::NoteVerticalAlign value);
    QToolButton* button(notes::NoteVerticalAlign value) const;

private:
    std::function<void(notes::NoteVerticalAlign)> onChange_;
    std::array<QToolButton*, 3> buttons_{};
    notes::NoteVerticalAlign value_ = notes::NoteVerticalAlign::middle;
};

} // namespace qv::notes_panel
