// The whole race in one test: categories, registrations imported from a CSV file, start numbers
// given out, a time file written by the capture station's own code (mass starts, single starts,
// finishes, a runner who gave up and a finish without a number), the file read and accepted
// through the menu, the run times computed, and the ranking per category and the press ranking
// printed to PDF. Every rank and run time is checked against values worked out here from the
// moments handed to the capture station.
#include "capture/zeitspeicher.h"
#include "manager/registration/anmeldeleser.h"
#include "manager/registration/startnummernzuteilung.h"
#include "manager/shell/laufmain.h"
#include "manager/timing/laufzieleinlauf.h"
#include "platform/text/cp1252.h"
#include "tests/manager/printing/auswertungfixture.h"

#include <QDir>
#include <QFile>
#include <QPushButton>

#include <algorithm>
#include <map>

using namespace auswertungtest;

namespace {

QString L(const char* s) {
    return QString::fromUtf8(s);
}

constexpr double Tag = 45424; // the race day, days since 30 December 1899

qint64 ms(int h, int m, int s, int milli) {
    return ((h * 60LL + m) * 60 + s) * 1000 + milli;
}
erfassung::DatumZeit moment(qint64 msDesTages) {
    return Tag + double(msDesTages) / 86400000.0;
}

// The run-time text worked out by hand: hh:nn:ss and the tenth, cut.
QString laufzeit(qint64 d) {
    return QString::asprintf("%02lld:%02lld:%02lld,%lld", d / 3600000, d / 60000 % 60, d / 1000 % 60,
                             d % 1000 / 100);
}

struct Laeufer {
    QString name;      // LISTNAME
    QString kategorie; // the code it must end up in
    qint64 start = -1; // own single start, -1: the category's mass start
    qint64 ziel = -1;  // finish, -1: none
};

} // namespace

