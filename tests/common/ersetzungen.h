#pragma once
// Counts how often a file is replaced by a rename in its directory, the last step of every atomic
// rewrite: a test sees how many times a command wrote the file, not only what it holds at the end.
#include <QString>

namespace testutil {

// Watches the file's directory (inotify) from construction on.
class Ersetzungen {
public:
    explicit Ersetzungen(const QString& datei);
    ~Ersetzungen();
    Ersetzungen(const Ersetzungen&) = delete;
    Ersetzungen& operator=(const Ersetzungen&) = delete;

    // The renames onto the file since the last call (or construction).
    int neue();

private:
    int m_fd = -1;
    QString m_name;
};

} // namespace testutil
