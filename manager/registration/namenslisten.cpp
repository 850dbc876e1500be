/*
 * Reads, writes and merges name lists held as plain string lists. What lesen returns can go
 * through ergaenzen and on to schreiben; nothing is kept between calls, and istName decides for
 * both reading and merging what counts as a name.
 */
#include "manager/registration/namenslisten.h"

#include "platform/text/cp1252.h"

#include <QSet>

#include <algorithm>

namespace namenslisten {

bool istName(const QString& wert) {
    // Only the space character is blank here: an empty text gives false, a single tab true.
    for (const QChar c : wert)
        if (c != QLatin1Char(' ')) return true;
    return false;
}

QStringList lesen(const QByteArray& bytes) {
    QStringList liste = text::splitLines(text::decode(bytes));
    liste.removeIf([](const QString& s) { return !istName(s); });
    return liste;
}

QByteArray schreiben(const QStringList& liste) {
    return text::encodeLines(liste);
}

QStringList ergaenzen(const QStringList& liste, const std::vector<QString>& werte) {
    QStringList neu = liste;
    QSet<QString> bekannt(liste.begin(), liste.end());
    for (const QString& w : werte) {
        if (!istName(w) || bekannt.contains(w)) continue;
        // Entered at once, so the same value later in werte is skipped too.
        bekannt.insert(w);
        neu.append(w);
    }
    // Sorted by the bytes the file will hold.
    struct Eintrag {
        QByteArray schluessel;
        qsizetype pos;
    };
    std::vector<Eintrag> e;
    e.reserve(size_t(neu.size()));
    for (qsizetype i = 0; i < neu.size(); ++i)
        e.push_back({text::toCp1252(neu[i]), i});
    std::stable_sort(e.begin(), e.end(), [](const Eintrag& a, const Eintrag& b) {
        // Compared as uchar because char may be signed: "ä" is byte 228 and belongs after "z"
        // (122), but as a signed char it would be -28 and sort before "A".
        return std::lexicographical_compare(a.schluessel.begin(), a.schluessel.end(), b.schluessel.begin(),
                                            b.schluessel.end(),
                                            [](char x, char y) { return uchar(x) < uchar(y); });
    });
    QStringList sortiert;
    sortiert.reserve(neu.size());
    for (const Eintrag& x : e)
        sortiert.append(neu[x.pos]);
    return sortiert;
}

} // namespace namenslisten
