#pragma once
// A private directory for the files of one fuzz run: in memory (/dev/shm) where there is one, so
// that the syncs of the table engine and the time files cost nothing.
#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>

inline QTemporaryDir& privatesVerzeichnis() {
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/quorvel-fuzz-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/quorvel-fuzz-XXXXXX"));
    if (!dir.isValid()) std::abort();
    return dir;
}
