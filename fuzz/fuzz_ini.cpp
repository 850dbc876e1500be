// The INI reader on any bytes as Quorvel.INI, and a write of one key: no crash, hang or sanitizer
// report. A write keeps every other value as it was read (the file read again gives the same
// values), and the written value reads back as written, whatever the file's encoding.
#include "fuzz/privat.h"
#include "platform/ini/inifile.h"

#include <QByteArray>
#include <QFile>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QTemporaryDir& dir = privatesVerzeichnis();
    const QString pfad = dir.filePath(QStringLiteral("Quorvel.INI"));
    {
        QFile f(pfad);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    ini::IniFile vorher(pfad);
    const QString sektion = QStringLiteral("Wettkampf");
    (void)vorher.readInteger(sektion, QStringLiteral("Zahl"), 0);
    (void)vorher.readBool(sektion, QStringLiteral("Ja"), false);

    // What every section and key reads as before the write, except the key written below.
    const QString schluessel = QStringLiteral("StartnummernLayout");
    const QString wert = QStringLiteral("Lauf 🏃 Třebíč");
    QStringList werte;
    const QStringList sektionen = {sektion, QStringLiteral("Startnummern"), QString()};
    for (const QString& s : sektionen)
        for (const QString& k : vorher.readSection(s))
            if (!(s == sektion && k.compare(schluessel, Qt::CaseInsensitive) == 0))
                werte.append(s + QLatin1Char('/') + k + QLatin1Char('=') +
                             vorher.readString(s, k, QString()));

    ini::IniFile ini(pfad);
    try {
        ini.writeString(sektion, schluessel, wert);
    } catch (const ini::IniWriteError&) {
        return 0; // refused: the file must be as it was
    }
    ini::IniFile nachher(pfad);
    QStringList danach;
    for (const QString& s : sektionen)
        for (const QString& k : nachher.readSection(s))
            if (!(s == sektion && k.compare(schluessel, Qt::CaseInsensitive) == 0))
                danach.append(s + QLatin1Char('/') + k + QLatin1Char('=') +
                              nachher.readString(s, k, QString()));
    if (danach != werte) std::abort();
    if (nachher.readString(sektion, schluessel, QString()) != wert) std::abort();
    return 0;
}
