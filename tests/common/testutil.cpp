#include "tests/common/testutil.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <unistd.h>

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

int threadKennung() {
    return int(::gettid());
}

bool threadBeendet(int kennung, int timeoutMs) {
    const QString eintrag = QStringLiteral("/proc/self/task/%1").arg(kennung);
    QElapsedTimer dauer;
    dauer.start();
    while (QFileInfo::exists(eintrag)) {
        if (dauer.elapsed() > timeoutMs) return false;
        QThread::msleep(2);
    }
    return true;
}
} // namespace testutil
