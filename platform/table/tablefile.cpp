// The files of a table: creating them, opening (lock, header, mapping, memo file) and closing.
//
// The .DBF is mapped read-only (MAP_SHARED) and every change goes through pwrite(), so the mapping
// always shows what is on disk and no record is ever cached twice. Where mmap is not possible the
// records are read into memory once and kept in step with every write.
#include "platform/table/table_impl.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tbl {

// The byte of the .DBF whose lock marks the one shared session that writes: beyond every record a
// dBase table can hold, so that no reader's own byte locks meet it.
constexpr off_t WriterLockByte = 0x7FFFFFFE;

QString resolvePath(const QString& dir, const QString& name) {
    const QDir d(dir);
    if (QFileInfo::exists(d.filePath(name))) return d.filePath(name);
    const QStringList entries = d.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0) return d.filePath(e);
    return d.filePath(name);
}

// A sibling file of the table (".DBT", ".MDX") in the letter case of the table's own extension.
QString siblingPath(const QString& dbfPath, const char* upperExt) {
    const QFileInfo fi(dbfPath);
    const QString suffix = fi.suffix();
    const bool lower = !suffix.isEmpty() && suffix == suffix.toLower();
    QString ext = QString::fromLatin1(upperExt);
    if (lower) ext = ext.toLower();
    return resolvePath(fi.absolutePath(), fi.completeBaseName() + QLatin1Char('.') + ext);
}

void Table::Impl::openFiles(OpenMode m) {
    QFileInfo fi(fileName);
    path = resolvePath(fi.absolutePath(), fi.fileName());
    const QByteArray native = QFile::encodeName(path);
    const int flags = (m == OpenMode::ReadOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC;
    fd = io.open(native.constData(), flags, 0);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT)
            throw TableError(
                QStringLiteral("Die Tabelle %1 ist nicht vorhanden.").arg(QDir::toNativeSeparators(path)));
        throw TableError(QStringLiteral("Die Tabelle %1 kann nicht geöffnet werden: %2")
                             .arg(QDir::toNativeSeparators(path), sysError(err)));
    }
    try {
        const int lock = (m == OpenMode::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
        int lr;
        do {
            lr = ::flock(fd, lock);
        } while (lr != 0 && errno == EINTR);
        if (lr != 0) {
            const int err = errno;
            if (err == EWOULDBLOCK)
                throw TableError(
                    QStringLiteral("Die Tabelle %1 wird von einem anderen Programm benutzt und kann "
                                   "nicht geöffnet werden.")
                        .arg(tableName()));
            throw TableError(QStringLiteral("Die Tabelle %1 kann nicht gesperrt werden: %2")
                                 .arg(tableName(), sysError(err)));
        }
        struct stat st;
        if (::fstat(fd, &st) != 0) {
            const int err = errno;
            throw TableError(QStringLiteral("Die Tabelle %1 kann nicht gelesen werden: %2")
                                 .arg(tableName(), sysError(err)));
        }
        if (!S_ISREG(st.st_mode)) damaged(QStringLiteral("keine Datei."));
        const quint64 size = quint64(st.st_size);
        if (size < 32 + 32 + 1) damaged(QStringLiteral("die Datei ist zu kurz."));
        QByteArray head(int(std::min<quint64>(size, MaxHeaderBytes)), '\0');
        try {
            preadAll(io, fd, head.data(), size_t(head.size()), 0);
        } catch (const TableError& e) {
            damaged(e.message());
        }
        const bool lenient = salvage && m == OpenMode::ReadOnly;
        layout = readLayout(head, size, tableName(), count, lenient);
        cutOff = lenient ? get32(reinterpret_cast<const uchar*>(head.constData()) + 4) - count : 0;
        mode = m;
        mapRecords(size);
        if (layout.hasMemo()) {
            try {
                memo.open(siblingPath(path, "DBT"), m == OpenMode::ReadOnly, layout.version, tableName());
                if (!lenient && memo.headerBeyondEnd() && memoRefBeyondEnd())
                    throw TableError(QStringLiteral("Die Memodatei %1 ist beschädigt: die Datei ist zu kurz.")
                                         .arg(QFileInfo(memo.path).fileName()));
            } catch (const TableError&) {
                if (!lenient) throw;
                memo.close(); // every memo then reads as damaged, and the repair counts it
            }
        }
        mdxPath = siblingPath(path, "MDX");
    } catch (...) {
        releaseFiles();
        throw;
    }
}

