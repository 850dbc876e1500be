#pragma once
// Little-endian numbers in file bytes, as every dBase file stores them: the .DBF header, the .DBT
// header and the .MDX pages. Byte by byte, so neither the host's order nor alignment matters.
// Internal to the table engine.
#include <QByteArray>
#include <QtGlobal>

namespace tbl {

inline quint32 get8(const uchar* p) {
    return p[0];
}
inline quint32 get16(const uchar* p) {
    return quint32(p[0]) | (quint32(p[1]) << 8);
}
inline quint32 get32(const uchar* p) {
    return get16(p) | (get16(p + 2) << 16);
}
inline quint64 get64(const uchar* p) {
    return quint64(get32(p)) | (quint64(get32(p + 4)) << 32);
}
inline void put16(uchar* p, quint32 v) {
    p[0] = uchar(v);
    p[1] = uchar(v >> 8);
}
inline void put32(uchar* p, quint32 v) {
    put16(p, v);
    put16(p + 2, v >> 16);
}
inline void put64(uchar* p, quint64 v) {
    put32(p, quint32(v));
    put32(p + 4, quint32(v >> 32));
}

// The same at an offset into a byte array, which must hold the bytes (checked in debug builds).
inline const uchar* bytesAt(const QByteArray& b, qsizetype off, qsizetype n) {
    Q_ASSERT(off >= 0 && off + n <= b.size());
    return reinterpret_cast<const uchar*>(b.constData()) + off;
}
inline uchar* bytesAt(QByteArray& b, qsizetype off, qsizetype n) {
    Q_ASSERT(off >= 0 && off + n <= b.size());
    return reinterpret_cast<uchar*>(b.data()) + off;
}
inline quint32 get8(const QByteArray& b, qsizetype off) {
    return get8(bytesAt(b, off, 1));
}
inline quint32 get16(const QByteArray& b, qsizetype off) {
    return get16(bytesAt(b, off, 2));
}
inline quint32 get32(const QByteArray& b, qsizetype off) {
    return get32(bytesAt(b, off, 4));
}
inline quint64 get64(const QByteArray& b, qsizetype off) {
    return get64(bytesAt(b, off, 8));
}
inline void put16(QByteArray& b, qsizetype off, quint32 v) {
    put16(bytesAt(b, off, 2), v);
}
inline void put32(QByteArray& b, qsizetype off, quint32 v) {
    put32(bytesAt(b, off, 4), v);
}
inline void put64(QByteArray& b, qsizetype off, quint64 v) {
    put64(bytesAt(b, off, 8), v);
}

} // namespace tbl
