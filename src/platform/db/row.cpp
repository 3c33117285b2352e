/*
 * Gives typed access to one result row by column name. Each accessor finds its value through
 * value(), which rejects unknown names, then checks the type the variant holds; apart from real()
 * taking integers, nothing is converted.
 */
#include "platform/db/row.h"

#include "base/errors.h"

namespace qv::db {

namespace {
const char* typeName(const Value& v) {
    // Indexed by the variant's index, so the order must follow Value's alternatives: a qint64 has
    // index 1 and reads INTEGER.
    static const char* const names[] = {"NULL", "INTEGER", "REAL", "TEXT", "BLOB"};
    return names[v.index()];
}

FormatError typeMismatch(const QString& column, const Value& v, const char* wanted) {
    return FormatError(QStringLiteral("column \"%1\" holds %2, not %3")
                           .arg(column, QLatin1String(typeName(v)), QLatin1String(wanted)));
}
} // namespace

Row::Row(std::shared_ptr<const QStringList> columns, std::vector<Value> values)
    : columns_(std::move(columns)), values_(std::move(values)) {}

bool Row::contains(const QString& column) const {
    return columns_->contains(column);
}

const Value& Row::value(const QString& column) const {
    // With duplicate names, as a join can give, the first column wins; the later ones are
    // reachable only through values().
    const qsizetype i = columns_->indexOf(column);
    if (i < 0 || static_cast<size_t>(i) >= values_.size())
        throw ArgumentError(QStringLiteral("no column \"%1\" in the result").arg(column));
    return values_[static_cast<size_t>(i)];
}

bool Row::isNull(const QString& column) const {
    // An unknown column throws here too, rather than counting as NULL.
    return std::holds_alternative<std::monostate>(value(column));
}

QString Row::text(const QString& column) const {
    const Value& v = value(column);
    if (const auto* s = std::get_if<QString>(&v))
        return *s;
    throw typeMismatch(column, v, "TEXT");
}

qint64 Row::integer(const QString& column) const {
    const Value& v = value(column);
    if (const auto* i = std::get_if<qint64>(&v))
        return *i;
    throw typeMismatch(column, v, "INTEGER");
}

double Row::real(const QString& column) const {
    const Value& v = value(column);
    if (const auto* d = std::get_if<double>(&v))
        return *d;
    // SQLite can hold a whole number as INTEGER where a real is expected; beyond 2^53 the
    // conversion may round.
    if (const auto* i = std::get_if<qint64>(&v))
        return static_cast<double>(*i);
    throw typeMismatch(column, v, "REAL");
}

QByteArray Row::blob(const QString& column) const {
    const Value& v = value(column);
    if (const auto* b = std::get_if<QByteArray>(&v))
        return *b;
    throw typeMismatch(column, v, "BLOB");
}

} // namespace qv::db
