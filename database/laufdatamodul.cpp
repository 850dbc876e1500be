#include "database/laufdatamodul.h"

#include "database/datenbankkopie.h"
#include "database/zeittext.h"
#include "platform/ini/inifile.h"
#include "platform/text/buchstaben.h"
#include "platform/text/dateigruppe.h"
#include "platform/text/fehler.h"

#include "platform/text/systemfehler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>

TDM* DM = nullptr;

namespace {

const QString SektionWettkampf = QStringLiteral("Wettkampf");

// dBase's LOWER as the record rules use it, the counterpart of text::grossAZ: only the letters A to Z
// change, so umlauts stay exactly as typed.
QString nurAzKlein(const QString& s) {
    QString r = s;
    for (QChar& c : r)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() - 'A' + 'a');
    return r;
}

} // namespace

TDM::TDM(QObject* parent) : QObject(parent) {
    TableKategorie = new tbl::Table(this);
    TableKategorie->setObjectName(QStringLiteral("TableKategorie"));
    DSKategorie = new tbl::DataSource(TableKategorie, this);
    TableTeilnehmer = new tbl::Table(this);
    TableTeilnehmer->setObjectName(QStringLiteral("TableTeilnehmer"));
    DSTeilnehmer = new tbl::DataSource(TableTeilnehmer, this);
    Table1 = new tbl::Table(this);
    Table2 = new tbl::Table(this);

    auto k = [this](const char* name) { return tbl::Field(TableKategorie, QString::fromLatin1(name)); };
    TableKategorieCODE = k("CODE");
    TableKategorieSEX = k("SEX");
    TableKategorieKATEGORIE = k("KATEGORIE");
    TableKategorieDRUCKEN = k("DRUCKEN");
    TableKategorieLAUFZEIT = k("LAUFZEIT");
    TableKategorieSTARTZEIT = k("STARTZEIT");
    TableKategorieSTARTGELD = k("STARTGELD");

    auto t = [this](const char* name) { return tbl::Field(TableTeilnehmer, QString::fromLatin1(name)); };
    TableTeilnehmerNAME = t("NAME");
    TableTeilnehmerVORNAME = t("VORNAME");
    TableTeilnehmerJAHRGANG = t("JAHRGANG");
    TableTeilnehmerSEX = t("SEX");
    TableTeilnehmerKATEGORIE = t("KATEGORIE");
    TableTeilnehmerSTARTNUM = t("STARTNUM");
    TableTeilnehmerVEREIN = t("VEREIN");
    TableTeilnehmerSTRASSE = t("STRASSE");
    TableTeilnehmerPLZ_ORT = t("PLZ_ORT");
    TableTeilnehmerEMAIL = t("EMAIL");
    TableTeilnehmerRANGLISTE = t("RANGLISTE");
    TableTeilnehmerLISTNAME = t("LISTNAME");
    TableTeilnehmerBEZAHLT = t("BEZAHLT");
    TableTeilnehmerSTARTGELD = t("STARTGELD");
    TableTeilnehmerSTARTZEIT = t("STARTZEIT");
    TableTeilnehmerZIELZEIT = t("ZIELZEIT");
    TableTeilnehmerLAUFZEIT = t("LAUFZEIT");
    TableTeilnehmerLAUFWERT = t("LAUFWERT");
    TableTeilnehmerMEMO1 = t("MEMO1");

    // Only the two live tables carry the record rules; Table1 and Table2 of the repair must receive
    // exactly the copied values.
    TableKategorie->onNewRecord = [this](tbl::Table& tb) { TableKategorieNewRecord(tb); };
    TableKategorie->beforePost = [this](tbl::Table& tb) { TableKategorieBeforePost(tb); };
    TableKategorie->afterPost = [this](tbl::Table& tb) { TableKategorieAfterPost(tb); };
    TableTeilnehmer->onNewRecord = [this](tbl::Table& tb) { TableTeilnehmerNewRecord(tb); };
    TableTeilnehmer->beforePost = [this](tbl::Table& tb) { TableTeilnehmerBeforePost(tb); };
    TableTeilnehmer->afterPost = [this](tbl::Table& tb) { TableTeilnehmerAfterPost(tb); };

    if (!DM) DM = this;
}

TDM::~TDM() {
    if (DM == this) DM = nullptr;
}