bool Table::Impl::memoRefBeyondEnd() const {
    // Only asked when the memo file's header counts more blocks than the file holds: a header
    // damaged alone is harmless (new memos go at the file's end), a copy cut short is not.
    for (quint32 r = 1; r <= count; ++r)
        for (const FieldInfo& fi : layout.infos) {
            if (!fi.memo) continue;
            const quint32 ref = memoRef(rec(r) + fi.offset, fi.length);
            if (ref != 0 && quint64(ref) * memo.blockSize >= memo.size) return true;
        }
    return false;
}

void Table::Impl::mapRecords(quint64 fileSize) {
    useHeap = false;
    // Room for growth: appends beyond the mapping remap it.
    const size_t want = size_t(fileSize) + std::max<size_t>(size_t(fileSize), size_t(1) << 20);
    void* p = ::mmap(nullptr, want, PROT_READ, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) {
        useHeap = true;
        heap.assign(size_t(layout.headerLen) + size_t(count) * layout.recLen, '\0');
        try {
            preadAll(io, fd, heap.data(), heap.size(), 0);
        } catch (const TableError& e) {
            damaged(e.message());
        }
        return;
    }
    map = static_cast<const char*>(p);
    mapLen = want;
}

void Table::Impl::ensureMapped(size_t bytes) {
    if (useHeap) {
        if (heap.size() < bytes) heap.resize(bytes, '\0');
        return;
    }
    if (bytes <= mapLen) return;
    const size_t want = bytes * 2;
    void* p = ::mmap(nullptr, want, PROT_READ, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) {
        const int err = errno;
        throw TableError(QStringLiteral("Die Tabelle %1 kann nicht vergrössert werden: %2")
                             .arg(tableName(), sysError(err)));
    }
    ::munmap(const_cast<char*>(map), mapLen);
    map = static_cast<const char*>(p);
    mapLen = want;
}

// A shared session writes only while no other session does: its first change takes a write lock
// on one byte far beyond the records, held until the close. It is an open file description lock, so
// it refuses a second writer in another process and in this one alike, and it leaves the flock of
// the open alone (readers still come and go). The session's record count, memo blocks and orders
// were read at its open: a table that another session changed since then cannot be written without
// overwriting that change, so it is refused too, until the table is opened again.
void Table::Impl::takeWriterLock() {
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = WriterLockByte;
    lock.l_len = 1;
    int rc;
    do {
        rc = ::fcntl(fd, F_OFD_SETLK, &lock);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int err = errno;
        if (err == EAGAIN || err == EACCES)
            throw TableError(
                QStringLiteral("Die Tabelle %1 wird gerade von einem anderen Programm geändert und "
                               "kann deshalb nicht geändert werden.")
                    .arg(tableName()));
        throw TableError(QStringLiteral("Die Tabelle %1 kann nicht zum Ändern gesperrt werden: %2")
                             .arg(tableName(), sysError(err)));
    }
    if (currentPrint() != trust.openPrint) {
        lock.l_type = F_UNLCK;
        ::fcntl(fd, F_OFD_SETLK, &lock);
        throw TableError(
            QStringLiteral("Die Tabelle %1 wurde seit dem Öffnen von einem anderen Programm geändert "
                           "und kann erst nach erneutem Öffnen geändert werden.")
                .arg(tableName()));
    }
    writerLock = true;
}

