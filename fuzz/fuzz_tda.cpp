// The late-registration file reader on any bytes: no crash, hang or sanitizer report; every row
// has a start number; no text holds a ";" or a line break; what Windows-1252 holds only; and what
// the writer makes of the rows reads back to the same rows.
#include "manager/registration/nachmeldedatei.h"
#include "platform/text/cp1252.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const nachmeldung::Inhalt inhalt = nachmeldung::lesen(bytes);
    for (const nachmeldung::Zeile& z : inhalt.zeilen) {
        if (!z.startnummer) std::abort();
        if (!nachmeldung::unzulaessigeFelder(z).isEmpty()) std::abort();
        for (const nachmeldung::Textfeld& t : nachmeldung::Textfelder)
            if (text::fromCp1252(text::toCp1252(z.*t.wert)) != z.*t.wert) std::abort();
    }
    for (const nachmeldung::Fehlzeile& f : inhalt.fehler)
        if (f.zeilennummer < 1 || f.grund.isEmpty()) std::abort();

    const QByteArray geschrieben = nachmeldung::schreiben(inhalt.zeilen);
    // Bytes that happen to be valid UTF-8 are read as UTF-8: the round trip holds where the
    // written Windows-1252 reads as itself.
    if (text::decode(geschrieben) != text::fromCp1252(geschrieben)) return 0;
    const nachmeldung::Inhalt zurueck = nachmeldung::lesen(geschrieben);
    if (!zurueck.fehler.empty() || zurueck.zeilen.size() != inhalt.zeilen.size()) std::abort();
    for (size_t i = 0; i < inhalt.zeilen.size(); ++i) {
        nachmeldung::Zeile a = inhalt.zeilen[i];
        nachmeldung::Zeile b = zurueck.zeilen[i];
        a.zeilennummer = b.zeilennummer = 0;
        if (!(a == b)) std::abort();
    }
    return 0;
}
