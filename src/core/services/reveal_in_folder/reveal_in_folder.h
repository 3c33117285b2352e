#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace qv {

class ProcessRunner;

struct ProcessCommand {
    QString program;
    QStringList arguments;
};

// The file browser call that shows path: Windows Explorer with "/select," and
// the path as two arguments, else xdg-open with the folder that holds it.
ProcessCommand revealInFolderCommand(const QString& path, bool windows);

// Opens the system file browser showing the file at path (on Windows with the
// file selected; elsewhere the folder that holds it). Never raises: a failure
// is only printed.
QCoro::Task<> revealInFolder(QString path);
QCoro::Task<> revealInFolder(QString path, ProcessRunner& runner);

} // namespace qv
