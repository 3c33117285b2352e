#pragma once

#include <QString>

namespace qv::audio {

// One audio input of the computer. The label is what people see and what a
// stored choice remembers; the id is what the recorder opens.
struct InputDevice {
    QString id;
    QString label;

    bool operator==(const InputDevice&) const = default;
};

} // namespace qv::audio
