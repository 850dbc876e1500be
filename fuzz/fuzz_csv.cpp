// The CSV reader on any bytes (decoded as Windows-1252 or UTF-8 as a file is), and the accent
// stripping that stores its values: no crash, hang or sanitizer report; every registration has a
// name; what is stored fits Windows-1252 without a "?" for a character it lacked.
#include "manager/registration/anmeldeleser.h"
#include "platform/text/buchstaben.h"
#include "platform/text/cp1252.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const anmeldung::Meldung& m : anmeldung::ausCsvDatei(bytes)) {
        if (m[anmeldung::Name].isEmpty()) std::abort();
        if (m[anmeldung::Jahrgang].size() > 2) std::abort();
        for (const QString& w : m) {
            const QString g = text::fuerCp1252(w);
            if (text::fromCp1252(text::toCp1252(g)) != g) std::abort(); // every kept character fits
        }
    }
    return 0;
}
