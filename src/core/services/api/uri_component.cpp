/*
 * Escapes text for service URLs with Qt's percent-encoder.
 */
#include "core/services/api/uri_component.h"

#include <QUrl>

namespace qv {

QString encodeUriComponent(const QString& value) {
    // The listed characters stay unescaped; "a/b c" becomes "a%2Fb%20c".
    return QString::fromLatin1(QUrl::toPercentEncoding(value, "!~*'()"));
}

} // namespace qv
