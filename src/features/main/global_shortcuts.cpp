#include "features/main/global_shortcuts.h"

#include "features/presenter/active_search.h"
#include "features/presenter/live_keys.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVBoxLayout>

namespace qv::main_shell {

namespace {

// Modifiers that make a key something other than the key alone (Num Lock and
// the keypad flag do not count).
constexpr Qt::KeyboardModifiers kChordModifiers =
    Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier;

bool isEditable(const QWidget* w) {
    if (auto* line = qobject_cast<const QLineEdit*>(w))
        return !line->isReadOnly();
    if (auto* text = qobject_cast<const QTextEdit*>(w))
        return !text->isReadOnly();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(w))
        return !plain->isReadOnly();
    if (auto* spin = qobject_cast<const QAbstractSpinBox*>(w))
        return !spin->isReadOnly();
    return false;
}

} // namespace

GlobalShortcuts::GlobalShortcuts(state::Container& container, QWidget* child, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("globalShortcuts"));
    // Takes the focus when nothing else has it, so keys reach it at all.
    setFocusPolicy(Qt::ClickFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (child)
        column->addWidget(child);
    qApp->installEventFilter(this);
}

GlobalShortcuts::~GlobalShortcuts() {
    qApp->removeEventFilter(this);
}

bool GlobalShortcuts::insideTextInput(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (isEditable(w))
            return true;
        if (w->isWindow())
            break;
    }
    return false;
}

bool GlobalShortcuts::textInputHasFocus() {
    return insideTextInput(QApplication::focusWidget());
}

void GlobalShortcuts::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!window()->focusWidget())
        setFocus(Qt::OtherFocusReason);
}

void GlobalShortcuts::keyPressEvent(QKeyEvent* event) {
    // A text field that let the key through (Enter, Up, Down) still owns it,
    // also when it has handed the focus on meanwhile.
    if ((event->modifiers() & kChordModifiers) || keyFromTextInput_ || textInputHasFocus()) {
        event->ignore();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Down:
    case Qt::Key_Right:
        presenter::stepLive(container_, +1);
        return;
    case Qt::Key_Up:
    case Qt::Key_Left:
        presenter::stepLive(container_, -1);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        presenter::promotePreview(container_);
        return;
    default:
        break;
    }
    event->ignore();
}

bool GlobalShortcuts::eventFilter(QObject* watched, QEvent* event) {
    // Every key press is preceded by one of these (the press's shortcut
    // check, or the release of the key before): the next press is new.
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyRelease) {
        keyIsNew_ = true;
        return false;
    }
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    // Only keys of this shell's window.
    auto* target = static_cast<QWidget*>(watched);
    if (target->window() != window())
        return false;
    noteKeyReceiver(target);
    return handleSearchKey(static_cast<QKeyEvent*>(event));
}

void GlobalShortcuts::noteKeyReceiver(QWidget* target) {
    // A key press climbs from the widget with the focus to its parents, one
    // after the other, and this filter sees each of them. Where it started
    // decides whose key it is: a field that confirms on Enter may hide itself
    // and give the focus away before the key reaches this shell.
    const bool climbing = !keyIsNew_ && keyReceiver_ && keyReceiver_->parentWidget() == target;
    if (!climbing)
        keyFromTextInput_ = insideTextInput(target);
    keyReceiver_ = target;
    keyIsNew_ = false;
}

bool GlobalShortcuts::handleSearchKey(QKeyEvent* event) {
    if (event->isAutoRepeat() || event->key() != Qt::Key_F ||
        !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)))
        return false;
    const auto tab = container_.read(presenter::bottomTabsProvider);
    const presenter::ActiveSearchMap& searches =
        container_.read(presenter::activeSearchFocusProvider);
    auto it = searches.find(tab);
    if (it == searches.end() || !presenter::canActivate(it->second))
        return false;
    const std::function<void()> onFocus = it->second.onFocus;
    if (onFocus)
        onFocus();
    return true;
}

} // namespace qv::main_shell

#include "moc_global_shortcuts.cpp"
