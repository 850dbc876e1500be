// The late-registration file and the name-list files as bytes: what the reader takes from a line,
// which lines it refuses and why, what the writer puts out, and the list update's merge and order.
#include "manager/registration/nachmeldedatei.h"
#include "manager/registration/namenslisten.h"
#include "platform/text/cp1252.h"

#include <gtest/gtest.h>

using namespace nachmeldung;

namespace {

Zeile beispiel() {
    Zeile z;
    z.startnummer = 12;
    z.name = "Muster";
    z.vorname = "Hans";
    z.jahrgang = "85";
    z.sex = "m";
    z.kategorie = "A";
    z.verein = "LC Nord";
    z.strasse = "Hauptstrasse 1";
    z.plzOrt = "1234 Ort";
    z.rangliste = false;
    z.bezahlt = true;
    z.startgeld = 20;
    return z;
}

const QByteArray kBeispiel = "12;Muster;Hans;85;m;A;LC Nord;Hauptstrasse 1;1234 Ort;;Falsch;Wahr;20;\r\n";

} // namespace

TEST(Nachmeldedatei, SchreibtUndLiestDieBeispielzeile) {
    EXPECT_EQ(schreiben({beispiel()}), kBeispiel);
    const Inhalt i = lesen(kBeispiel);
    ASSERT_EQ(i.zeilen.size(), 1u);
    EXPECT_TRUE(i.fehler.empty());
    Zeile erwartet = beispiel();
    erwartet.zeilennummer = 1;
    EXPECT_EQ(i.zeilen[0], erwartet);
}

// Fields without value are empty in the file and come back without value; negative numbers and
// 0 are written as they are; umlauts travel as Windows-1252.
TEST(Nachmeldedatei, OhneWertLeerUndZurueck) {
    Zeile a;
    a.startnummer = -1;
    a.name = "Müller";
    Zeile b;
    b.startnummer = 0;
    b.startgeld = 0;
    b.rangliste = true;
    const QByteArray bytes = schreiben({a, b});
    EXPECT_EQ(bytes, QByteArray("-1;M\xfcller;;;;;;;;;;;;\r\n0;;;;;;;;;;Wahr;;0;\r\n"));
    const Inhalt i = lesen(bytes);
    ASSERT_EQ(i.zeilen.size(), 2u);
    a.zeilennummer = 1;
    b.zeilennummer = 2;
    EXPECT_EQ(i.zeilen[0], a);
    EXPECT_EQ(i.zeilen[1], b);
}

// The reading rules of single fields, one line each.
TEST(Nachmeldedatei, Feldregeln) {
    struct Fall {
        const char* zeile;
        std::optional<bool> rangliste;
        std::optional<qint64> startgeld;
        QString plzOrt;
    };
    const Fall faelle[] = {
        {"5;N;V;80;w;D1;;;Ort;;F;w;30", false, std::nullopt, "Ort"},         // no final ";": fee empty
        {"5;N;V;80;w;D1;;;Ort;;falsch;WAHR;30;mehr;Text", false, 30, "Ort"}, // after the 13th ignored
        {"5;N;V;80;w;D1;;;Ort;;Fa;W;;", false, std::nullopt, "Ort"},
        {"5;N;V;80;w;D1", std::nullopt, std::nullopt, ""}, // short line: the rest empty
        {"  +5;N;V;80;w;D1;;;Ort;;wahr;;-3;", true, -3, "Ort"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.zeile);
        const Inhalt i = lesen(QByteArray(f.zeile));
        ASSERT_EQ(i.zeilen.size(), 1u);
        EXPECT_EQ(i.zeilen[0].startnummer, 5);
        EXPECT_EQ(i.zeilen[0].rangliste, f.rangliste);
        EXPECT_EQ(i.zeilen[0].startgeld, f.startgeld);
        EXPECT_EQ(i.zeilen[0].plzOrt, f.plzOrt);
    }
}

// Bad lines are refused with their line number and the value that failed; the lines around them
// are read; empty lines hold nobody and are passed over without a word.
TEST(Nachmeldedatei, FehlzeilenMitNummerUndGrund) {
    const QByteArray datei = "1;A;a;;;;;;;;;;;\r\n"
                             "\r\n"
                             "x1;B;b;;;;;;;;;;;\r\n"
                             ";C;c;;;;;;;;;;;\r\n"
                             "4;D;d;;;;;;;;ja;;;\r\n"
                             "5;E;e;;;;;;;;;Falschx;;\r\n"
                             "6;F;f;;;;;;;;;;zwanzig;\r\n"
                             "7;G;g;;;;;;;;;;9999999;\r\n"
                             "   \r\n"
                             "8;H;h;;;;;;;;;;;\r\n";
    const Inhalt i = lesen(datei);
    ASSERT_EQ(i.zeilen.size(), 2u);
    EXPECT_EQ(i.zeilen[0].name, "A");
    EXPECT_EQ(i.zeilen[1].name, "H");
    EXPECT_EQ(i.zeilen[1].zeilennummer, 10);
    EXPECT_EQ(i.fehler, (std::vector<Fehlzeile>{
                            {3, "'x1' ist keine gültige Startnummer."},
                            {4, "'' ist keine gültige Startnummer."},
                            {5, "'ja' ist kein gültiger Wert für RANGLISTE (Wahr oder Falsch)."},
                            {6, "'Falschx' ist kein gültiger Wert für BEZAHLT (Wahr oder Falsch)."},
                            {7, "'zwanzig' ist kein gültiges Startgeld."},
                            {8, "'9999999' ist kein gültiges Startgeld."},
                        }));
}

