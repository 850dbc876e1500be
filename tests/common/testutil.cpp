#include "tests/common/testutil.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace testutil {
QString sourceDir() {
    return qEnvironmentVariable("QUORVEL_SOURCE_DIR", QStringLiteral(QUORVEL_SOURCE_DIR_DEFAULT));
}
QString binaryDir() {
    return qEnvironmentVariable("QUORVEL_BINARY_DIR", QStringLiteral(QUORVEL_BINARY_DIR_DEFAULT));
}

QByteArray run(const QString& commandLine, int* rc) {
    QProcess p;
    p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), commandLine});
    p.waitForFinished(120000);
    if (rc) *rc = p.exitCode();
    return p.readAllStandardOutput();
}

QByteArray dateiInhalt(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

void dateiSchreiben(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush())
        ADD_FAILURE() << "cannot write " << path.toStdString();
}
} // namespace testutil
