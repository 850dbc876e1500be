#include "platform/text/cp1252.h"

#include "platform/text/systemfehler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <vector>

namespace text {

namespace {

// 0x80..0x9F of Windows-1252. The five bytes the code page leaves undefined map to the C1 control
// character of the same value, as Windows does, so that every byte survives a round trip.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char encodeChar(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == c) return static_cast<char>(0x80 + i);
    return '?';
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(const QByteArray& bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int len = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF)
            len = 1;
        else if (c >= 0xE0 && c <= 0xEF) {
            len = 2;
            if (c == 0xE0)
                lo = 0xA0;
            else if (c == 0xED)
                hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 3;
            if (c == 0xF0)
                lo = 0x90;
            else if (c == 0xF4)
                hi = 0x8F;
        } else
            return false;
        if (i + len >= n) return false;
        for (int k = 1; k <= len; ++k) {
            const unsigned char b = p[i + k];
            if (k == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) return false;
        }
        i += len + 1;
    }
    return true;
}

void setError(QString* error, const QString& what, const QString& path, int err) {
    if (error)
        *error = QStringLiteral("%1 %2: %3").arg(what, QDir::toNativeSeparators(path), systemFehler(err));
}

bool writeAll(int fd, const char* data, qsizetype size) {
    while (size > 0) {
        const ssize_t w = ::write(fd, data, static_cast<size_t>(size));
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += w;
        size -= w;
    }
    return true;
}

// A name beside target: ".<name>.<kind>~" (a number after kind when taken), or with no kind
// ".<name>.<random>.tmp".
QString nameBeside(const QString& target, const char* kind, int attempt) {
    const QFileInfo info(target);
    if (kind)
        return info.dir().filePath(QStringLiteral(".%1.%2%3~")
                                       .arg(info.fileName(), QLatin1String(kind),
                                            attempt == 0 ? QString() : QString::number(attempt)));
    return info.dir().filePath(
        QStringLiteral(".%1.%2.tmp")
            .arg(info.fileName(),
                 QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))));
}

// A name beside target that no entry has yet.
QString freeNameBeside(const QString& target, const char* kind) {
    for (int attempt = 0;; ++attempt) {
        const QString path = nameBeside(target, kind, attempt);
        struct stat st;
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return path;
    }
}

// Creates a fresh temp file beside target (same file system, so the rename is atomic).
// The mode is the old target's when it exists, else 0666 less the umask.
int createTempBeside(const QString& target, QString* tempPath, const char* kind = nullptr) {
    struct stat st {};
    const QByteArray targetEnc = QFile::encodeName(target);
    const bool haveOld = ::stat(targetEnc.constData(), &st) == 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path = nameBeside(target, kind, attempt);
        const int fd =
            ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            if (haveOld)
                (void)::fchmod(fd, st.st_mode & 07777); // best effort: keeping the old mode is a courtesy
            *tempPath = path;
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    errno = EEXIST;
    return -1;
}

void removeTemp(const QString& path) {
    ::unlink(QFile::encodeName(path).constData());
}

// Syncs and closes a new temp file; the temp is removed on failure.
bool finishTemp(int fd, const QString& tempPath, const QString& target, QString* error) {
    const bool synced = ::fdatasync(fd) == 0;
    const int err = errno;
    if (::close(fd) != 0 || !synced) {
        removeTemp(tempPath);
        setError(error, QStringLiteral("Schreiben von"), target, synced ? errno : err);
        return false;
    }
    return true;
}

// Writes bytes into a new temp file beside target and syncs it; the temp is removed on failure.
bool writeTemp(const QString& target, const QByteArray& bytes, QString* tempPath, QString* error) {
    const int fd = createTempBeside(target, tempPath);
    if (fd < 0) {
        setError(error, QStringLiteral("Temporäre Datei für"), target, errno);
        return false;
    }
    if (!writeAll(fd, bytes.constData(), bytes.size())) {
        const int err = errno;
        ::close(fd);
        removeTemp(*tempPath);
        setError(error, QStringLiteral("Schreiben von"), target, err);
        return false;
    }
    return finishTemp(fd, *tempPath, target, error);
}

// Copies source into a new temp file ".<name>.neu~" beside target, in chunks, and syncs it; the
// temp is removed on failure.
bool copyToTemp(const QString& source, const QString& target, QString* tempPath, QString* error) {
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        setError(error, QStringLiteral("Lesen von"), source, errno);
        return false;
    }
    const int fd = createTempBeside(target, tempPath, "neu");
    if (fd < 0) {
        setError(error, QStringLiteral("Temporäre Datei für"), target, errno);
        ::close(in);
        return false;
    }
    auto fail = [&](const QString& what, const QString& path, int err) {
        ::close(in);
        ::close(fd);
        removeTemp(*tempPath);
        setError(error, what, path, err);
        return false;
    };
    std::vector<char> buf(1 << 16);
    for (;;) {
        const ssize_t r = ::read(in, buf.data(), buf.size());
        if (r < 0) {
            if (errno == EINTR) continue;
            return fail(QStringLiteral("Lesen von"), source, errno);
        }
        if (r == 0) break;
        if (!writeAll(fd, buf.data(), r)) return fail(QStringLiteral("Schreiben von"), target, errno);
    }
    ::close(in);
    return finishTemp(fd, *tempPath, target, error);
}

} // namespace

QByteArray toCp1252(const QString& s) {
    QByteArray out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        // A surrogate pair is one character outside the code page: one '?'.
        if (c.isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) ++i;
        out.append(encodeChar(c.unicode()));
    }
    return out;
}