// A file saved as UTF-8 by an editor reads the same; a character Windows-1252 lacks loses only
// its accent, so that what is stored is what the reader shows.
TEST(Nachmeldedatei, Utf8UndZeichenAusserhalbDerCodepage) {
    const Inhalt i = lesen(QString("3;Dvořák;Zoë;;;;;;;;;;;\n").toUtf8());
    ASSERT_EQ(i.zeilen.size(), 1u);
    EXPECT_EQ(i.zeilen[0].name, "Dvorák");
    EXPECT_EQ(i.zeilen[0].vorname, "Zoë");
}

// A character that the code page holds only as ";" (found by fuzzing: the Greek question mark, also
// a full-width semicolon) separates fields as in the file written from the rows; no value holds a
// ";" that would shift the fields of its line when written.
TEST(Nachmeldedatei, SemikolonAusAnderemZeichenTrenntFelder) {
    const Inhalt in =
        lesen(QStringLiteral("12;Muster;Hans\u037E85;m\uFF1BA;LC Nord;;;;Falsch;Wahr;20;\r\n").toUtf8());
    ASSERT_EQ(in.zeilen.size(), 1u);
    const Zeile& z = in.zeilen[0];
    EXPECT_TRUE(unzulaessigeFelder(z).isEmpty());
    EXPECT_EQ(z.vorname, "Hans");
    EXPECT_EQ(z.jahrgang, "85");
    EXPECT_EQ(z.sex, "m");
    EXPECT_EQ(z.kategorie, "A");
    EXPECT_EQ(z.verein, "LC Nord");
    EXPECT_EQ(lesen(schreiben(in.zeilen)).zeilen[0], z);
}

TEST(Nachmeldedatei, UnzulaessigeFelderBeimSchreiben) {
    Zeile z = beispiel();
    EXPECT_TRUE(unzulaessigeFelder(z).isEmpty());
    z.verein = "LC Nord; Sektion Ost";
    z.plzOrt = "1234\r\nOrt";
    EXPECT_EQ(unzulaessigeFelder(z), QStringList({"VEREIN", "PLZ_ORT"}));
}

// --- name lists ---------------------------------------------------------------------------------

TEST(Namenslisten, LesenBehaeltReihenfolgeUndDoppelteOhneLeerzeilen) {
    EXPECT_EQ(namenslisten::lesen("4000 Stadt\r\n\r\n  \r\n3000 Bern\r\n4000 Stadt\r\nZ\xfcrich\r\n"),
              QStringList({"4000 Stadt", "3000 Bern", "4000 Stadt", "Zürich"}));
    EXPECT_EQ(namenslisten::lesen(QString("Zürich\nGenève\n").toUtf8()), QStringList({"Zürich", "Genève"}));
    EXPECT_EQ(namenslisten::schreiben({"Zürich", "Bern"}), QByteArray("Z\xfcrich\r\nBern\r\n"));
}

// Doubles of the list stay, a value is added once in each letter case, blanks are not names, and
// the order is the bytes': capitals, then small letters, then accented letters.
TEST(Namenslisten, ErgaenzenUndSortieren) {
    const QStringList liste{"b Club", "LV Bern", "b Club"};
    const std::vector<QString> werte{"4000 Stadt", "",       " ",    "   ",        "4000 stadt",
                                     "LV Bern",    "Ämtler", "zulu", "4000 Stadt", "LV"};
    EXPECT_EQ(namenslisten::ergaenzen(liste, werte), QStringList({"4000 Stadt", "4000 stadt", "LV", "LV Bern",
                                                                  "b Club", "b Club", "zulu", "Ämtler"}));
}

TEST(Namenslisten, OhneObergrenze) {
    std::vector<QString> werte;
    for (int i = 0; i < 2500; ++i)
        werte.push_back(QString("Club %1").arg(i, 4, 10, QLatin1Char('0')));
    const QStringList l = namenslisten::ergaenzen({}, werte);
    ASSERT_EQ(l.size(), 2500);
    EXPECT_EQ(l.front(), "Club 0000");
    EXPECT_EQ(l.back(), "Club 2499");
}
