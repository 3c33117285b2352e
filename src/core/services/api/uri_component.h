#pragma once

#include <QString>

namespace qv {

// Percent-encodes a value for one path segment or query value of a service
// URL, as JavaScript's encodeURIComponent does: everything but letters, digits
// and - _ . ! ~ * ' ( ) is escaped as UTF-8 bytes (a blank becomes "%20").
// Outside values are never pasted into a service path raw.
QString encodeUriComponent(const QString& value);

} // namespace qv