void Table::Impl::releaseFiles() {
    if (trust.mdxFd >= 0) io.close(trust.mdxFd);
    trust.mdxFd = -1;
    if (map) ::munmap(const_cast<char*>(map), mapLen);
    map = nullptr;
    mapLen = 0;
    heap.clear();
    heap.shrink_to_fit();
    memo.close();
    if (fd >= 0) io.close(fd); // releases the locks
    fd = -1;
    writerLock = false;
}

void Table::Impl::closeTable(bool signal) {
    if (!open) return;
    // A pending buffer is dropped: close never writes half-edited records.
    edit.buf.clear();
    edit.memoEdits.clear();
    edit.modified = false;
    QString error;
    QString indexError; // only the .MDX failed: the records are whole, the caller may say so
    if (mode != OpenMode::ReadOnly) {
        try {
            finishIndexes();
        } catch (const TableError& e) {
            indexError = e.message();
        }
        // A failed sync means the records written may not be on disk: the caller must know, like
        // of every other failed write. The files are closed all the same; the first of these counts.
        if (syncFailure.err != 0 && error.isEmpty())
            error = QStringLiteral("Die Datei %1 kann nicht gesichert werden: %2")
                        .arg(syncFailure.file, sysError(syncFailure.err));
        syncFailure = {};
        if (wroteSomething) {
            if (io.fdatasync(fd) != 0 && error.isEmpty()) {
                const int err = errno;
                error = QStringLiteral("Die Tabelle %1 kann nicht gesichert werden: %2")
                            .arg(tableName(), sysError(err));
            }
            if (memo.fd >= 0 && io.fdatasync(memo.fd) != 0 && error.isEmpty()) {
                const int err = errno;
                error = QStringLiteral("Die Memodatei %1 kann nicht gesichert werden: %2")
                            .arg(displayName(memo.path), sysError(err));
            }
        }
    }
    releaseFiles();
    open = false;
    compiledFilters.clear();
    indexesLoaded = false;
    // The memory of the orders stays with the heap: the next open of a large table reuses it, where
    // handing it back to the system made that open fault every page in again.
    tags.clear();
    curTag = -1;
    view = Order();
    invalidateView();
    cur = 0;
    pos = 0;
    eof = bof = true;
    state = State::Inactive;
    if (signal) {
        Q_EMIT q->stateChanged();
        Q_EMIT q->dataReset();
        Q_EMIT q->recordMoved();
    }
    // A record that may not be on disk weighs more than an index that the next open rebuilds.
    if (!error.isEmpty()) throw TableError(error);
    if (!indexError.isEmpty()) throw IndexNotSavedError(indexError);
}

Table::Table(QObject* parent) : QObject(parent), d(std::make_unique<Impl>(this)) {}

Table::~Table() {
    try {
        // No signals: a receiver may be half destroyed itself (the table's parent going down).
        d->closeTable(false);
    } catch (...) {
        // Destructors never throw; the .MDX is rebuilt at the next open.
        plat::verschluckt("Die Tabelle wurde beim Aufräumen geschlossen");
    }
}

void Table::setFileName(const QString& dbfPath) {
    d->fileName = dbfPath;
}

QString Table::fileName() const {
    return d->open ? d->path : d->fileName;
}

