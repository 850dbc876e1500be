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

// The kernel's id of the calling thread.
int threadKennung();
// Whether the thread of that id has ended within timeoutMs. A joined thread leaves the process's
// list of threads a moment after the join returned; one that outlives its owner stays in it.
bool threadBeendet(int kennung, int timeoutMs = 200);
} // namespace testutil
