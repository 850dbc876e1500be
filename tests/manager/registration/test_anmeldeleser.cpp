// The registration readers on real-looking clipboard texts and CSV files (Windows-1252 and UTF-8
// with BOM, the STV export), line ends, the year of birth, the sex, and no limit on the count.
#include "manager/registration/anmeldeleser.h"

#include "tests/common/testutil.h"

#include <gtest/gtest.h>

using anmeldung::Meldung;

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

QByteArray datei(const char* name) {
    return testutil::dateiInhalt(testutil::sourceDir() +
                                 QStringLiteral("/tests/manager/registration/daten/") + QLatin1String(name));
}

// Columns 1 to 9 joined by "|", as a test states a registration in one line.
QString zeile(const Meldung& m) {
    QStringList s;
    for (int i = 1; i < anmeldung::Spalten; ++i)
        s << m[size_t(i)];
    return s.join(QLatin1Char('|'));
}

// The registrations as UTF-8 lines, so that a failure prints readable text.
using Zeilen = std::vector<std::string>;
Zeilen zeilen(const std::vector<Meldung>& ms) {
    Zeilen out;
    for (const Meldung& m : ms) {
        EXPECT_TRUE(m[anmeldung::Ort].isEmpty());
        out.push_back(zeile(m).toStdString());
    }
    return out;
}

TEST(Zwischenablage, MailMitVereinszeileUndNummernUeberZehn) {
    const auto ms = anmeldung::ausZwischenablage(QString::fromUtf8(datei("anmeldung_mail.txt")));
    EXPECT_EQ(
        zeilen(ms),
        (Zeilen{"Muster|Hans|1975|m|Dorfstrasse 3|1234 Beispielhausen|hans.muster@example.ch|LC "
                "Beispiel|M4 Männer 40",
                "Beispiel|Erika|12.05.1982|weiblich||||TV Anders|d3 Damen 30",
                "Elf|Elsa|2010|Damen||||LC Beispiel|", "Zwölf|Zeno|2009-04-01|Herren||||LC Beispiel|"}));
}

TEST(Zwischenablage, NurNummernZwanzigBisVierundzwanzig) {
    const auto ms = anmeldung::ausZwischenablage(QString::fromUtf8(datei("anmeldung_20_24.txt")));
    ASSERT_EQ(ms.size(), 5u);
    EXPECT_EQ(zeile(ms[0]), u("Amrein|Urs|1966|Herr|||||M"));
    EXPECT_EQ(zeile(ms[4]), u("Eggli|Paul|1955|male|||||M"));
}

TEST(Zwischenablage, RegelnDerZeilen) {
    struct Fall {
        const char* text;
        Zeilen erwartet;
    };
    const Fall faelle[] = {
        // The later line for the same registration wins.
        {"Name_1: Alt\nName_1: Neu\n", {"Neu||||||||"}},
        // Vorname_1 is no Name_ line; Name_1: is not found in Name_12:.
        {"Vorname_1: Hans\nName_12: Zwoelf\n", {"Zwoelf||||||||"}},
        // Leading zeros and number 0 are no registration numbers; the tag must be followed by ":".
        {"Name_01: A\nName_0: B\nName_3 C\nName_3x: D\n", {}},
        // Blanks are no value; a blank name is no registration, whatever else it has.
        {"Name_1:    \nVorname_1: Hans\nName_2:  Zwei \nVorname_2:   \n", {"Zwei||||||||"}},
        // The tag may stand anywhere; the value is what follows the line's first colon; case matters.
        {"  * Name_1: Muster\nname_2: klein\n", {"Muster||||||||"}},
        {"Hinweis: Name_1: Muster\n", {"Name_1: Muster||||||||"}},
        // "Verein:" gives every registration its club, before or after it, unless a later
        // Verein_ line of that registration overrides it; a later "Verein:" overrides all.
        {"Verein_1: Eigen\nVerein: Alle\nName_1: A\nName_2: B\nVerein_2: Zwei\n",
         {"A|||||||Alle|", "B|||||||Zwei|"}},
        {"Verein: Erst\nName_1: A\nVerein_1: Eigen\nVerein: Dann\n", {"A|||||||Dann|"}},
        // Numbers far beyond any table size, ordered as numbers.
        {"Name_123456789012345678901234567890: Gross\nName_9: Neun\n", {"Neun||||||||", "Gross||||||||"}},
        // CR LF, LF and CR alike.
        {"Name_1: A\r\nVorname_1: a\rName_2: B\nVorname_2: b\r\n", {"A|a|||||||", "B|b|||||||"}},
        {"", {}},
    };
    for (const Fall& f : faelle) {
        EXPECT_EQ(zeilen(anmeldung::ausZwischenablage(u(f.text))), f.erwartet) << f.text;
    }
}

