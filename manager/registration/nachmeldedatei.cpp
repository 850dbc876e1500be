#include "manager/registration/nachmeldedatei.h"

#include "platform/text/buchstaben.h"
#include "platform/text/cp1252.h"
#include "platform/text/zahl.h"

namespace nachmeldung {

const Textfeld Textfelder[9] = {
    {"NAME", &Zeile::name},       {"VORNAME", &Zeile::vorname},     {"JAHRGANG", &Zeile::jahrgang},
    {"SEX", &Zeile::sex},         {"KATEGORIE", &Zeile::kategorie}, {"VEREIN", &Zeile::verein},
    {"STRASSE", &Zeile::strasse}, {"PLZ_ORT", &Zeile::plzOrt},      {"EMAIL", &Zeile::email}};

namespace {

constexpr int AnzahlFelder = 13;

const QString Wahr = QStringLiteral("Wahr");
const QString Falsch = QStringLiteral("Falsch");

// The fields of a line: each runs up to the next ";"; a field without a ";" after it is empty.
QStringList felder(const QString& zeile) {
    QStringList f;
    qsizetype von = 0;
    while (f.size() < AnzahlFelder) {
        const qsizetype bis = zeile.indexOf(QLatin1Char(';'), von);
        if (bis < 0) break;
        f.append(zeile.mid(von, bis - von));
        von = bis + 1;
    }
    while (f.size() < AnzahlFelder)
        f.append(QString());
    return f;
}

// A non-empty beginning of "Wahr" or "Falsch" in any letter case; empty is no value.
bool logisch(const QString& text, std::optional<bool>& wert) {
    if (text.isEmpty()) {
        wert.reset();
        return true;
    }
    if (Falsch.startsWith(text, Qt::CaseInsensitive)) {
        wert = false;
        return true;
    }
    if (Wahr.startsWith(text, Qt::CaseInsensitive)) {
        wert = true;
        return true;
    }
    return false;
}

QString logischText(const std::optional<bool>& w) {
    if (!w) return QString();
    return *w ? Wahr : Falsch;
}

QString zahlText(const std::optional<qint64>& z) {
    return z ? QString::number(*z) : QString();
}

} // namespace

Inhalt lesen(const QByteArray& bytes) {
    Inhalt inhalt;
    const QStringList zeilen = text::splitLines(text::decode(bytes));
    for (qsizetype i = 0; i < zeilen.size(); ++i) {
        const int nr = int(i + 1);
        const QString& zeile = zeilen[i];
        if (zeile.trimmed().isEmpty()) {
            ++inhalt.leereZeilen;
            continue;
        }
        // The line is made Windows-1252 before it is split: a character whose form in the code
        // page is a ";" (the Greek question mark, a full-width semicolon) then separates fields
        // as it will in the file written from these rows, instead of hiding a ";" in a value.
        const QStringList f = felder(text::fuerCp1252(zeile));

        Zeile z;
        z.zeilennummer = nr;
        const std::optional<qint32> nummer = text::ganzeZahl(f[0]);
        if (!nummer) {
            inhalt.fehler.push_back({nr, QStringLiteral("'%1' ist keine gültige Startnummer.").arg(f[0])});
            continue;
        }
        z.startnummer = *nummer;
        for (int k = 0; k < 9; ++k)
            z.*Textfelder[k].wert = f[k + 1];
        if (!logisch(f[10], z.rangliste)) {
            inhalt.fehler.push_back(
                {nr,
                 QStringLiteral("'%1' ist kein gültiger Wert für RANGLISTE (Wahr oder Falsch).").arg(f[10])});
            continue;
        }
        if (!logisch(f[11], z.bezahlt)) {
            inhalt.fehler.push_back(
                {nr,
                 QStringLiteral("'%1' ist kein gültiger Wert für BEZAHLT (Wahr oder Falsch).").arg(f[11])});
            continue;
        }
        if (!f[12].isEmpty()) {
            // The table holds the fee in six places.
            const std::optional<qint32> geld = text::ganzeZahl(f[12]);
            if (!geld || *geld < -99999 || *geld > 999999) {
                inhalt.fehler.push_back({nr, QStringLiteral("'%1' ist kein gültiges Startgeld.").arg(f[12])});
                continue;
            }
            z.startgeld = *geld;
        }
        inhalt.zeilen.push_back(std::move(z));
    }
    return inhalt;
}

QStringList unzulaessigeFelder(const Zeile& z) {
    QStringList namen;
    for (const Textfeld& t : Textfelder) {
        const QString& w = z.*t.wert;
        if (w.contains(QLatin1Char(';')) || w.contains(QLatin1Char('\r')) || w.contains(QLatin1Char('\n')))
            namen.append(QLatin1String(t.feld));
    }
    return namen;
}

QByteArray schreiben(const std::vector<Zeile>& zeilen) {
    QStringList text;
    text.reserve(qsizetype(zeilen.size()));
    for (const Zeile& z : zeilen) {
        QString l = zahlText(z.startnummer) + QLatin1Char(';');
        for (const Textfeld& t : Textfelder)
            l += z.*t.wert + QLatin1Char(';');
        l += logischText(z.rangliste) + QLatin1Char(';') + logischText(z.bezahlt) + QLatin1Char(';') +
             zahlText(z.startgeld) + QLatin1Char(';');
        text.append(l);
    }
    return text::encodeLines(text);
}

} // namespace nachmeldung
