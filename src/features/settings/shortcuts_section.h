#pragma once

// The list of the program's keyboard shortcuts, for the operator to read.

#include <QString>
#include <QWidget>
#include <vector>

namespace qv::settings {

struct ShortcutInfo {
    QString keys;
    QString action;
    QString scope;
};

const std::vector<ShortcutInfo>& shortcutRows();

inline constexpr auto kShortcutsCaption = "Keyboard shortcuts active anywhere in the app. Most do "
                                          "not fire while a text input has focus.";

class ShortcutsTab : public QWidget {
    Q_OBJECT
public:
    explicit ShortcutsTab(QWidget* parent = nullptr);
};

} // namespace qv::settings
