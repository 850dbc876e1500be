#include "database/datenbankkopie.h"

#include "platform/table/table.h"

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
};

const Worte& hinaus() {
    static const Worte w{QStringLiteral("kopiert"),
                         QStringLiteral("Das Quellen- und Zielverzeichnis ist das selbe Verzeichnis.\r"
                                        "Bitte wählen Sie ein anderes Verzeichnis für die neuen Dateien.")};
    return w;
}

const Worte& herein() {
    static const Worte w{QStringLiteral("ersetzt"),
                         QStringLiteral("Das Quellen- und Zielverzeichnis ist das selbe Verzeichnis.\r"
                                        "Bitte wählen Sie ein anderes Verzeichnis mit den neuen Dateien.")};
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
    Kopie(const Worte& worte, QString quelle, QString ziel, const text::Rename& rename)
        : m_worte(worte), m_quelle(std::move(quelle)), m_ziel(std::move(ziel)), m_rename(rename) {}

    bool selbesVerzeichnis() {
        // Under any spelling (a link, a trailing slash, other letter case) the files would be
        // copied onto themselves.
        if (!text::sameDirectory(m_quelle, m_ziel)) return false;
        m_meldungen.push_back({Art::Fehler, m_worte.selbesVerzeichnis});
        return true;
    }

    // What an earlier copy into the same directory, killed midway, left there: its temporary
    // files go, and old files it had moved aside come back (the whole group's, when the group was
    // not yet whole), before anything is resolved or copied.
    void aufraeumen() { resteAufraeumen(m_ziel); }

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
        gruppe(dateien, was, QStringLiteral("Die Dateien im Zielverzeichnis sind unverändert."), true);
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

    void gruppe(const std::vector<std::pair<QString, QString>>& dateien, const QString& was,
                const QString& unveraendert, bool erfolgMelden) {
        QString grund;
        if (text::copyFilesAtomically(dateien, &grund, m_rename)) {
            if (erfolgMelden)
                m_meldungen.push_back({Art::Information, was + m_worte.verb + QLatin1Char('.')});
            return;
        }
        m_meldungen.push_back({Art::Fehler, was + QStringLiteral("NICHT ") + m_worte.verb +
                                                QStringLiteral(".\r") + grund + QLatin1Char('\r') +
                                                unveraendert});
    }

    const Worte& m_worte;
    QString m_quelle;
    QString m_ziel;
    const text::Rename& m_rename;
    plat::Meldungen m_meldungen;
};

bool nameEnthaelt(const QString& datei, const QString& teil) {
    return QFileInfo(datei).fileName().contains(teil, Qt::CaseInsensitive);
}

} // namespace

void resteAufraeumen(const QString& verzeichnis) {
    text::unterbrocheneKopieAufraeumen(verzeichnis, teilnehmerDateien());
    text::unterbrocheneKopieAufraeumen(verzeichnis, {QStringLiteral("Kategorien.dbf")});
    text::unterbrocheneKopieAufraeumen(verzeichnis, {QStringLiteral("Quorvel.ini")});
}

bool teilnehmerGewaehlt(const QString& gewaehlteDatei) {
    return nameEnthaelt(gewaehlteDatei, QStringLiteral("Teilnehmer"));
}

bool kategorienGewaehlt(const QString& gewaehlteDatei) {
    return nameEnthaelt(gewaehlteDatei, QStringLiteral("Kategorien"));
}

plat::Meldungen kopieren(const QString& datenverzeichnis, const QString& ziel, const text::Rename& rename) {
    Kopie k(hinaus(), datenverzeichnis, ziel, rename);
    if (!k.selbesVerzeichnis()) {
        k.aufraeumen();
        k.teilnehmer();
        k.kategorien(true);
        k.einstellungen();
    }
    return k.meldungen();
}

plat::Meldungen ersetzen(const QString& gewaehlteDatei, const QString& datenverzeichnis,
                         const text::Rename& rename) {
    Kopie k(herein(), QFileInfo(gewaehlteDatei).absolutePath(), datenverzeichnis, rename);
    if (!k.selbesVerzeichnis()) {
        k.aufraeumen();
        if (teilnehmerGewaehlt(gewaehlteDatei)) k.teilnehmer();
        k.kategorien(kategorienGewaehlt(gewaehlteDatei));
    }
    return k.meldungen();
}

} // namespace datenbankkopie
