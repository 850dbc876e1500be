#include "tests/common/ersetzungen.h"

#include <QFile>
#include <QFileInfo>

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace testutil {

namespace {

// The kernel allows a user only so many inotify instances (128 by default), and every open file
// dialog of a window holds one: with both test runs side by side on every core they can all be
// taken for a moment. They come free as those tests end, so the watcher waits for one.
int inotifyAnlegen() {
    const auto bis = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    for (;;) {
        const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd >= 0) return fd;
        const int err = errno;
        if ((err != EMFILE && err != ENFILE) || std::chrono::steady_clock::now() > bis)
            throw std::runtime_error(std::string("inotify_init1: ") + std::strerror(err));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace

Ersetzungen::Ersetzungen(const QString& datei) : m_name(QFileInfo(datei).fileName()) {
    m_fd = inotifyAnlegen();
    const QByteArray verzeichnis = QFile::encodeName(QFileInfo(datei).absolutePath());
    // The kernel folds an event into the one before it when both are alike and that one has not
    // been read yet: back-to-back renames onto the file would count once. The rename's other half
    // (IN_MOVED_FROM, the temporary file) stands between each two of them.
    if (inotify_add_watch(m_fd, verzeichnis.constData(), IN_MOVED_FROM | IN_MOVED_TO) < 0) {
        const int err = errno;
        ::close(m_fd);
        throw std::runtime_error(std::string("inotify_add_watch: ") + std::strerror(err));
    }
}

Ersetzungen::~Ersetzungen() {
    if (m_fd >= 0) ::close(m_fd);
}

int Ersetzungen::neue() {
    // The kernel queues the event when the rename happens, so everything done before this call is
    // there to read.
    int n = 0;
    alignas(inotify_event) char puffer[16384];
    for (;;) {
        const ssize_t gelesen = ::read(m_fd, puffer, sizeof puffer);
        if (gelesen <= 0) break;
        for (ssize_t i = 0; i < gelesen;) {
            const auto* e = reinterpret_cast<const inotify_event*>(puffer + i);
            if ((e->mask & IN_MOVED_TO) && e->len > 0 && QFile::decodeName(e->name) == m_name) ++n;
            i += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
    }
    return n;
}

} // namespace testutil
