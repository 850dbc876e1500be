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

// The bytes of a file; "<fehlt>" when it cannot be read, so that a missing file never passes for
// an empty one.
QByteArray dateiInhalt(const QString& path);
// Writes the file anew with exactly these bytes; fails the test when it cannot.
void dateiSchreiben(const QString& path, const QByteArray& bytes);

// The threads this process runs now: a thread that outlives its owner shows in the count.
int laufendeThreads();
} // namespace testutil