TEST_F(AuswertungTest, GanzesRennenVonDerAnmeldungBisZurRangliste) {
    // 1 Categories, entered through the record rules.
    starten({}, {});
    ASSERT_FALSE(HasFatalFailure());
    const qint64 startHA = ms(10, 0, 0, 0), startDA = ms(10, 5, 0, 0);
    for (const auto& [code, name] : {std::pair{"HA", "Herren"}, std::pair{"DA", "Damen"}}) {
        DM->TableKategorie->append();
        DM->TableKategorieCODE.setAsString(L(code));
        DM->TableKategorieKATEGORIE.setAsString(L(name));
        DM->TableKategorie->post();
    }

    // 2 Registrations from a CSV file in Windows-1252, as a club sends them.
    const QString csv = L("Name;Vorname;Jahrgang;Geschlecht;Strasse;PLZ_Ort;Email;Verein;Kategorie\r\n"
                          "Brunner;Paul;1979;Herr;Bahnhofstr. 1;8000 Zürich;;TV Zürich;HA Herren\r\n"
                          "Arnold;Kurt;12.5.1985;m;;9500 Wil;;LV Wil;ha Herren\r\n"
                          "Caflisch;Reto;1990;m;;7000 Chur;;;HA\r\n"
                          "Dürr;Hans;1970;m;;3000 Bern;;;HA\r\n"
                          "Egli;Beat;1988;m;;6000 Luzern;;LC Luzern;HA\r\n"
                          "Frei;Urs;1982;m;;;;;HA\r\n"
                          "Gerber;Anna;1992;Frau;;4000 Basel;;;DA Damen\r\n"
                          "Huber;Eva;1987;w;;9000 St. Gallen;;;DA\r\n"
                          "Iseli;Lea;1995;w;;2500 Biel;;;DA\r\n");
    const QString csvDatei = pfad(QStringLiteral("anmeldungen.csv"));
    {
        QFile f(csvDatei);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text::toCp1252(csv));
    }
    const std::vector<anmeldung::Meldung> meldungen = anmeldung::ausCsvDatei(testutil::dateiInhalt(csvDatei));
    ASSERT_EQ(meldungen.size(), 9u);
    for (const anmeldung::Meldung& m : meldungen) {
        DM->TableTeilnehmer->append();
        DM->TableTeilnehmerNAME.setAsString(m[anmeldung::Name]);
        DM->TableTeilnehmerVORNAME.setAsString(m[anmeldung::Vorname]);
        DM->TableTeilnehmerJAHRGANG.setAsString(m[anmeldung::Jahrgang]);
        DM->TableTeilnehmerSEX.setAsString(m[anmeldung::Geschlecht]);
        DM->TableTeilnehmerSTRASSE.setAsString(m[anmeldung::Strasse]);
        DM->TableTeilnehmerPLZ_ORT.setAsString(m[anmeldung::PlzOrt]);
        DM->TableTeilnehmerVEREIN.setAsString(m[anmeldung::Verein]);
        DM->TableTeilnehmerKATEGORIE.setAsString(anmeldung::kategorieCode(m[anmeldung::Kategorie]));
        DM->TableTeilnehmer->post();
    }

    // 3 Start numbers, category by category.
    const startnummern::Zuteilung z = startnummern::zuteilen(*DM, startnummern::Folge::Kategorie);
    ASSERT_EQ(z.anzahl, 9);
    std::map<QString, int> nummer;
    {
        tbl::Table& t = *DM->TableTeilnehmer;
        for (tbl::Bookmark b : t.visibleRecords())
            nummer[t.recordValue(b, t.fieldIndex(QStringLiteral("LISTNAME"))).toString()] =
                t.recordValue(b, t.fieldIndex(QStringLiteral("STARTNUM"))).toInt();
    }
    ASSERT_EQ(nummer.size(), 9u);

    // What happens on the course. Dürr starts alone and gives up; Egli starts alone, late; Frei
    // never starts; Iseli finishes one millisecond after Huber.
    const std::vector<Laeufer> feld{
        {L("Brunner Paul"), L("HA"), -1, ms(10, 41, 12, 389)},
        {L("Arnold Kurt"), L("HA"), -1, ms(10, 39, 59, 999)},
        {L("Caflisch Reto"), L("HA"), -1, ms(10, 45, 0, 50)},
        {L("Dürr Hans"), L("HA"), ms(10, 3, 0, 0), -1},
        {L("Egli Beat"), L("HA"), ms(10, 1, 30, 250), ms(10, 42, 0, 0)},
        {L("Frei Urs"), L("HA"), -1, -1},
        {L("Gerber Anna"), L("DA"), -1, ms(10, 55, 30, 500)},
        {L("Huber Eva"), L("DA"), -1, ms(10, 48, 0, 0)},
        {L("Iseli Lea"), L("DA"), -1, ms(10, 48, 0, 1)},
    };

    // 4 The capture station, on its own directory, writes the time file and exports it.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("station")));
    const QString zeitdatei = pfad(QStringLiteral("Lauf.txt"));
    {
        erfassung::Zeitspeicher station(pfad(QStringLiteral("station")));
        ASSERT_TRUE(station.starten(moment(ms(9, 0, 0, 0))).isEmpty());
        station.startsignalUebernehmen(moment(startHA), QStringLiteral("HA"), QString());
        for (const Laeufer& l : feld)
            if (l.start >= 0 && l.start < startDA)
                station.startsignalUebernehmen(moment(l.start), QString(), QString::number(nummer[l.name]));
        station.startsignalUebernehmen(moment(startDA), QStringLiteral("DA"), QString());
        std::vector<const Laeufer*> ziel;
        for (const Laeufer& l : feld)
            if (l.ziel >= 0) ziel.push_back(&l);
        std::sort(ziel.begin(), ziel.end(), [](auto* a, auto* b) { return a->ziel < b->ziel; });
        for (const Laeufer* l : ziel) {
            ASSERT_TRUE(station.einlaufSchreiben(QString::number(nummer[l->name]), moment(l->ziel)));
            if (l->name == L("Egli Beat")) { // a runner crosses the line without a number
                ASSERT_TRUE(station.einlaufSchreiben(QString(), moment(l->ziel + 700)));
            }
        }
        ASSERT_TRUE(station.exportieren(zeitdatei, moment(ms(12, 0, 0, 0))).ok);
    }

    // 5 and 6 QuorvelPro reads the file through its menu, accepts it, and computes the run times.
    ausloesen(FrmLaufMain->LaufzeitenEinlesen, {dateiWaehlen(QStringLiteral("OpenDialog"), zeitdatei),
                                                {QStringLiteral("FrmLaufZieleinlauf"), [](QWidget*) {
                                                     FrmLaufZieleinlauf->btTransferZieleinlauf->click();
                                                 }}});
    ASSERT_EQ(m_meldungen.size(), 1u); // only the finish without a number
    EXPECT_TRUE(m_meldungen[0].text.contains(L("ist keine gültige Startnummer")))
        << m_meldungen[0].text.toStdString();

    // 7 The ranking per category and the press ranking, printed to PDF.
    ausloesen(FrmLaufMain->RanglisteDrucken,
              {waehlen({QStringLiteral("HA"), QStringLiteral("DA")}), drucken()});
    const QString presse = pfad(QStringLiteral("presse.pdf"));
    ausloesen(FrmLaufMain->PresseranglisteDrucken,
              {waehlen({QStringLiteral("HA"), QStringLiteral("DA")}), drucken(presse)});
    const pdfwords::Pdf rangliste = gedruckt();
    const pdfwords::Pdf presseliste = pdfwords::read(presse);
    ASSERT_EQ(rangliste.pages, 2);
    ASSERT_EQ(presseliste.pages, 1);

    // The expected ranking, worked out from the moments above.
    for (const auto& [seite, code] : {std::pair{0, "HA"}, std::pair{1, "DA"}}) {
        SCOPED_TRACE(code);
        const qint64 masse = QString::fromLatin1(code) == QLatin1String("HA") ? startHA : startDA;
        std::vector<std::pair<qint64, const Laeufer*>> finisher;
        std::vector<const Laeufer*> ohne;
        for (const Laeufer& l : feld) {
            if (l.kategorie != QLatin1String(code)) continue;
            if (l.ziel >= 0)
                finisher.push_back({l.ziel - (l.start >= 0 ? l.start : masse), &l});
            else
                ohne.push_back(&l);
        }
        std::sort(finisher.begin(), finisher.end());
        QStringList soll, sollPresse;
        int rang = 0;
        for (const auto& [dauer, l] : finisher) {
            ++rang;
            soll.append(QStringLiteral("%1 %2 %3").arg(rang).arg(nummer[l->name]).arg(l->name));
            soll.last() += QLatin1Char(' ') + laufzeit(dauer);
            if (rang <= 5)
                sollPresse.append(QStringLiteral("%1 %2 %3").arg(rang).arg(l->name).arg(laufzeit(dauer)));
        }
        for (const Laeufer* l : ohne)
            soll.append(QStringLiteral("%1 %2 %3")
                            .arg(nummer[l->name])
                            .arg(l->name)
                            .arg(l->start >= 0 ? L("aufgegeben") : L("keine Zeit")));

        // Rank, number, name and run time of every printed row, in order.
        QStringList ist;
        for (const QString& z : rangliste.lines(seite)) {
            const QStringList w = z.split(QLatin1Char(' '));
            const bool mitRang = w.size() > 3 && w[0].toInt() > 0 && w[1].toInt() > 0;
            const int n = mitRang ? w[1].toInt() : w[0].toInt();
            auto it =
                std::find_if(nummer.begin(), nummer.end(), [n](const auto& e) { return e.second == n; });
            if (it == nummer.end() || !z.contains(it->first)) continue;
            const QString zeit = z.endsWith(L("keine Zeit")) ? L("keine Zeit") : w.last();
            ist.append((mitRang ? w[0] + QLatin1Char(' ') : QString()) + QString::number(n) +
                       QLatin1Char(' ') + it->first + QLatin1Char(' ') + zeit);
        }
        EXPECT_EQ(ist.join(QLatin1Char('\n')).toStdString(), soll.join(QLatin1Char('\n')).toStdString());

        // The press ranking: the finishers with rank and run time, each under its heading.
        const QStringList presseZeilen = presseliste.lines(0);
        const auto kopf =
            presseZeilen.indexOf(QStringLiteral("Kategorie %1: %2")
                                     .arg(L(code), code == std::string("HA") ? L("Herren") : L("Damen")));
        ASSERT_GE(kopf, 0);
        for (int i = 0; i < sollPresse.size(); ++i) {
            const QStringList w = presseZeilen.value(kopf + 1 + i).split(QLatin1Char(' '));
            EXPECT_EQ(
                w.first() + QLatin1Char(' ') +
                    presseZeilen.value(kopf + 1 + i).section(L(", "), 0, 0).section(QLatin1Char(' '), 1) +
                    QLatin1Char(' ') + w.last(),
                sollPresse[i]);
        }
    }
    EXPECT_TRUE(presseliste.pageText(0).contains(L("aufgegeben"))); // Dürr, after the finishers
    EXPECT_FALSE(presseliste.pageText(0).contains(L("Frei")));      // "keine Zeit" never
}
