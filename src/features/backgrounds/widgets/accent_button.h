#pragma once

class QPushButton;

namespace qv::backgrounds {

// A filled button in the accent colour that looks disabled when it is (the
// shared filled look has no disabled state).
void styleAccentButton(QPushButton* button);
// The same, 32 px high for a 44 px band.
void styleCompactAccentButton(QPushButton* button);

} // namespace qv::backgrounds