TEST(Zwischenablage, MehrAlsTausendMeldungen) {
    QString text;
    for (int i = 1; i <= 1500; ++i)
        text += QStringLiteral("Name_%1: N%1\r\nVorname_%1: V%1\r\n").arg(i);
    const auto ms = anmeldung::ausZwischenablage(text);
    ASSERT_EQ(ms.size(), 1500u);
    EXPECT_EQ(zeile(ms[1000]), u("N1001|V1001|||||||"));
    EXPECT_EQ(zeile(ms[1499]), u("N1500|V1500|||||||"));
}

TEST(Csv, Windows1252MitCrLf) {
    const auto ms = anmeldung::ausCsvDatei(datei("anmeldungen_cp1252.csv"));
    EXPECT_EQ(zeilen(ms),
              (Zeilen{"Müller|Käthi|75|Damen|Dorfstrasse 3|8400 Winterthur|kaethi.mueller@example.ch|TV "
                      "Töss|D40 Damen 40",
                      "Zürcher|Hans-Peter|58|Herren|Bahnhofstr. 12|8610 Uster|hp.zuercher@example.ch|LSV "
                      "Uster|m50 Männer 50",
                      "Näf|Régis|90|männlich||9000 St. Gallen|||M20 Männer",
                      "\"Keller\"|Susi|12|Frau|Ringweg 7|8400 Winterthur||TV Töss|U14 Mädchen",
                      "Odermatt|Ueli|49|HERR|Alpweg 1|6370 Stans|||M70 Senioren"}));
}

TEST(Csv, Utf8MitBomUndAndererSpaltenfolge) {
    const auto ms = anmeldung::ausCsvDatei(datei("anmeldungen_utf8_bom.csv"));
    EXPECT_EQ(zeilen(ms), (Zeilen{"Dvořák|Antonín|61|male|Údolní 5|602 00 Brno|ad@example.cz|SK Brno|M60 "
                                  "Männer 60",
                                  "Łukasz|Wałęsa|88|m|ul. Długa 1|80-001 Gdańsk|lk@example.pl|KS Gdańsk|M30",
                                  "Öztürk|Zeynep|01|female|Domstraße 2|50667 Köln|zo@example.de|LG Köln|D20 "
                                  "Damen",
                                  "Søreide|Øystein|79|M||9008 Tromsø|so@example.no|IL Tromsø|M40"}));
}

TEST(Csv, StvExport) {
    const auto ms = anmeldung::ausCsvDatei(datei("stv_export.csv"));
    EXPECT_EQ(zeilen(ms),
              (Zeilen{"Brunner|Reto|75|m|Seeweg 4|8800 Thalwil|reto@example.ch|TV Thalwil|M40",
                      "Graf|Martina|83|w|Hauptgasse 9|3000 Bern||STV Bern|D30", "Rüegg|Lea|99|w||Zug|||D20",
                      "Fässler|Beat|60|m|Im Grund 1|6430||TV Schwyz|M60"}));
}

