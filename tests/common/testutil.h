#pragma once
// Small helpers shared by the tests.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace testutil {
// Directory of the source tree (for fixtures) and of the build tree.
QString sourceDir();
QString binaryDir();
// Runs a command line through /bin/sh and returns its standard output; exit code in *rc when given.
QByteArray run(const QString& commandLine, int* rc = nullptr);
// The bytes of a file as they are on disk; empty when it cannot be read.
QByteArray dateiInhalt(const QString& path);
// Writes bytes as the whole file; the test fails when that is not possible.
void dateiSchreiben(const QString& path, const QByteArray& bytes);
} // namespace testutil
