/*
 * Turns an exception into text by rethrowing it and matching Error before its base std::exception;
 * null and foreign exceptions read "unknown error".
 */
#include "base/errors.h"

namespace qv {

QString describeException(std::exception_ptr error) {
    if (!error)
        return QStringLiteral("unknown error");
    try {
        std::rethrow_exception(error);
    } catch (const Error& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace qv
