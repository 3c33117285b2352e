#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

namespace qv::db {

// One SQLite value: NULL, INTEGER, REAL, TEXT or BLOB.
using Value = std::variant<std::monostate, qint64, double, QString, QByteArray>;

// Arguments bound to the "?" parameters of one statement, in order.
using Args = std::vector<Value>;

// Builds Args from values: params(id, QStringLiteral("KJV")). GCC 12 cannot
// compile a braced list inside a co_await expression ("array used as
// initializer"), so `co_await db.rawQuery(sql, {a, b})` needs this (or a local
// Args variable).
template <typename... T> Args params(T&&... values) {
    Args args;
    args.reserve(sizeof...(T));
    (args.emplace_back(std::forward<T>(values)), ...);
    return args;
}

// One result row. The column names are shared by every row of one result.
class Row {
public:
    Row(std::shared_ptr<const QStringList> columns, std::vector<Value> values);

    const QStringList& columns() const { return *columns_; }
    const std::vector<Value>& values() const { return values_; }
    bool contains(const QString& column) const;

    // The typed accessors throw ArgumentError for an unknown column and
    // FormatError when the stored value has another type (NULL included), so a
    // nullable column is checked with isNull first.
    const Value& value(const QString& column) const;
    bool isNull(const QString& column) const;
    QString text(const QString& column) const;
    qint64 integer(const QString& column) const;
    // Also takes an INTEGER, which widens without loss for the usual values.
    double real(const QString& column) const;
    QByteArray blob(const QString& column) const;

private:
    std::shared_ptr<const QStringList> columns_;
    std::vector<Value> values_;
};

using Rows = std::vector<Row>;

} // namespace qv::db
