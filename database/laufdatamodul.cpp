#include "database/laufdatamodul.h"

#include "database/zeittext.h"
#include "platform/ini/inifile.h"
#include "platform/text/buchstaben.h"
#include "platform/text/fehler.h"

#include <QDir>
#include <QFileInfo>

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

void TDM::TabelleOeffnen(tbl::Table* t, const QString& fehlerText, plat::Meldungen& meldungen) {
    try {
        t->open(tbl::OpenMode::Exclusive);
    } catch (const std::exception&) {
        // The engine's reason is not shown: the start-up messages are fixed texts, and the
        // information that follows names the likely causes.
        plat::verschluckt("Beim Start");
        meldungen.push_back({plat::Meldung::Art::Fehler, fehlerText});
        TabellenFehler = true;
    }
}

plat::Meldungen TDM::DataModuleCreate() {
    plat::Meldungen meldungen;
    Verzeichnis = QDir::currentPath();
    IniDatei = tbl::resolvePath(Verzeichnis, records::IniDateiName);
    TableTeilnehmer->setFileName(QDir(Verzeichnis).filePath(records::TeilnehmerDatei));
    TableKategorie->setFileName(QDir(Verzeichnis).filePath(records::KategorienDatei));
    TabellenFehler = false;

    TabelleOeffnen(TableKategorie, QStringLiteral("Die Tabelle Kategorie kann nicht geöffnet werden"),
                   meldungen);
    TabelleOeffnen(TableTeilnehmer, QStringLiteral("Die Tabelle Teilnehmer kann nicht geöffnet werden"),
                   meldungen);

    if (TableTeilnehmer->isOpen()) IndexSicherstellen(meldungen);

    if (TabellenFehler) {
        if (TableKategorie->isOpen() || TableTeilnehmer->isOpen())
            meldungen.push_back({plat::Meldung::Art::Information,
                                 QStringLiteral("Die Tabelle ist entweder nicht vorhanden, oder defekt.")});
        else
            meldungen.push_back(
                {plat::Meldung::Art::Information,
                 QStringLiteral("Sie versuchen das Programm gleichzeitig 2x zu starten, was nicht "
                                "erlaubt ist,\roder die Tabellen sind im aktuellen Verzeichnis "
                                "nicht vorhanden.")});
    }
    return meldungen;
}

void TDM::IndexSicherstellen(plat::Meldungen& meldungen) {
    tbl::Table& t = *TableTeilnehmer;
    try {
        if (TagsVollstaendig(t)) return;
    } catch (const std::exception&) {
        // An index that cannot even be listed is rebuilt like a missing one.
        plat::verschluckt("Der Index der Teilnehmertabelle wird neu aufgebaut");
    }
    try {
        TagsNeuAufbauen(t);
        meldungen.push_back(
            {plat::Meldung::Art::Information,
             QStringLiteral("Der Index der Teilnehmertabelle (%1) fehlte oder war beschädigt.\r"
                            "Er wurde aus den Datensätzen neu aufgebaut.")
                 .arg(
                     QFileInfo(tbl::resolvePath(Verzeichnis, QStringLiteral("Teilnehmer.MDX"))).fileName())});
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
    ini::IniFile ini(IniDatei);
    ini.writeString(SektionWettkampf, QStringLiteral("Titel"), Titel);
    ini.writeString(SektionWettkampf, QStringLiteral("Datum"), Datum);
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
