#include "database/datenbankkopie.h"

#include "platform/table/table.h"

#include <QDir>
#include <QFileInfo>

#include <utility>
#include <vector>

namespace datenbankkopie {

namespace {

using plat::Meldung;
using Art = plat::Meldung::Art;

// What the two commands say differently: the verb of their messages and which directory they
// refuse in which words.
struct Worte {
    QString verb;              // "kopiert" / "ersetzt"
    QString selbesVerzeichnis; // the refusal of the data directory
    QString unterbrochen;      // the participant group, as a later settling names it
};

const Worte& hinaus() {
    static const Worte w{QStringLiteral("kopiert"),
                         QStringLiteral("Das Quellen- und Zielverzeichnis ist das selbe Verzeichnis.\r"
                                        "Bitte wählen Sie ein anderes Verzeichnis für die neuen Dateien."),
                         QStringLiteral("Eine unterbrochene Kopie der Teilnehmertabelle")};
    return w;
}

const Worte& herein() {
    static const Worte w{QStringLiteral("ersetzt"),
                         QStringLiteral("Das Quellen- und Zielverzeichnis ist das selbe Verzeichnis.\r"
                                        "Bitte wählen Sie ein anderes Verzeichnis mit den neuen Dateien."),
                         QStringLiteral("Eine unterbrochene Aktualisierung der Teilnehmertabelle")};
    return w;
}

// The participant group: copied all or none, and settled together after a killed copy.
const QStringList& teilnehmerDateien() {
    static const QStringList namen{QStringLiteral("Teilnehmer.dbf"), QStringLiteral("Teilnehmer.dbt"),
                                   QStringLiteral("Teilnehmer.mdx")};
    return namen;
}

// The file of name in dir as it is spelt there; empty when there is no such file.
QString vorhandeneDatei(const QString& dir, const QString& name) {
    const QString pfad = tbl::resolvePath(dir, name);
    return QFileInfo(pfad).isFile() ? pfad : QString();
}

class Kopie {
public:
    Kopie(const Worte& worte, QString quelle, QString ziel, const text::Dateizugriff& io)
        : m_worte(worte), m_quelle(std::move(quelle)), m_ziel(std::move(ziel)), m_io(io) {}

    bool selbesVerzeichnis() {
        // Under any spelling (a link, a trailing slash, other letter case) the files would be
        // copied onto themselves.
        if (!text::sameDirectory(m_quelle, m_ziel)) return false;
        m_meldungen.push_back({Art::Fehler, m_worte.selbesVerzeichnis});
        return true;
    }

    // What an earlier copy into the same directory, killed midway, left there is settled before
    // anything is resolved or copied, and said.
    void aufraeumen() {
        for (plat::Meldung& m : resteAufraeumen(m_ziel, m_io))
            m_meldungen.push_back(std::move(m));
    }

    // The three participant files, all or none.
    void teilnehmer() {
        const QString was = QStringLiteral("Die Datenbank mit den Teilnehmern wurde ");
        std::vector<std::pair<QString, QString>> dateien;
        for (const QString& name : teilnehmerDateien()) {
            const QString von = vorhandeneDatei(m_quelle, name);
            if (von.isEmpty()) {
                m_meldungen.push_back(
                    {Art::Fehler, was + QStringLiteral("NICHT ") + m_worte.verb +
                                      QStringLiteral(".\rEs müssen sich folgende Dateien im "
                                                     "Quellenverzeichnis befinden:\r"
                                                     "Teilnehmer.DBF, Teilnehmer.DBT und "
                                                     "Teilnehmer.MDX")});
                return;
            }
            dateien.emplace_back(von, zielVon(von));
        }
        gruppe(dateien, was, QStringLiteral("Die Dateien im Zielverzeichnis sind unverändert."), true,
               m_worte.unterbrochen);
    }

    // The category file; when it is missing, a message only when `fehltMelden`.
    void kategorien(bool fehltMelden) {
        const QString was = QStringLiteral("Die Datenbank mit den Kategorien wurde ");
        const QString von = vorhandeneDatei(m_quelle, QStringLiteral("Kategorien.dbf"));
        if (von.isEmpty()) {
            if (fehltMelden)
                m_meldungen.push_back(
                    {Art::Fehler, was + QStringLiteral("NICHT ") + m_worte.verb + QLatin1Char('.')});
            return;
        }
        gruppe({{von, zielVon(von)}}, was, QStringLiteral("Die Datei im Zielverzeichnis ist unverändert."),
               true);
    }

