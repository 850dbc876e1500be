#pragma once
// One of the capture station's time files (Laufzeiten.tx$, Startzeiten.tx$), open for appending for
// the whole run.
//
// A line counts as captured only when it is on disk: every line is written with one write() and
// followed by fdatasync() before schreiben() returns. A line that cannot be written is not dropped:
// it waits in memory, every later line waits behind it (the order on disk is the order of capture),
// and nachholen() retries them, oldest first. The caller shows a warning while anything waits.
//
// The file also stays whole when something outside the station deletes it, puts another file in its
// place or cuts it shorter during the race: the file keeps in memory every byte it must hold (what
// it held when first opened and every line written since it was last emptied; a race's lines are
// small), notices the change after the next line or at the next pruefen(), and writes that content
// back under its name, each line once and in order. A file put in its place is kept aside under a
// name of its own, never overwritten. vorfall() then says in German what happened.
//
// States:
//   closed   m_fd < 0; a write first tries to open the file again.
//   open     m_fd >= 0 on the file that m_dev/m_ino name; m_inhalt.size() is its length after the
//            last line that reached the disk.
// A failed write may leave part of its line behind; the retry cuts the file back to that length
// first, so a line is never on disk twice or torn.
#include <QByteArray>
#include <QString>

#include <deque>
#include <functional>
#include <sys/types.h>

namespace erfassung {

// The system calls the file makes, replaceable so that tests can make a write fail.
struct DateiZugriff {
    std::function<ssize_t(int fd, const void* data, size_t n)> write;
    std::function<int(int fd)> fdatasync;
    static DateiZugriff system();
};

class ZeitDatei {
public:
    // seitWann: since when the file holds its lines, for the operator ("seit dem letzten Export").
    explicit ZeitDatei(QString pfad, QString seitWann = QString());
    ~ZeitDatei();
    ZeitDatei(const ZeitDatei&) = delete;
    ZeitDatei& operator=(const ZeitDatei&) = delete;

    const QString& pfad() const { return m_pfad; }
    bool existiert() const;

    // Opens the file for appending, creating it empty when missing. False (reason in fehler()) when
    // that fails; the file then stays closed and the next write tries again.
    bool oeffnen();
    void schliessen();
    bool istOffen() const { return m_fd >= 0; }

    // Appends zeile and CR LF in Windows-1252. True when this line and every line before it are on
    // disk; false when the line had to stay in memory (see wartend()).
    bool schreiben(const QString& zeile);
    // Writes the waiting lines in order; true when none waits any more.
    bool nachholen();
    int wartend() const { return static_cast<int>(m_wartend.size()); }
    // Lines that stand under the file's name nowhere on disk: the waiting ones, and while a file
    // deleted or replaced from outside could not be written back, every line it must hold. Closing
    // the station now would lose them.
    int ungesichert() const;
    // The waiting lines as they will be written (CR LF included).
    QByteArray wartendeBytes() const;
    // Every byte the file holds on disk, as the station wrote it (waiting lines not included).
    const QByteArray& inhalt() const { return m_inhalt; }
    // The reason of the last failure, in German ("" after a success).
    const QString& fehler() const { return m_fehler; }

    // Looks whether the file under its name is still the one the station writes, and writes its
    // content back when it was deleted, replaced or cut shorter from outside. False while that
    // content is not back on disk (reason in fehler(); the next call tries again).
    bool pruefen();
    // What happened to the file from outside and what the station did about it, in German; "" when
    // nothing happened or after vorfallQuittieren().
    const QString& vorfall() const { return m_vorfall; }
    void vorfallQuittieren() { m_vorfall.clear(); }

    // Empties the file (on disk before it returns) and drops the waiting lines; the caller has
    // saved them first. Opens the file when it was closed.
    bool leeren();

    // Test hook: the system calls used from now on.
    void setZugriff(DateiZugriff zugriff) { m_zugriff = std::move(zugriff); }

private:
    enum class Aenderung { Keine, Geloescht, Ersetzt, Gekuerzt };
    Aenderung aenderung() const;
    bool wiederherstellen(Aenderung was);
    void vorfallBeschreiben(bool zurueck);
    bool identitaetMerken(int fd);
    bool schreibeEine(const QByteArray& bytes);
    void fehlerMerken(const char* was, int err);

    QString m_pfad;
    QString m_seitWann;
    int m_fd = -1;
    bool m_bekannt = false; // m_inhalt, m_dev and m_ino are known: the file was opened once
    dev_t m_dev = 0;
    ino_t m_ino = 0;
    QByteArray m_inhalt;
    bool m_teilweise = false;             // a failed write may have left bytes past m_inhalt.size()
    Aenderung m_offen = Aenderung::Keine; // noticed, and the content is not back on disk yet
    QString m_beiseite;                   // where the file found in its place was put
    std::deque<QByteArray> m_wartend;
    QString m_fehler;
    QString m_vorfall;
    DateiZugriff m_zugriff;
};

} // namespace erfassung