void TDM::setDateizugriff(const tbl::FileAccess& io) {
    m_dateizugriff = io;
    TableKategorie->setFileAccess(io);
    TableTeilnehmer->setFileAccess(io);
}

namespace {

// The table's memo or index file that exists but may not be written (a file marked read-only in a
// folder that may be written), as the message names it; none when both may be written or are
// missing. A medium that may not be written at all (EROFS) is found at the table file itself.
std::optional<Tabellenbefund> nebendateiSchreibgeschuetzt(const QString& dbfPfad, const tbl::FileAccess& io) {
    const QFileInfo fi(dbfPfad);
    const std::pair<const char*, QString> nebendateien[] = {{"DBT", QStringLiteral("Die Memodatei")},
                                                            {"MDX", QStringLiteral("Die Indexdatei")}};
    for (const auto& [endung, art] : nebendateien) {
        const QString pfad = tbl::resolvePath(fi.absolutePath(), fi.completeBaseName() + QLatin1Char('.') +
                                                                     QLatin1String(endung));
        if (!QFileInfo(pfad).isFile()) continue; // a missing memo file is damage, for the repair
        const int fd = io.open(QFile::encodeName(pfad).constData(), O_RDWR | O_CLOEXEC, 0);
        if (fd >= 0) {
            io.close(fd);
            continue;
        }
        const int err = errno;
        if (err != EACCES && err != EPERM) continue;
        Tabellenbefund b;
        b.art = Tabellenbefund::Art::Schreibgeschuetzt;
        b.datei = QDir::toNativeSeparators(pfad);
        b.grund = QStringLiteral("%1 %2 kann nicht zum Schreiben geöffnet werden:\r%3")
                      .arg(art, b.datei, text::systemFehler(err));
        return b;
    }
    return std::nullopt;
}

} // namespace

std::optional<Tabellenbefund> TDM::TabelleOeffnen(tbl::Table* t, bool mitReparatur) {
    // A group of the table's files that the start could not settle (its line says why) may mix two
    // copies: the table stays closed, and no repair is offered, since the repair could not
    // replace that group either.
    const QFileInfo fi(t->fileName());
    for (const char* endung : {"DBF", "DBT", "MDX"}) {
        const QString datei = tbl::resolvePath(fi.absolutePath(), fi.completeBaseName() + QLatin1Char('.') +
                                                                      QLatin1String(endung));
        if (!text::ersetzungOffen(datei)) continue;
        TabellenFehler = true;
        Tabellenbefund b;
        b.art = Tabellenbefund::Art::Ersetzung;
        b.datei = QDir::toNativeSeparators(datei);
        b.grund = QStringLiteral("Die Dateien der Tabelle %1 werden gerade ersetzt, oder ihre unterbrochene "
                                 "Ersetzung ist noch nicht abgeschlossen:\r%2\rDie Tabelle bleibt "
                                 "geschlossen, damit sich nicht zwei Fassungen mischen. Starten Sie "
                                 "QuorvelPro neu, wenn die Ersetzung beendet ist.")
                      .arg(fi.completeBaseName(), b.datei);
        return b;
    }
    try {
        // The engine opens the index file for writing only at the first change: a read-only one
        // would let the start pass and the first save fail, so the start refuses it as it refuses
        // a read-only memo file.
        if (const std::optional<Tabellenbefund> b =
                nebendateiSchreibgeschuetzt(t->fileName(), m_dateizugriff))
            throw tbl::TableError(b->grund);
        t->open(tbl::OpenMode::Exclusive);
        return std::nullopt;
    } catch (const std::exception& e) {
        TabellenFehler = true;
        return TabelleBefinden(t->fileName(), plat::grund(e), m_dateizugriff, mitReparatur);
    }
}