QString fromCp1252(const QByteArray& bytes) {
    QString out;
    out.resize(bytes.size());
    QChar* d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes.at(i));
        d[i] = (b >= 0x80 && b < 0xA0) ? QChar(kHigh[b - 0x80]) : QChar(char16_t(b));
    }
    return out;
}

bool istUtf8(const QByteArray& bytes) {
    return isValidUtf8(bytes);
}

QString decode(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        const QByteArray rest = bytes.mid(3);
        return isValidUtf8(rest) ? QString::fromUtf8(rest) : fromCp1252(bytes);
    }
    return isValidUtf8(bytes) ? QString::fromUtf8(bytes) : fromCp1252(bytes);
}

QStringList splitLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines.append(text.mid(start, i - start));
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n')) ++i;
            ++i;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < n) lines.append(text.mid(start));
    return lines;
}

QByteArray encodeLines(const QStringList& lines) {
    QByteArray out;
    for (const QString& line : lines) {
        out.append(toCp1252(line));
        out.append("\r\n", 2);
    }
    return out;
}

void syncDirectoryOf(const QString& path) {
    const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error) {
    QString temp;
    if (!writeTemp(path, bytes, &temp, error)) return false;
    if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0) {
        const int err = errno;
        removeTemp(temp);
        setError(error, QStringLiteral("Umbenennen nach"), path, err);
        return false;
    }
    // The new content is in place; a directory that cannot be synced (some file systems refuse)
    // only weakens durability across a power loss, so it is no failure of the write.
    syncDirectoryOf(path);
    return true;
}

bool copyFileAtomically(const QString& source, const QString& target, QString* error) {
    return copyFilesAtomically({{source, target}}, error);
}

void removeLeftoverCopies(const QString& target) {
    const QFileInfo info(target);
    const QString prefix = QStringLiteral(".%1.neu").arg(info.fileName());
    const QStringList entries =
        info.dir().entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& e : entries) {
        // ".<name>.neu~" or ".<name>.neu<n>~" exactly, as nameBeside makes them.
        if (!e.endsWith(QLatin1Char('~'))) continue;
        const QStringView number = QStringView(e).mid(prefix.size(), e.size() - prefix.size() - 1);
        if (!std::all_of(number.begin(), number.end(), [](QChar c) { return c.isDigit(); })) continue;
        removeTemp(info.dir().filePath(e));
    }
}

bool copyFilesAtomically(const std::vector<std::pair<QString, QString>>& files, QString* error,
                         const Rename& renameArg) {
    const Rename rename = renameArg ? renameArg : Rename([](const QString& from, const QString& to) {
        return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
    });
    const auto fail = [error](const QString& path, int err) {
        if (error) *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), systemFehler(err));
        return false;
    };

    // 1. Targets that cannot simply be replaced are refused before anything is written.
    std::vector<bool> exists;
    for (const auto& f : files) {
        const QString& target = f.second;
        struct stat st;
        if (::lstat(QFile::encodeName(target).constData(), &st) != 0) {
            if (errno != ENOENT) return fail(target, errno);
            exists.push_back(false);
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            if (error)
                *error = QStringLiteral("%1 ist ein Verzeichnis.").arg(QDir::toNativeSeparators(target));
            return false;
        }
        if (S_ISREG(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
            if (error)
                *error = QStringLiteral("%1 ist schreibgeschützt.").arg(QDir::toNativeSeparators(target));
            return false;
        }
        exists.push_back(true);
    }

    // 2. Every source to a temporary name beside its target, synced.
    std::vector<QString> temps;
    const auto dropTemps = [&temps] {
        for (const QString& t : temps)
            if (!t.isEmpty()) removeTemp(t);
    };
    for (const auto& [source, target] : files) {
        QString temp;
        if (!copyToTemp(source, target, &temp, error)) {
            dropTemps();
            return false;
        }
        temps.push_back(temp);
    }

    // 3. Old targets aside, new ones in; on any failure everything goes back as it was.
    std::vector<QString> old(files.size());
    std::size_t done = 0;
    const auto rollBack = [&] {
        for (std::size_t k = done; k-- > 0;) {
            if (!old[k].isEmpty())
                rename(old[k], files[k].second);
            else
                removeTemp(files[k].second);
        }
        if (done < files.size() && !old[done].isEmpty()) rename(old[done], files[done].second);
        dropTemps();
    };
    for (; done < files.size(); ++done) {
        const QString& target = files[done].second;
        if (exists[done]) {
            old[done] = freeNameBeside(target, "alt");
            if (!rename(target, old[done])) {
                const int err = errno;
                old[done].clear();
                rollBack();
                return fail(target, err);
            }
        }
        if (!rename(temps[done], target)) {
            const int err = errno;
            rollBack();
            return fail(target, err);
        }
        temps[done].clear();
    }

    // 4. The group is in place: the old files go.
    for (const QString& o : old)
        if (!o.isEmpty()) removeTemp(o);
    for (const auto& f : files)
        syncDirectoryOf(f.second);
    return true;
}

bool sameDirectory(const QString& a, const QString& b) {
    std::error_code ec;
    const bool same =
        std::filesystem::equivalent(std::filesystem::path(QFile::encodeName(a).toStdString()),
                                    std::filesystem::path(QFile::encodeName(b).toStdString()), ec);
    return !ec && same;
}

} // namespace text