    // The settings file, silently when it works.
    void einstellungen() {
        const QString von = vorhandeneDatei(m_quelle, QStringLiteral("Quorvel.ini"));
        if (von.isEmpty()) return;
        gruppe({{von, zielVon(von)}}, QStringLiteral("Die Datei Quorvel.INI wurde "),
               QStringLiteral("Die Datei im Zielverzeichnis ist unverändert."), false);
    }

    plat::Meldungen meldungen() { return std::move(m_meldungen); }

private:
    // The target of a source file: an existing file of that name in the target directory, in
    // whatever letter case it has there, else the source's own name.
    QString zielVon(const QString& von) const { return tbl::resolvePath(m_ziel, QFileInfo(von).fileName()); }

    // unterbrochen: how a later settling names the group (a group of one needs none).
    void gruppe(const std::vector<std::pair<QString, QString>>& dateien, const QString& was,
                const QString& unveraendert, bool erfolgMelden, const QString& unterbrochen = QString()) {
        QString grund;
        bool offen = false;
        if (text::copyFilesAtomically(dateien, &grund, m_io, unterbrochen, &offen)) {
            if (erfolgMelden)
                m_meldungen.push_back({Art::Information, was + m_worte.verb + QLatin1Char('.')});
            return;
        }
        // When not even the old files could be put back, the reason says what comes next.
        m_meldungen.push_back({Art::Fehler, was + QStringLiteral("NICHT ") + m_worte.verb +
                                                QStringLiteral(".\r") + grund +
                                                (offen ? QString() : QLatin1Char('\r') + unveraendert)});
    }

    const Worte& m_worte;
    QString m_quelle;
    QString m_ziel;
    const text::Dateizugriff& m_io;
    plat::Meldungen m_meldungen;
};

bool nameEnthaelt(const QString& datei, const QString& teil) {
    return QFileInfo(datei).fileName().contains(teil, Qt::CaseInsensitive);
}

} // namespace

plat::Meldungen resteAufraeumen(const QString& verzeichnis, const text::Dateizugriff& io) {
    plat::Meldungen meldungen = text::gruppenAbschliessen(verzeichnis, io);
    text::unterbrocheneKopieAufraeumen(verzeichnis, teilnehmerDateien());
    text::unterbrocheneKopieAufraeumen(verzeichnis, {QStringLiteral("Kategorien.dbf")});
    text::unterbrocheneKopieAufraeumen(verzeichnis, {QStringLiteral("Quorvel.ini")});
    return meldungen;
}

void tabellenresteEntfernen(const QString& dbf) {
    const QFileInfo info(dbf);
    for (const char* ext : {"dbf", "dbt", "mdx"})
        text::temporaereDateienEntfernen(
            info.dir().filePath(info.completeBaseName() + QLatin1Char('.') + QLatin1String(ext)));
}

bool teilnehmerGewaehlt(const QString& gewaehlteDatei) {
    return nameEnthaelt(gewaehlteDatei, QStringLiteral("Teilnehmer"));
}

bool kategorienGewaehlt(const QString& gewaehlteDatei) {
    return nameEnthaelt(gewaehlteDatei, QStringLiteral("Kategorien"));
}

plat::Meldungen kopieren(const QString& datenverzeichnis, const QString& ziel, const text::Dateizugriff& io) {
    Kopie k(hinaus(), datenverzeichnis, ziel, io);
    if (!k.selbesVerzeichnis()) {
        k.aufraeumen();
        k.teilnehmer();
        k.kategorien(true);
        k.einstellungen();
    }
    return k.meldungen();
}

plat::Meldungen ersetzen(const QString& gewaehlteDatei, const QString& datenverzeichnis,
                         const text::Dateizugriff& io) {
    Kopie k(herein(), QFileInfo(gewaehlteDatei).absolutePath(), datenverzeichnis, io);
    if (!k.selbesVerzeichnis()) {
        k.aufraeumen();
        if (teilnehmerGewaehlt(gewaehlteDatei)) k.teilnehmer();
        k.kategorien(kategorienGewaehlt(gewaehlteDatei));
    }
    return k.meldungen();
}

} // namespace datenbankkopie