Tabellenbefund TDM::TabelleBefinden(const QString& dbfPath, const QString& fehler, const tbl::FileAccess& io,
                                    bool mitReparatur) {
    Tabellenbefund b;
    b.grund = fehler;
    const QFileInfo fi(dbfPath);
    const QString pfad = tbl::resolvePath(fi.absolutePath(), fi.fileName());
    if (!QFileInfo(pfad).isFile()) {
        b.art = Tabellenbefund::Art::Fehlt;
        return b;
    }
    // The same open as the engine's, to learn the system's reason: a medium or a file that may
    // not be written is no damage, and no repair could help it.
    const int fd = io.open(QFile::encodeName(pfad).constData(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0) {
        const int err = errno;
        if (err == EROFS || err == EACCES || err == EPERM) {
            b.art = Tabellenbefund::Art::Schreibgeschuetzt;
            b.grund = text::systemFehler(err);
        }
        return b;
    }
    int lr;
    do {
        lr = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (lr != 0 && errno == EINTR);
    const bool gesperrt = lr != 0 && errno == EWOULDBLOCK;
    io.close(fd); // releases the probe's lock
    if (gesperrt) {
        b.art = Tabellenbefund::Art::Gesperrt;
        return b;
    }
    // A memo file that may not be written fails the open as a damaged one would, but the records
    // are sound: a repair would copy an intact table, and could not replace that file either.
    if (std::optional<Tabellenbefund> nebendatei = nebendateiSchreibgeschuetzt(pfad, io)) return *nebendatei;
    if (mitReparatur) {
        // What the repair will read: the table read-only, cut to its whole records, memos that
        // cannot be read counted as lost.
        tbl::Table probe;
        probe.setFileAccess(io);
        probe.setFileName(pfad);
        probe.setSalvage(true);
        try {
            probe.open(tbl::OpenMode::ReadOnly);
            b.reparierbar = true;
            probe.close();
        } catch (const std::exception&) {
            // Not even that much can be read: the table stays refused.
        }
    }
    return b;
}

plat::Meldungen TDM::DataModuleCreate() {
    Verzeichnis = QDir::currentPath();
    // Before the tables open: a group of their files that a kill left half replaced is completed or
    // put back. A replacement at work holds its marker locked and is left alone.
    plat::Meldungen meldungen = text::gruppenAbschliessen(Verzeichnis, m_dateizugriff);
    IniDatei = tbl::resolvePath(Verzeichnis, records::IniDateiName);
    TableTeilnehmer->setFileName(QDir(Verzeichnis).filePath(records::TeilnehmerDatei));
    TableKategorie->setFileName(QDir(Verzeichnis).filePath(records::KategorienDatei));
    TabellenFehler = false;
    ReparaturAngebot.clear();

    const std::optional<Tabellenbefund> kategorie = TabelleOeffnen(TableKategorie, false);
    const std::optional<Tabellenbefund> teilnehmer = TabelleOeffnen(TableTeilnehmer, true);

    if (TableTeilnehmer->isOpen()) {
        // The lock is ours: no other start and no repair can be at work on these tables.
        ReparaturResteEntfernen(Verzeichnis);
        datenbankkopie::tabellenresteEntfernen(TableTeilnehmer->fileName());
        text::temporaereDateienEntfernen(IniDatei);
        IndexSicherstellen(meldungen);
    }
    if (TableKategorie->isOpen()) datenbankkopie::tabellenresteEntfernen(TableKategorie->fileName());

    // A damaged participant table whose records can still be read is offered for repair instead
    // of ending the program: the repair is the way back to the records.
    if (teilnehmer && teilnehmer->reparierbar && !kategorie) {
        ReparaturAngebot =
            QStringLiteral("Die Tabelle Teilnehmer kann nicht geöffnet werden:\r%1\r\r"
                           "Die Datensätze, die sich noch lesen lassen, können in eine reparierte Tabelle "
                           "übernommen werden. Zuerst werden die Dateien der Tabelle als "
                           "TeilnehmerCorrupt%2 gesichert.\r\rSoll die Teilnehmertabelle jetzt repariert "
                           "werden?")
                .arg(teilnehmer->grund, QString::number(naechsteSicherung(Verzeichnis)));
        return meldungen;
    }

    if (kategorie)
        meldungen.push_back(
            {plat::Meldung::Art::Fehler, QStringLiteral("Die Tabelle Kategorie kann nicht geöffnet werden")});
    if (teilnehmer)
        meldungen.push_back({plat::Meldung::Art::Fehler,
                             QStringLiteral("Die Tabelle Teilnehmer kann nicht geöffnet werden")});
    if (!TabellenFehler) return meldungen;

    // A medium that may not be written is named as it is: neither a second start nor missing
    // tables are the reason then. So is a memo or index file that may not be written.
    for (const std::optional<Tabellenbefund>& b : {kategorie, teilnehmer}) {
        if (b && b->art == Tabellenbefund::Art::Schreibgeschuetzt) {
            meldungen.push_back(
                {plat::Meldung::Art::Information,
                 !b->datei.isEmpty()
                     ? b->grund
                     : QStringLiteral("Die Tabellen im Verzeichnis %1 können nicht zum Schreiben "
                                      "geöffnet werden:\r%2")
                           .arg(QDir::toNativeSeparators(Verzeichnis), b->grund)});
            return meldungen;
        }
    }
    meldungen.push_back(TabellenFehlerHinweis());
    // The usual note leaves the cause open; a group being replaced is said as such.
    for (const std::optional<Tabellenbefund>& b : {kategorie, teilnehmer})
        if (b && b->art == Tabellenbefund::Art::Ersetzung)
            meldungen.push_back({plat::Meldung::Art::Information, b->grund});
    // So is a table that another program holds.
    if (const QString gesperrt = GesperrtHinweis(kategorie, teilnehmer); !gesperrt.isEmpty())
        meldungen.push_back({plat::Meldung::Art::Information, gesperrt});
    return meldungen;
}

QString TDM::GesperrtHinweis(const std::optional<Tabellenbefund>& kategorie,
                             const std::optional<Tabellenbefund>& teilnehmer) {
    const auto gesperrt = [](const std::optional<Tabellenbefund>& b) {
        return b && b->art == Tabellenbefund::Art::Gesperrt;
    };
    if (gesperrt(kategorie) && gesperrt(teilnehmer))
        return QStringLiteral("Die Tabellen Kategorie und Teilnehmer werden von einem anderen Programm "
                              "benutzt (zum Beispiel von QuorvelPro, das schon läuft).\r"
                              "Beenden Sie jenes Programm und starten Sie QuorvelPro dann neu.");
    if (!gesperrt(kategorie) && !gesperrt(teilnehmer)) return {};
    return QStringLiteral("Die Tabelle %1 wird von einem anderen Programm benutzt (zum Beispiel von "
                          "QuorvelPro, das schon läuft).\r"
                          "Beenden Sie jenes Programm und starten Sie QuorvelPro dann neu.")
        .arg(gesperrt(kategorie) ? QStringLiteral("Kategorie") : QStringLiteral("Teilnehmer"));
}

plat::Meldung TDM::TabellenFehlerHinweis() const {
    if (TableKategorie->isOpen() || TableTeilnehmer->isOpen())
        return {plat::Meldung::Art::Information,
                QStringLiteral("Die Tabelle ist entweder nicht vorhanden, oder defekt.")};
    return {plat::Meldung::Art::Information,
            QStringLiteral("Sie versuchen das Programm gleichzeitig 2x zu starten, was nicht "
                           "erlaubt ist,\roder die Tabellen sind im aktuellen Verzeichnis "
                           "nicht vorhanden.")};
}

plat::Meldungen TDM::StartReparatur(bool reparieren) {
    ReparaturAngebot.clear();
    if (!reparieren)
        return {
            {plat::Meldung::Art::Fehler, QStringLiteral("Die Tabelle Teilnehmer kann nicht geöffnet werden")},
            TabellenFehlerHinweis()};
    plat::Meldungen meldungen;
    try {
        meldungen = TeilnehmerReparieren();
        // The repair leaves the table shared; the run goes on as after every start, exclusively.
        TableTeilnehmer->close();
        TableTeilnehmer->open(tbl::OpenMode::Exclusive);
    } catch (const std::exception& e) {
        meldungen.push_back({plat::Meldung::Art::Fehler, plat::grund(e)});
        return meldungen;
    }
    TabellenFehler = false;
    meldungen.insert(meldungen.begin(),
                     {plat::Meldung::Art::Information,
                      QStringLiteral("Die Teilnehmertabelle wurde repariert.\r"
                                     "Die ursprünglichen Dateien liegen in TeilnehmerCorrupt%1.")
                          .arg(ReparaturNummer)});
    return meldungen;
}

plat::Meldungen TDM::TabellenSchliessen() {
    plat::Meldungen meldungen;
    for (tbl::Table* t : {TableTeilnehmer, TableKategorie}) {
        const QString name = QFileInfo(t->fileName()).completeBaseName();
        try {
            t->close();
        } catch (const tbl::IndexNotSavedError& e) {
            meldungen.push_back({plat::Meldung::Art::Warnung,
                                 QStringLiteral("Der Index der Tabelle %1 konnte beim Beenden nicht "
                                                "gespeichert werden:\r%2\r"
                                                "Die Datensätze sind vollständig gespeichert; der Index wird "
                                                "beim nächsten Start aus ihnen neu aufgebaut.")
                                     .arg(name, plat::grund(e))});
        } catch (const std::exception& e) {
            meldungen.push_back({plat::Meldung::Art::Fehler,
                                 QStringLiteral("Die Tabelle %1 konnte beim Beenden nicht vollständig "
                                                "gespeichert werden:\r%2")
                                     .arg(name, plat::grund(e))});
        }
    }
    return meldungen;
}

void TDM::IndexSicherstellen(plat::Meldungen& meldungen) {
    tbl::Table& t = *TableTeilnehmer;
    const QString mdxName =
        QFileInfo(tbl::resolvePath(Verzeichnis, QStringLiteral("Teilnehmer.MDX"))).fileName();
    bool vollstaendig = false;
    try {
        vollstaendig = TagsVollstaendig(t);
    } catch (const std::exception&) {
        // An index that cannot even be listed is rebuilt like a missing one.
        plat::verschluckt("Der Index der Teilnehmertabelle wird neu aufgebaut");
    }
    if (vollstaendig) {
        // An index on disk that the engine had to rebuild in memory (the last close could not
        // write it) is written now rather than at the end of the run: other programs reading the
        // tables meanwhile see the right order, and a disk that is still full is told once, here.
        try {
            if (t.indexTrusted() || !t.indexWasRebuilt()) return;
            t.close();
        } catch (const tbl::IndexNotSavedError& e) {
            meldungen.push_back(
                {plat::Meldung::Art::Warnung,
                 QStringLiteral("Der Index der Teilnehmertabelle (%1) war nicht aktuell und wurde aus den "
                                "Datensätzen neu aufgebaut, kann aber nicht gespeichert werden:\r%2\r"
                                "Die Datensätze sind vollständig; das Programm arbeitet mit dem neu "
                                "aufgebauten Index.")
                     .arg(mdxName, plat::grund(e))});
        } catch (const std::exception&) {
            // Found again when a command needs the order; the start goes on.
            plat::verschluckt("Der neu aufgebaute Index konnte nicht gleich geschrieben werden");
        }
        if (!t.isOpen()) {
            try {
                t.open(tbl::OpenMode::Exclusive);
            } catch (const std::exception& e) {
                TabellenFehler = true;
                meldungen.push_back({plat::Meldung::Art::Fehler, plat::grund(e)});
            }
        }
        return;
    }
    try {
        TagsNeuAufbauen(t);
        meldungen.push_back(
            {plat::Meldung::Art::Information,
             QStringLiteral("Der Index der Teilnehmertabelle (%1) fehlte oder war beschädigt.\r"
                            "Er wurde aus den Datensätzen neu aufgebaut.")
                 .arg(mdxName)});
    } catch (const std::exception& e) {
        meldungen.push_back({plat::Meldung::Art::Warnung,
                             QStringLiteral("Der Index der Teilnehmertabelle fehlt oder ist beschädigt und "
                                            "konnte nicht neu aufgebaut werden:\r%1\r"
                                            "Bitte verwenden Sie \"Datenbank Index reparieren\".")
                                 .arg(plat::grund(e))});
    }
}

// ---- record rules --------------------------------------------------------------------------------

void TDM::TableKategorieNewRecord(tbl::Table&) {
    TableKategorieDRUCKEN.setAsBoolean(true);
    TableKategorieLAUFZEIT.setAsBoolean(true);
    TableKategorieSEX.setAsString(QStringLiteral("u"));
}

void TDM::TableTeilnehmerNewRecord(tbl::Table&) {
    TableTeilnehmerSTARTNUM.setAsInteger(0);
    TableTeilnehmerRANGLISTE.setAsBoolean(false);
    TableTeilnehmerSTARTGELD.setAsInteger(0);
    TableTeilnehmerBEZAHLT.setAsBoolean(false);
    TableTeilnehmerLAUFWERT.setAsFloat(records::LaufwertFehlt);
    TableTeilnehmerLAUFZEIT.setAsString(QString());
}

void TDM::TableKategorieBeforePost(tbl::Table&) {
    TableKategorieCODE.setAsString(text::grossAZ(TableKategorieCODE.asString()));
    const QString sex = nurAzKlein(TableKategorieSEX.asString());
    TableKategorieSEX.setAsString(
        sex == QLatin1String("w") || sex == QLatin1String("m") ? sex : QStringLiteral("u"));
    if (TableKategorieSTARTGELD.isNull()) TableKategorieSTARTGELD.setAsInteger(0);
    if (!TableKategorieDRUCKEN.asBoolean()) TableKategorieDRUCKEN.setAsBoolean(false);
    if (!TableKategorieLAUFZEIT.asBoolean()) TableKategorieLAUFZEIT.setAsBoolean(false);
}

void TDM::TableTeilnehmerBeforePost(tbl::Table&) {
    TableTeilnehmerLISTNAME.setAsString(TableTeilnehmerNAME.asString() + QLatin1Char(' ') +
                                        TableTeilnehmerVORNAME.asString());
    if (TableTeilnehmerSTARTNUM.isNull()) TableTeilnehmerSTARTNUM.setAsInteger(0);
    if (TableTeilnehmerSTARTGELD.isNull()) TableTeilnehmerSTARTGELD.setAsInteger(0);
    // Lists and rankings filter KATEGORIE = 'A1' case-sensitively while the category lookup ignores
    // case: a participant typed as "a1" would get a run time but appear in no list.
    TableTeilnehmerKATEGORIE.setAsString(text::grossAZ(TableTeilnehmerKATEGORIE.asString()));
}

void TDM::TableKategorieAfterPost(tbl::Table& t) {
    t.flush();
}

void TDM::TableTeilnehmerAfterPost(tbl::Table& t) {
    t.flush();
}

// ---- title, date, organizer ----------------------------------------------------------------------

void TDM::WettkampfLesen() {
    const ini::IniFile ini(IniDatei);
    Titel = ini.readString(SektionWettkampf, QStringLiteral("Titel"), QStringLiteral("Wettkampftitel"));
    Datum = ini.readString(SektionWettkampf, QStringLiteral("Datum"), QStringLiteral("Wettkampfdatum"));
    Veranstalter = ini.readString(SektionWettkampf, QStringLiteral("Veranstalter"), QString());
}

void TDM::WettkampfSchreiben() {
    // Title and date belong together: one rewrite of the file holds both or neither.
    ini::IniFile ini(IniDatei);
    ini::IniFile::Batch stapel(ini);
    ini.writeString(SektionWettkampf, QStringLiteral("Titel"), Titel);
    ini.writeString(SektionWettkampf, QStringLiteral("Datum"), Datum);
    stapel.commit();
}

double TDM::ZeitAusText(const QString& text) const {
    return zeit::ZeitAusText(text);
}

// ---- category of a participant -------------------------------------------------------------------

tbl::Bookmark TDM::KategorieVon(const QString& kategorie) const {
    if (!TableKategorie->isOpen()) return 0;
    const int code = TableKategorie->fieldIndex(QStringLiteral("CODE"));
    if (code < 0) return 0;
    // One rule for every list and computation: the code trimmed on both sides, letter case ignored.
    const QString gesucht = kategorie.trimmed();
    const quint32 n = TableKategorie->physicalRecordCount();
    for (tbl::Bookmark b = 1; b <= n; ++b) {
        if (TableKategorie->isDeleted(b)) continue;
        const QString wert = TableKategorie->recordValue(b, code).toString().trimmed();
        if (wert.compare(gesucht, Qt::CaseInsensitive) == 0) return b;
    }
    return 0;
}

QVariant TDM::KategorieWert(tbl::Bookmark kategorie, const QString& feld) const {
    if (kategorie == 0 || !TableKategorie->isOpen()) return {};
    const int i = TableKategorie->fieldIndex(feld);
    if (i < 0) return {};
    return TableKategorie->recordValue(kategorie, i);
}

QString TDM::KategorieName(const QString& code) const {
    return KategorieWert(KategorieVon(code), QStringLiteral("KATEGORIE")).toString();
}
