// The capture station's start-up on any Startzeiten.tx$ and Laufzeiten.tx$: the start table is
// rebuilt from the one and the other is opened for appending. No crash, hang or sanitizer report;
// the start table stays within its bounds; a finish written then lands whole at the end of the
// working file, after everything that was there, on a line of its own.
//
// Input: a 4-byte little-endian length, that many bytes of Startzeiten.tx$, the rest Laufzeiten.tx$.
// A file of no bytes is missing. fuzz/korpus/zeitdateien holds real files so framed.
#include "capture/zeitspeicher.h"
#include "fuzz/privat.h"
#include "platform/text/datei.h"

#include <QByteArray>
#include <QFile>

#include <cstdint>
#include <cstdlib>

namespace {

void schreiben(const QString& pfad, const QByteArray& bytes) {
    QFile::remove(pfad);
    if (bytes.isEmpty()) return;
    QFile f(pfad);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) std::abort();
}

QByteArray lesen(const QString& pfad) {
    QString grund;
    return text::dateiLesen(pfad, &grund).value_or(QByteArray());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QTemporaryDir& dir = privatesVerzeichnis();
    quint32 n = 0;
    for (int i = 0; i < 4 && size > 0; ++i, ++data, --size)
        n |= quint32(*data) << (8 * i);
    n = quint32(std::min<size_t>(n, size));
    const QByteArray start(reinterpret_cast<const char*>(data), qsizetype(n));
    const QByteArray lauf(reinterpret_cast<const char*>(data + n), qsizetype(size - n));
    const QString laufPfad = dir.filePath(QStringLiteral("Laufzeiten.tx$"));
    schreiben(dir.filePath(QStringLiteral("Startzeiten.tx$")), start);
    schreiben(laufPfad, lauf);

    const erfassung::DatumZeit jetzt = 45000.5;
    erfassung::Zeitspeicher speicher(dir.path());
    (void)speicher.starten(jetzt);
    if (speicher.AnzahlStarts() < 0 || speicher.AnzahlStarts() > erfassung::Zeitspeicher::MaxStarts)
        std::abort();
    for (int i = 1; i <= speicher.AnzahlStarts(); ++i) {
        const erfassung::TStartEintrag& e = speicher.Startspeicher(i);
        if (e.Kategorie.size() > 3 || e.Startnummer.size() > 5) std::abort();
        if (e.Startzeit > jetzt || e.Startzeit <= jetzt - 1.0) std::abort();
        (void)speicher.startFuer(e.Startnummer.toInt(), e.Kategorie);
    }
    if (!speicher.einlaufSchreiben(QStringLiteral("7"), jetzt)) std::abort();
    const QByteArray danach = lesen(laufPfad);
    const QByteArray zeile = QByteArrayLiteral("7;12:00:00:000\r\n");
    if (!danach.startsWith(lauf) || !danach.endsWith(zeile)) std::abort();
    const QByteArray zwischen = danach.mid(lauf.size(), danach.size() - lauf.size() - zeile.size());
    if (!(zwischen.isEmpty() && (lauf.isEmpty() || lauf.endsWith('\n'))) &&
        !(zwischen == "\r\n" && !lauf.endsWith('\n')))
        std::abort();
    return 0;
}
