#include "demo/demodaten.h"

#include "database/records.h"
#include "manager/printing/diplomlayout.h"
#include "manager/printing/startnummernlayout.h"
#include "platform/ini/inifile.h"
#include "platform/table/table.h"

#include <QDir>
#include <QFile>

namespace demo {

namespace {

struct Kategorie {
    const char16_t* code;
    const char16_t* sex;
    const char16_t* name;
    int startgeld;
};

// The fee of a participant is the fee of the category, as the registration copies it.
const Kategorie kKategorien[] = {
    {u"HE", u"m", u"Herren", 30},       {u"DA", u"w", u"Damen", 30},     {u"SM", u"m", u"Schüler", 15},
    {u"SW", u"w", u"Schülerinnen", 15}, {u"VE", u"m", u"Veteranen", 35}, {u"PL", u"u", u"Plauschlauf", 40},
};

struct Teilnehmer {
    const char16_t* name;
    const char16_t* vorname;
    const char16_t* jahrgang;
    const char16_t* sex;
    const char16_t* kategorie;
    int startnum;
    const char16_t* verein;
    const char16_t* strasse;
    const char16_t* plzOrt;
    const char16_t* email;
    bool bezahlt;
    bool rangliste;
    const char16_t* memo;
};

const char16_t kLangesMemo[] =
    u"Läuft zum 25. Mal mit: bitte bei der Zieleinfahrt erwähnen.\r\n"
    u"1999 erster Start im Schülerlauf, 2004 Sieg bei den Junioren, 2010 bis 2015 jedes Jahr auf dem "
    u"Podest der Herren, 2018 Streckenrekord auf der neuen Strecke über den Bärenhügel.\r\n"
    u"Trainiert die Jugendgruppe des LV Grüningen und hat die Strecke dieses Jahr mit markiert.\r\n"
    u"Hat sich gewünscht, dass die Schülerinnen und Schüler seiner Gruppe bei der Siegerehrung "
    u"zusammen aufgerufen werden. Sponsor der Zielverpflegung: Bäckerei Schäfer, Mühlbach.\r\n"
    u"Nach dem Lauf hilft er beim Abbau der Zielanlage und bringt die Startnummern zurück ins Vereinslokal; "
    u"bitte daran denken, ihm die Liste der Nachmeldungen mitzugeben.";

const Teilnehmer kTeilnehmer[] = {
    {u"Müller", u"Hans", u"72", u"m", u"VE", 1, u"LV Grüningen", u"Dorfstrasse 12", u"8627 Grüningen",
     u"hans.mueller@example.ch", true, true, kLangesMemo},
    {u"Schäfer", u"Bärbel", u"85", u"w", u"DA", 2, u"TV Oberdorf", u"Bachweg 3", u"8620 Wetzikon", u"", true,
     false, u"Siegerin 2024"},
    {u"Meier", u"Jürg", u"90", u"m", u"HE", 3, u"SC Bärental", u"Hauptstrasse 45", u"8608 Bubikon",
     u"juerg.meier@example.ch", true, true, nullptr},
    {u"Keller", u"Anna", u"12", u"w", u"SW", 4, u"LV Grüningen", u"Rosenweg 8", u"8627 Grüningen", u"", false,
     false, nullptr},
    {u"Brunner", u"Lukas", u"11", u"m", u"SM", 5, u"LV Grüningen", u"Rosenweg 8", u"8627 Grüningen", u"",
     false, false, nullptr},
    {u"Hofmann", u"Käthi", u"68", u"w", u"PL", 6, u"", u"Im Grüt 2", u"8632 Tann", u"kaethi@example.ch", true,
     false, nullptr},
    {u"Zürcher", u"Peter", u"79", u"m", u"HE", 7, u"Laufgruppe Mühlbach", u"Mühleweg 1", u"8340 Hinwil", u"",
     true, false, u"Startet für die Laufgruppe zum ersten Mal"},
    {u"Bühler", u"Sandra", u"93", u"w", u"DA", 8, u"SC Bärental", u"Seestrasse 101", u"8608 Bubikon",
     u"sandra.buehler@example.ch", true, true, nullptr},
    {u"Graf", u"Martin", u"58", u"m", u"VE", 9, u"TV Oberdorf", u"Kirchgasse 4", u"8620 Wetzikon", u"", true,
     false, nullptr},
    {u"Wüthrich", u"Ursula", u"64", u"w", u"PL", 10, u"", u"Bahnhofstrasse 9", u"8340 Hinwil", u"", false,
     false, nullptr},
    {u"Frei", u"Jonas", u"10", u"m", u"SM", 11, u"TV Oberdorf", u"Lindenhof 6", u"8620 Wetzikon", u"", true,
     false, nullptr},
    {u"Suter", u"Lea", u"13", u"w", u"SW", 12, u"SC Bärental", u"Lindenhof 6", u"8620 Wetzikon", u"", true,
     false, u"Geburtstag am Lauftag"},
    {u"Baumann", u"Reto", u"88", u"m", u"HE", 13, u"LV Grüningen", u"Feldstrasse 22", u"8627 Grüningen",
     u"reto.baumann@example.ch", true, true, nullptr},
    {u"Gerber", u"Nicole", u"91", u"w", u"DA", 14, u"Laufgruppe Mühlbach", u"Mühleweg 14", u"8340 Hinwil",
     u"", true, false, nullptr},
    {u"Weber", u"Fritz", u"55", u"m", u"VE", 15, u"", u"Alte Landstrasse 3", u"8632 Tann", u"", true, false,
     u"Ältester Teilnehmer"},
    {u"Schmid", u"Jürg", u"82", u"m", u"HE", 16, u"SC Bärental", u"Waldweg 7", u"8608 Bubikon", u"", true,
     false, nullptr},
    {u"Moser", u"Bärbel", u"70", u"w", u"PL", 17, u"TV Oberdorf", u"Obere Gasse 11", u"8620 Wetzikon", u"",
     true, false, nullptr},
    {u"Huber", u"Timo", u"12", u"m", u"SM", 18, u"SC Bärental", u"Seestrasse 5", u"8608 Bubikon", u"", false,
     false, nullptr},
    {u"Steiner", u"Mia", u"11", u"w", u"SW", 19, u"LV Grüningen", u"Dorfstrasse 30", u"8627 Grüningen", u"",
     true, false, nullptr},
    {u"Roth", u"Andreas", u"77", u"m", u"HE", 20, u"TV Oberdorf", u"Schulhausstrasse 2", u"8620 Wetzikon",
     u"andreas.roth@example.ch", true, true, nullptr},
    {u"Fischer", u"Jana", u"96", u"w", u"DA", 21, u"", u"Sonnenberg 19", u"8340 Hinwil", u"", false, false,
     nullptr},
    {u"Müller", u"Käthi", u"74", u"w", u"DA", 22, u"LV Grüningen", u"Dorfstrasse 12", u"8627 Grüningen", u"",
     true, false, nullptr},
    {u"Lüthi", u"Walter", u"52", u"m", u"VE", 23, u"Laufgruppe Mühlbach", u"Mühleweg 20", u"8340 Hinwil", u"",
     true, false, nullptr},
    {u"Kälin", u"Sarah", u"99", u"w", u"DA", 24, u"SC Bärental", u"Hofstrasse 8", u"8608 Bubikon", u"", true,
     false, nullptr},
    {u"Ammann", u"Simon", u"86", u"m", u"HE", 25, u"", u"Grabenweg 1", u"8632 Tann", u"simon@example.ch",
     true, false, nullptr},
    {u"Wyss", u"Noah", u"13", u"m", u"SM", 26, u"LV Grüningen", u"Feldstrasse 4", u"8627 Grüningen", u"",
     true, false, nullptr},
    {u"Bösch", u"Elena", u"10", u"w", u"SW", 27, u"TV Oberdorf", u"Kirchgasse 9", u"8620 Wetzikon", u"",
     false, false, nullptr},
    {u"Egli", u"Thomas", u"66", u"m", u"PL", 28, u"", u"Im Grüt 15", u"8632 Tann", u"", true, false, nullptr},
    {u"Schärer", u"Monika", u"61", u"w", u"PL", 29, u"Laufgruppe Mühlbach", u"Mühleweg 3", u"8340 Hinwil",
     u"", true, false, nullptr},
    {u"Studer", u"Beat", u"69", u"m", u"VE", 30, u"SC Bärental", u"Seestrasse 77", u"8608 Bubikon", u"", true,
     false, nullptr},
    {u"Vogel", u"Lara", u"94", u"w", u"DA", 31, u"LV Grüningen", u"Rosenweg 21", u"8627 Grüningen", u"", true,
     false, nullptr},
    {u"Widmer", u"Stefan", u"84", u"m", u"HE", 32, u"TV Oberdorf", u"Bachweg 17", u"8620 Wetzikon", u"", true,
     false, nullptr},
    {u"Zehnder", u"Ruth", u"57", u"w", u"PL", 33, u"", u"Bahnhofstrasse 40", u"8340 Hinwil", u"", true, false,
     nullptr},
    {u"Blättler", u"Luca", u"11", u"m", u"SM", 34, u"SC Bärental", u"Hofstrasse 2", u"8608 Bubikon", u"",
     true, false, nullptr},
    {u"Rüegg", u"Daniel", u"80", u"m", u"HE", 35, u"Laufgruppe Mühlbach", u"Mühleweg 9", u"8340 Hinwil", u"",
     true, false, nullptr},
    {u"Häfliger", u"Nina", u"12", u"w", u"SW", 36, u"LV Grüningen", u"Feldstrasse 4", u"8627 Grüningen", u"",
     true, false, nullptr},
    // Registered late, still without a start number.
    {u"Oberholzer", u"Gérard", u"75", u"m", u"HE", 0, u"", u"Chemin des Prés 4", u"1700 Fribourg", u"", false,
     false, u"Nachmeldung"},
    {u"Dürr", u"Franziska", u"89", u"w", u"DA", 0, u"TV Oberdorf", u"Obere Gasse 2", u"8620 Wetzikon", u"",
     false, false, nullptr},
    {u"Meier", u"Anna", u"13", u"w", u"SW", 0, u"SC Bärental", u"Hauptstrasse 45", u"8608 Bubikon", u"",
     false, false, nullptr},
    // Registered, but does not take part.
    {u"Frühauf", u"Otto", u"60", u"m", u"VE", -1, u"LV Grüningen", u"Dorfstrasse 2", u"8627 Grüningen", u"",
     true, false, u"Verletzt abgemeldet"},
};

QString s(const char16_t* t) {
    return t ? QString::fromUtf16(t) : QString();
}

// The club colour of the demo's sheets, as the INI keeps colours (blue * 65536 + green * 256 + red).
constexpr int Blau = 0xB4 * 65536 + 0x64 * 256 + 0x1B;
constexpr int Grau = 0x70 * 65536 + 0x70 * 256 + 0x70;

struct ZeilenWahl {
    int y;
    int groesse;
    int stil;
    int farbe;
};

void setzen(blatt::Zeile& zeile, const ZeilenWahl& w) {
    zeile.sichtbar = true;
    zeile.posX = QStringLiteral("100");
    zeile.posY = QString::number(w.y);
    zeile.schrift.name = QStringLiteral("Arial");
    zeile.schrift.groesse = w.groesse;
    zeile.schrift.stil = w.stil;
    zeile.schrift.farbe = w.farbe;
}

// A start number to pin on: title and date on top, the category code (in line 8's colour) before a
// big number, the barcode for the finish line, then the runner and the category, the organizer at
// the foot. Every line centred on the middle of the sheet; no picture, as the demo ships none.
StartnummernLayout startnummernLayout() {
    StartnummernLayout l;
    l.zentriert = true;
    l.start = QStringLiteral("1");
    l.stop = QStringLiteral("36");
    l.startnumKat = true;
    setzen(l.zeilen[1], {8, 28, blatt::Fett, Blau});
    setzen(l.zeilen[2], {22, 14, 0, 0});
    setzen(l.zeilen[5], {40, 150, blatt::Fett, 0});
    setzen(l.zeilen[7], {122, 48, 0, 0});
    setzen(l.zeilen[3], {172, 24, blatt::Fett, 0});
    setzen(l.zeilen[4], {189, 18, 0, 0});
    setzen(l.zeilen[0], {270, 12, 0, Grau});
    setzen(l.zeilen[8], {0, 150, blatt::Fett, Blau}); // its colour paints the code before the number
    l.zeilen[StartnummernLayout::BildZeile].sichtbar = false;
    return l;
}

// A diploma centred on the page: the event on top, the runner's name large, then category, rank
// and run time, the organizer at the foot. No picture, as the demo ships none.
diplom::DiplomLayout diplomLayout() {
    diplom::DiplomLayout l;
    l.zentriert = true;
    l.start = QStringLiteral("1");
    l.stop = QStringLiteral("3");
    setzen(l.zeilen[1], {30, 32, blatt::Fett, Blau});
    setzen(l.zeilen[2], {50, 16, 0, 0});
    setzen(l.zeilen[3], {100, 36, blatt::Fett, 0});
    setzen(l.zeilen[4], {125, 18, 0, 0});
    setzen(l.zeilen[5], {140, 26, blatt::Fett, Blau});
    setzen(l.zeilen[6], {158, 18, 0, 0});
    setzen(l.zeilen[0], {245, 14, 0, Grau});
    l.zeilen[diplom::DiplomLayout::BildZeile].sichtbar = false;
    return l;
}

void layoutsSchreiben(ini::IniFile& datei) {
    layoutSpeichern(startnummernLayout(), datei);
    diplom::layoutSpeichern(diplomLayout(), datei);
}

} // namespace

void leerAnlegen(const QString& dir) {
    records::leereTabellenAnlegen(dir);
    // A new competition prints designed sheets from its first run: the demo's layouts, without a
    // title, date or organizer of its own (the main window sets title and date).
    // Written whole, so that a rerun gives the same file.
    const QString ini = QDir(dir).filePath(records::IniDateiName);
    QFile::remove(ini);
    ini::IniFile datei(ini);
    layoutsSchreiben(datei);
}

void datenAnlegen(const QString& dir) {
    records::leereTabellenAnlegen(dir);
    const QDir d(dir);

    tbl::Table kat;
    kat.setFileName(d.filePath(records::KategorienDatei));
    kat.open(tbl::OpenMode::Exclusive);
    for (const Kategorie& k : kKategorien) {
        kat.append();
        kat.field(QStringLiteral("CODE")).setAsString(s(k.code));
        kat.field(QStringLiteral("SEX")).setAsString(s(k.sex));
        kat.field(QStringLiteral("KATEGORIE")).setAsString(s(k.name));
        kat.field(QStringLiteral("DRUCKEN")).setAsBoolean(true);
        kat.field(QStringLiteral("LAUFZEIT")).setAsBoolean(true);
        kat.field(QStringLiteral("STARTZEIT")).setAsString(QString());
        kat.field(QStringLiteral("STARTGELD")).setAsInteger(k.startgeld);
        kat.post();
    }
    kat.close();

    tbl::Table tn;
    tn.setFileName(d.filePath(records::TeilnehmerDatei));
    tn.open(tbl::OpenMode::Exclusive);
    for (const Teilnehmer& t : kTeilnehmer) {
        int startgeld = 0;
        for (const Kategorie& k : kKategorien)
            if (s(k.code) == s(t.kategorie)) startgeld = k.startgeld;
        tn.append();
        auto f = [&tn](const char* name) { return tn.field(QString::fromLatin1(name)); };
        f("NAME").setAsString(s(t.name));
        f("VORNAME").setAsString(s(t.vorname));
        f("JAHRGANG").setAsString(s(t.jahrgang));
        f("SEX").setAsString(s(t.sex));
        f("KATEGORIE").setAsString(s(t.kategorie));
        f("STARTNUM").setAsInteger(t.startnum);
        f("VEREIN").setAsString(s(t.verein));
        f("STRASSE").setAsString(s(t.strasse));
        f("PLZ_ORT").setAsString(s(t.plzOrt));
        f("EMAIL").setAsString(s(t.email));
        f("RANGLISTE").setAsBoolean(t.rangliste);
        f("LISTNAME").setAsString(s(t.name) + QLatin1Char(' ') + s(t.vorname));
        f("BEZAHLT").setAsBoolean(t.bezahlt);
        f("STARTGELD").setAsInteger(startgeld);
        f("STARTZEIT").setAsString(QString());
        f("ZIELZEIT").setAsString(QString());
        f("LAUFZEIT").setAsString(QString());
        f("LAUFWERT").setAsFloat(records::LaufwertFehlt);
        if (t.memo) f("MEMO1").setAsString(s(t.memo));
        tn.post();
    }
    tn.close();

    // Written whole, so that a rerun gives the same file.
    const QString ini = d.filePath(records::IniDateiName);
    QFile::remove(ini);
    ini::IniFile datei(ini);
    datei.writeString(QStringLiteral("Wettkampf"), QStringLiteral("Titel"),
                      QStringLiteral("Dorflauf Grüningen 2025"));
    datei.writeString(QStringLiteral("Wettkampf"), QStringLiteral("Datum"),
                      QStringLiteral("Samstag, 13. September 2025"));
    datei.writeString(QStringLiteral("Wettkampf"), QStringLiteral("Veranstalter"),
                      QStringLiteral("LV Grüningen, Laufgruppe Mühlbach"));
    layoutsSchreiben(datei);
}

} // namespace demo