void Table::open(OpenMode mode) {
    if (d->open) close();
    if (d->fileName.isEmpty())
        throw TableError(QStringLiteral("Für die Tabelle ist kein Dateiname gesetzt."));
    d->openFiles(mode);
    static quint64 generations = 0;
    d->generation = ++generations;
    d->open = true;
    d->indexesLoaded = false;
    d->rebuilt = false;
    d->mdxDirty = false;
    d->tags.clear();
    d->dateWritten = false;
    d->wroteSomething = false;
    d->syncFailure = {};
    d->trust.trusted = false;
    d->trust.fpValidOnDisk = false;
    d->trust.mdxOurs = false;
    d->trust.invalidated = false;
    d->trust.keyHashKnown = false;
    d->trust.timeStep = d->io.zeitraster ? std::max<qint64>(1, d->io.zeitraster(d->fd)) : 1;
    d->trust.openPrint = d->currentPrint();
    d->deletedCount = -1;
    d->viewValid = false;
    d->viewIsTag = false;
    d->cur = 0;
    d->offView = false;
    // The chosen index and filter survive close and reopen, as table properties do. An index that
    // no longer exists is dropped rather than refusing the open (the repair must still get in).
    d->curTag = -1;
    if (!d->pendingIndexName.isEmpty()) {
        try {
            d->ensureIndexes();
        } catch (...) {
            d->closeTable();
            throw;
        }
        d->pendingIndexName.clear();
    }
    d->filter = CompiledFilter();
    d->compiledFilters.clear(); // compiled against the layout of the file open before
    if (!d->filterText.isEmpty()) {
        try {
            d->filter = d->compiled(d->filterText);
        } catch (const TableError&) {
            plat::verschluckt("Der Filter passt nicht mehr zur Tabelle und wurde entfernt");
            d->filterText.clear();
        }
    }
    d->state = State::Browse;
    Q_EMIT stateChanged();
    d->gotoFirst();
    Q_EMIT dataReset();
    d->checkInvariants();
}

void Table::close() {
    if (!d->open) return;
    // The current index is remembered by name for the next open.
    if (d->curTag >= 0 && size_t(d->curTag) < d->tags.size())
        d->pendingIndexName = d->tags[size_t(d->curTag)].name;
    d->closeTable();
}

bool Table::isOpen() const {
    return d->open;
}

OpenMode Table::openMode() const {
    return d->mode;
}

State Table::state() const {
    return d->state;
}

void Table::setSalvage(bool on) {
    d->salvage = on;
}

quint32 Table::recordsCutOff() const {
    return d->open ? d->cutOff : 0;
}

void Table::setFileAccess(FileAccess access) {
    d->io = std::move(access);
}

void Table::flush() {
    // Every post is already handed to the OS with pwrite(); nothing is buffered here.
}

void Table::sync() {
    if (!d->open || d->mode == OpenMode::ReadOnly) return;
    if (d->io.fdatasync(d->fd) != 0) {
        const int err = errno;
        throw TableError(QStringLiteral("Die Tabelle %1 kann nicht gesichert werden: %2")
                             .arg(d->tableName(), sysError(err)));
    }
    if (d->memo.fd >= 0 && d->io.fdatasync(d->memo.fd) != 0) {
        const int err = errno;
        throw TableError(QStringLiteral("Die Memodatei %1 kann nicht gesichert werden: %2")
                             .arg(displayName(d->memo.path), sysError(err)));
    }
}

// ============================================================================================
// Creating a table

