/*
 * Builds INSERT text with quoted names and bound values, and carries statements from callers to
 * whatever runs them. Batch gathers statements in call order, reusing the text of the last insert
 * it built, and passes the whole list to its committer on commit. DatabaseExecutor's calls each
 * wrap one statement for the virtual run, then take from its Result just what they return.
 */
#include "platform/db/database.h"

#include "base/errors.h"

namespace qv::db {

namespace {
// Doubles embedded quotes, so a"b becomes "a""b" and stays one name. A NUL is refused because
// SQLite would end the SQL text there.
QString quoteIdentifier(const QString& name) {
    if (name.isEmpty() || name.contains(QChar(0)))
        throw ArgumentError(QStringLiteral("invalid SQL identifier"));
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Each clause brings its own leading space, so INSERT, the clause and INTO join without a special
// case for None.
QLatin1String conflictClause(ConflictAlgorithm conflict) {
    switch (conflict) {
    case ConflictAlgorithm::None:
        return QLatin1String("");
    case ConflictAlgorithm::Rollback:
        return QLatin1String(" OR ROLLBACK");
    case ConflictAlgorithm::Abort:
        return QLatin1String(" OR ABORT");
    case ConflictAlgorithm::Fail:
        return QLatin1String(" OR FAIL");
    case ConflictAlgorithm::Ignore:
        return QLatin1String(" OR IGNORE");
    case ConflictAlgorithm::Replace:
        return QLatin1String(" OR REPLACE");
    }
    throw ArgumentError(QStringLiteral("unknown conflict algorithm"));
}
} // namespace

Statement insertStatement(const QString& table, Columns values, ConflictAlgorithm conflict) {
    QString sql = QLatin1String("INSERT") + conflictClause(conflict) + QLatin1String(" INTO ") +
                  quoteIdentifier(table);
    Args args;
    // SQLite's grammar has no empty column list, so a row without columns is written from the
    // table's defaults.
    if (values.empty()) {
        sql += QLatin1String(" DEFAULT VALUES");
        return {sql, args};
    }
    QString names;
    QString marks;
    args.reserve(values.size());
    for (auto& [column, value] : values) {
        // args grows at the end of each pass, so it is empty only for the first column: two
        // columns give "a", "b" and ?, ?.
        if (!args.empty()) {
            names += QLatin1String(", ");
            marks += QLatin1String(", ");
        }
        names += quoteIdentifier(column);
        marks += QLatin1Char('?');
        args.push_back(std::move(value));
    }
    sql += QLatin1String(" (") + names + QLatin1String(") VALUES (") + marks + QLatin1Char(')');
    return {sql, std::move(args)};
}

void Batch::execute(QString sql, Args args) {
    statements_.push_back({std::move(sql), std::move(args)});
}

void Batch::insert(const QString& table, Columns values, ConflictAlgorithm conflict) {
    // Bulk inserts repeat one shape: reuse its SQL text instead of rebuilding it.
    const bool sameShape =
        !statements_.empty() && lastInsert_.table == table && lastInsert_.conflict == conflict &&
        lastInsert_.columns.size() == static_cast<qsizetype>(values.size()) &&
        std::equal(values.begin(), values.end(), lastInsert_.columns.begin(),
                   [](const auto& pair, const QString& name) { return pair.first == name; });
    if (!sameShape) {
        QStringList columns;
        for (const auto& value : values)
            columns << value.first;
        Statement statement = insertStatement(table, std::move(values), conflict);
        lastInsert_ = {table, conflict, std::move(columns), statement.sql};
        statements_.push_back(std::move(statement));
        return;
    }
    // The columns match in name and order, so the values alone fit the marks of the stored text.
    Args args;
    args.reserve(values.size());
    for (auto& value : values)
        args.push_back(std::move(value.second));
    statements_.push_back({lastInsert_.sql, std::move(args)});
}

QCoro::Task<> Batch::commit() {
    // Emptied before the suspension: statements added while the commit runs belong to the next
    // one, and a failed commit does not put the old ones back.
    auto statements = std::exchange(statements_, {});
    co_await committer_(std::move(statements));
}

// Statements are named before the co_await: GCC 12 destroys a braced temporary
// written inside a co_await expression twice.
QCoro::Task<> DatabaseExecutor::execute(QString sql, Args args) {
    Statement statement{std::move(sql), std::move(args)};
    co_await run(std::move(statement), false);
}

QCoro::Task<Rows> DatabaseExecutor::rawQuery(QString sql, Args args) {
    Statement statement{std::move(sql), std::move(args)};
    Result result = co_await run(std::move(statement), true);
    co_return std::move(result.rows);
}

QCoro::Task<qint64> DatabaseExecutor::insert(QString table, Columns values,
                                             ConflictAlgorithm conflict) {
    Result result = co_await run(insertStatement(table, std::move(values), conflict), false);
    // A skipped row leaves SQLite's last insert id at that of an earlier insert, so the change
    // count decides.
    co_return result.changes > 0 ? result.lastInsertId : 0;
}

} // namespace qv::db