TEST(Csv, KopfUndFelder) {
    struct Fall {
        const char* text;
        Zeilen erwartet;
    };
    const Fall faelle[] = {
        // Without a Name column nothing is read.
        {"Nachname;Vorname\nMuster;Hans\n", {}},
        // Header names are found anywhere in a field ("Verein" in "Vereinsname"), case-sensitive.
        {"Name;vorname;Vereinsname\nA;a;TV\n", {"A|||||||TV|"}},
        // Quotes stay; three blanks are no value; a row shorter than the header leaves the rest empty.
        {"Name;Vorname;Strasse\n\"A\";   ;\nB\n", {"\"A\"||||||||", "B||||||||"}},
        // Without STV the STV names are not looked for.
        {"Name;Geburtsdatum;PLZ;Ort\nA;12.05.1975;8000;Zuerich\n", {"A||||||||"}},
        // STV with PLZ_Ort present: Ort is not read, PLZ_Ort stays as it is.
        {"STV;Name;PLZ_Ort;Ort\n;A;8000 Zuerich;Nirgends\n", {"A|||||8000 Zuerich|||"}},
        // An empty file and a header alone.
        {"", {}},
        {"Name;Vorname\r\n", {}},
        // CR line ends.
        {"Name;Vorname\rA;a\rB;b", {"A|a|||||||", "B|b|||||||"}},
    };
    for (const Fall& f : faelle) {
        EXPECT_EQ(zeilen(anmeldung::ausCsv(u(f.text))), f.erwartet) << f.text;
    }
}

TEST(Csv, MehrAlsTausendZeilen) {
    QByteArray bytes = "Name;Vorname;Jahrgang\r\n";
    for (int i = 1; i <= 2500; ++i)
        bytes +=
            QStringLiteral("Läufer%1;V;19%2\r\n").arg(i).arg(i % 100, 2, 10, QLatin1Char('0')).toLatin1();
    const auto ms = anmeldung::ausCsvDatei(bytes);
    ASSERT_EQ(ms.size(), 2500u);
    EXPECT_EQ(zeile(ms[1000]), u("Läufer1001|V|01||||||"));
    EXPECT_EQ(zeile(ms[2499]), u("Läufer2500|V|00||||||"));
}

TEST(Normalisieren, Jahrgang) {
    const std::pair<const char*, const char*> faelle[] = {
        {"1975", "75"},      {"12.05.1975", "75"}, {"1975-05-12", "75"}, {"05/12/1975", "75"},
        {"12.5.75", "75"},   {"75", "75"},         {"5", "5"},           {"Jg. 75", "75"},
        {"ca. 1949", "49"},  {"19750512", "75"},   {"12051975", "75"},   {"", ""},
        {"unbekannt", "nt"}, {" 2001 ", "01"},
    };
    for (const auto& [ein, aus] : faelle)
        EXPECT_EQ(anmeldung::jahrgangLesen(u(ein)), u(aus)) << ein;
}

TEST(Normalisieren, Geschlecht) {
    const std::pair<const char*, const char*> faelle[] = {
        {"w", "w"}, {"weiblich", "w"}, {"Frau", "w"},        {"Damen", "w"}, {"f", "w"},      {"FEMALE", "w"},
        {"m", "m"}, {"männlich", "m"}, {"Männlich", "m"},    {"Herr", "m"},  {"Herren", "m"}, {"male", "m"},
        {"M", "m"}, {" m ", "m"},      {"divers", "divers"}, {"", ""},       {"x", "x"},
    };
    for (const auto& [ein, aus] : faelle)
        EXPECT_EQ(anmeldung::geschlechtLesen(u(ein)), u(aus)) << ein;
}

TEST(Normalisieren, KategorieCode) {
    EXPECT_EQ(anmeldung::kategorieCode(u("m4 Männer 40")), u("M4"));
    EXPECT_EQ(anmeldung::kategorieCode(u("M40 Männer")), u("M4"));
    EXPECT_EQ(anmeldung::kategorieCode(u("ä1 x")), u("ä1"));
    EXPECT_EQ(anmeldung::kategorieCode(QString()), QString());
}

} // namespace
