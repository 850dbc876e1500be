#include "tests/common/testutil.h"

#include <QDir>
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
    if (!f.open(QIODevice::ReadOnly)) return QByteArrayLiteral("<fehlt>");
    return f.readAll();
}

void dateiSchreiben(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size()) << path.toStdString();
}

int laufendeThreads() {
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}
} // namespace testutil
