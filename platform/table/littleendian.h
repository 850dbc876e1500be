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
// Element by element rather than through a pointer into the array: the compiler then sees no
// access beyond the shared empty array that an empty QByteArray points at.
inline void copyOut(const QByteArray& b, qsizetype off, uchar* p, int n) {
    for (int i = 0; i < n; ++i)
        p[i] = uchar(b[off + i]);
}
inline void copyIn(QByteArray& b, qsizetype off, const uchar* p, int n) {
    for (int i = 0; i < n; ++i)
        b[off + i] = char(p[i]);
}
inline quint32 get8(const QByteArray& b, qsizetype off) {
    return quint8(b[off]);
}
inline quint32 get16(const QByteArray& b, qsizetype off) {
    uchar p[2];
    copyOut(b, off, p, 2);
    return get16(p);
}
inline quint32 get32(const QByteArray& b, qsizetype off) {
    uchar p[4];
    copyOut(b, off, p, 4);
    return get32(p);
}
inline quint64 get64(const QByteArray& b, qsizetype off) {
    uchar p[8];
    copyOut(b, off, p, 8);
    return get64(p);
}
inline void put16(QByteArray& b, qsizetype off, quint32 v) {
    uchar p[2];
    put16(p, v);
    copyIn(b, off, p, 2);
}
inline void put32(QByteArray& b, qsizetype off, quint32 v) {
    uchar p[4];
    put32(p, v);
    copyIn(b, off, p, 4);
}
inline void put64(QByteArray& b, qsizetype off, quint64 v) {
    uchar p[8];
    put64(p, v);
    copyIn(b, off, p, 8);
}

} // namespace tbl