void createTable(const QString& dbfPath, const std::vector<FieldDef>& fields,
                 const std::vector<TagDef>& tags) {
    const QFileInfo fi(dbfPath);
    const FileAccess& io = FileAccess::system();
    auto bad = [&](const QString& why) {
        throw TableError(
            QStringLiteral("Die Tabelle %1 kann nicht angelegt werden: %2").arg(fi.fileName(), why));
    };
    if (fields.empty() || fields.size() > size_t(MaxFields))
        bad(QStringLiteral("die Anzahl der Felder ist ungültig."));
    bool memo = false;
    int recLen = 1;
    QStringList names;
    for (const FieldDef& f : fields) {
        const QString n = f.name.toUpper();
        if (n.isEmpty() || n.size() > 10 || names.contains(n))
            bad(QStringLiteral("der Feldname \"%1\" ist ungültig.").arg(f.name));
        names << n;
        bool ok = true;
        switch (f.type) {
        case FieldType::Character:
            ok = f.length >= 1 && f.length <= 254 && f.decimals == 0;
            break;
        case FieldType::Numeric:
        case FieldType::Float:
            ok = f.length >= 1 && f.length <= 20 && f.decimals >= 0 &&
                 (f.decimals == 0 || f.decimals <= f.length - 2);
            break;
        case FieldType::Logical:
            ok = f.length == 1;
            break;
        case FieldType::Memo:
            ok = f.length == 10;
            memo = true;
            break;
        case FieldType::Date:
            ok = f.length == 8;
            break;
        }
        if (!ok) bad(QStringLiteral("die Grösse des Feldes %1 ist ungültig.").arg(f.name));
        recLen += f.length;
    }
    if (recLen > 65535) bad(QStringLiteral("die Datensätze sind zu lang."));
    const int headerLen = 32 + 32 * int(fields.size()) + 1;
    QByteArray dbf(headerLen + 1, '\0');
    auto* h = reinterpret_cast<uchar*>(dbf.data());
    h[0] = memo ? 0x8B : 0x03;
    putHeaderDate(h + 1);
    put32(h + 4, 0);
    put16(h + 8, quint32(headerLen));
    put16(h + 10, quint32(recLen));
    h[28] = tags.empty() ? 0 : 1;
    h[29] = 0x03; // Windows ANSI (code page 1252)
    for (size_t i = 0; i < fields.size(); ++i) {
        uchar* d = h + 32 + 32 * i;
        const QByteArray n = fields[i].name.toUpper().toLatin1();
        std::memcpy(d, n.constData(), size_t(n.size()));
        d[11] = uchar(char(fields[i].type));
        d[16] = uchar(fields[i].length);
        d[17] = uchar(fields[i].decimals);
        for (const TagDef& t : tags)
            if (t.name.compare(fields[i].name, Qt::CaseInsensitive) == 0 &&
                t.expression.trimmed().compare(fields[i].name, Qt::CaseInsensitive) == 0)
                d[31] = 1;
    }
    h[headerLen - 1] = 0x0D;
    h[headerLen] = 0x1A;

    const QString target = resolvePath(fi.absolutePath(), fi.fileName());
    const QString dbt = siblingPath(target, "DBT");
    const QString mdxFile = siblingPath(target, "MDX");
    QByteArray mdxBytes;
    if (!tags.empty()) {
        // The tags are checked with the same rules as addIndex, on a scratch table description.
        Layout probe;
        int offset = 1;
        for (const FieldDef& f : fields) {
            FieldDef def = f;
            def.name = f.name.toUpper();
            probe.defs.push_back(def);
            FieldInfo info;
            info.rawType = char(f.type);
            info.offset = offset;
            info.length = f.length;
            info.memo = f.type == FieldType::Memo;
            probe.infos.push_back(info);
            offset += f.length;
        }
        std::vector<mdx::TagKeys> keys;
        QStringList tagNames;
        for (const TagDef& t : tags) {
            Tag tag;
            QString why;
            const QString tn = t.name.trimmed().toUpper();
            if (tn.isEmpty() || tn.size() > 10 || tagNames.contains(tn))
                bad(QStringLiteral("der Indexname \"%1\" ist ungültig.").arg(t.name));
            tagNames << tn;
            if (!parseKeyExpression(t.expression, probe, tag, &why))
                bad(QStringLiteral("der Indexausdruck \"%1\" ist ungültig: %2.").arg(t.expression, why));
            mdx::TagKeys k;
            k.name = tn;
            k.expression = tag.expression.toLatin1();
            k.keyType = tag.type;
            k.keyLength = tag.keyLen;
            keys.push_back(std::move(k));
        }
        mdxBytes = mdx::build(QFileInfo(target).completeBaseName().toLatin1(), keys);
    }
    if (memo)
        writeAtomically(io, dbt, dbtHeader(target, false));
    else if (QFileInfo::exists(dbt))
        QFile::remove(dbt);
    if (!tags.empty())
        writeAtomically(io, mdxFile, mdxBytes);
    else if (QFileInfo::exists(mdxFile))
        QFile::remove(mdxFile);
    writeAtomically(io, target, dbf);
}

} // namespace tbl
