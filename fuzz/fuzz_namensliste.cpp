// The name-list reader and the list update on any bytes: no crash, hang or sanitizer report; no
// entry without a name; the update keeps every entry, adds only names, and is sorted by bytes.
#include "manager/registration/namenslisten.h"
#include "platform/text/cp1252.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList liste = namenslisten::lesen(bytes);
    for (const QString& e : liste)
        if (!namenslisten::istName(e)) std::abort();

    // The same bytes once more as the participants' values: half of them new to the list.
    const QStringList werteListe =
        namenslisten::lesen(bytes.mid(qsizetype(size / 2)) + bytes.left(qsizetype(size / 2)));
    const std::vector<QString> werte(werteListe.begin(), werteListe.end());
    const QStringList neu = namenslisten::ergaenzen(liste.mid(0, liste.size() / 2), werte);
    if (neu.size() < liste.size() / 2) std::abort();
    for (qsizetype i = 1; i < neu.size(); ++i) {
        const QByteArray a = text::toCp1252(neu[i - 1]);
        const QByteArray b = text::toCp1252(neu[i]);
        if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(),
                                         [](char x, char y) { return uchar(x) < uchar(y); }))
            std::abort();
    }
    for (const QString& e : neu)
        if (!namenslisten::istName(e)) std::abort();
    return 0;
}
