#pragma once
// The memo file (.DBT) beside a table with memo fields. Internal to the table engine.
//
// A memo field in the record holds the number of the memo's first block, as 10 digits, or blanks.
// dBase IV blocks start with FF FF 08 00 and the length (header included); dBase III text runs to
// 0x1A 0x1A. The file header holds the next free block.
//
// Text is never overwritten: a changed memo gets new blocks at the end, written before the header's
// next free block and before the record that points at them, so a killed writer never leaves a
// record pointing at half-written text. The space of replaced memos is not reused.
#include "platform/table/fileaccess.h"

#include <QByteArray>
#include <QString>

namespace tbl {

struct MemoFile {
    const FileAccess* io = &FileAccess::system();
    int fd = -1;
    QString path;
    bool dBase3 = false;
    quint32 blockSize = 512;
    quint64 size = 0;
    quint32 nextFree = 1;

    // The file ends before the last block its header counts as used begins: a copy cut short, or
    // only a damaged header. The table tells them apart by its memo fields (memoRefBeyondEnd).
    bool headerBeyondEnd() const { return nextFree >= 2 && quint64(nextFree - 1) * blockSize >= size; }

    // Opens path for a table (of header version dbfVersion, named tableName in messages).
    void open(const QString& memoPath, bool readOnly, quint8 dbfVersion, const QString& tableName);
    void close();
    bool isOpen() const { return fd >= 0; }
    // The text that starts at block (without the end marks); TableError when the file is damaged.
    QByteArray read(quint32 block) const;
    // Writes text into new blocks at the end and the new next free block into the header; returns
    // the first block.
    quint32 append(const QByteArray& text);
    // Back to a header alone (emptying the table).
    void empty();
};

// The block a memo field's bytes refer to, 0 for none (blank or 0). A field that holds anything
// else than a block number (damage) gives 0 with *damaged set.
quint32 memoRef(const char* field, int length, bool* damaged = nullptr);

// The 512-byte header of a new, empty .DBT for the table dbfPath.
QByteArray dbtHeader(const QString& dbfPath, bool dBase3);

} // namespace tbl
