#pragma once

#include <QPointer>
#include <QWidget>

namespace qv::state {
class Container;
}

namespace qv::main_shell {

// The keys that drive the live screen while the shell is shown: the arrows
// step live words or verses, Enter sends the preview live (a focused widget
// that takes the key keeps it: these act as the parents' fallback), and
// Ctrl+F or Meta+F goes to the open bottom tab's search field (seen before
// any widget, on key-down only).
class GlobalShortcuts : public QWidget {
    Q_OBJECT
public:
    GlobalShortcuts(state::Container& container, QWidget* child, QWidget* parent = nullptr);
    ~GlobalShortcuts() override;

    // True when the widget with the focus is, or sits in, an editable text
    // field or the rich-text editor.
    static bool textInputHasFocus();
    // True when the widget is, or sits in, an editable text field or the
    // rich-text editor.
    static bool insideTextInput(const QWidget* widget);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool handleSearchKey(QKeyEvent* event);
    void noteKeyReceiver(QWidget* target);

    state::Container& container_;
    // The key press being delivered: the widget it reached last, and whether
    // it was first delivered inside a text input.
    QPointer<QWidget> keyReceiver_;
    bool keyFromTextInput_ = false;
    bool keyIsNew_ = true;
};

} // namespace qv::main_shell
