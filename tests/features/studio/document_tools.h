#pragma once

// Real readers of the written documents: poppler's tools, qpdf, unzip and
// LibreOffice. A missing tool fails the test; it is never skipped.

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace qv::studio::test {

struct ToolOutput {
    int exitCode = -1;
    QString out;
    QString err;
};

inline ToolOutput runTool(const QString& program, const QStringList& args, int timeoutMs = 120000) {
    ToolOutput result;
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) {
        ADD_FAILURE() << program.toStdString()
                      << " is missing (scripts/install-deps.sh installs it)";
        return result;
    }
    QProcess process;
    process.start(path, args);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << program.toStdString() << " did not finish";
        return result;
    }
    result.exitCode = process.exitCode();
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// Text pulled from a PDF, composed so that ligatures and compatibility forms
// compare as plain letters.
inline QString pdfText(const QString& pdf, int page = 0) {
    QStringList args{"-layout"};
    if (page > 0)
        args << "-f" << QString::number(page) << "-l" << QString::number(page);
    args << pdf << "-";
    return runTool("pdftotext", args).out.normalized(QString::NormalizationForm_KC);
}

inline QStringList nonEmptyLines(const QString& text) {
    QStringList lines;
    for (const QString& l : text.split('\n'))
        if (!l.trimmed().isEmpty())
            lines << l.trimmed();
    return lines;
}

} // namespace qv::studio::test
