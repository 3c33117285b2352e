#include "core/log/debug_print.h"
#include "platform/db/database_factory.h"
#include "platform/db/sqlite_check.h"
#include "platform/db/sqlite_factory.h"

#include <QApplication>
#include <QMessageBox>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("QuorVantis"));
    QCoreApplication::setApplicationName(QStringLiteral("QuorVantis"));
    qv::installDebugPrint();
    try {
        qv::db::ensureSqliteReady();
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, QStringLiteral("QuorVantis"),
                              QStringLiteral("The SQLite library could not be loaded: ") +
                                  QString::fromUtf8(e.what()));
        return 1;
    }
    // Every local database is opened through this factory from here on.
    qv::db::setDatabaseFactory(qv::db::createSqliteFactory());
    qv::debugPrint(QStringLiteral("ready"));
    return 0;
}
