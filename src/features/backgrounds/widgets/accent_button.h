#pragma once

class QPushButton;

namespace qv::backgrounds {

// A filled button in the accent colour that looks disabled when it is (the
// shared filled look has no disabled state).
void styleAccentButton(QPushButton* button);

} // namespace qv::backgrounds
