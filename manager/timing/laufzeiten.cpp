#include "manager/timing/laufzeiten.h"

#include "database/records.h"
#include "database/zeittext.h"
#include "platform/table/bulkguard.h"
#include "platform/table/cursorguard.h"
#include "platform/table/editguard.h"
#include "platform/text/cp1252.h"
#include "platform/text/datei.h"
#include "platform/text/fehler.h"
#include "platform/text/systemfehler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace laufzeiten {

namespace {

constexpr qint64 MsProTag = 86400000;
const QString Handstart = QStringLiteral("01:00:00:000");

QString ohneBlanks(QString s) {
    s.remove(QLatin1Char(' '));
    return s;
}

// A time field counts as present when its text sorts after three blanks.
bool vorhanden(const QString& text) {
    return text > QLatin1String("   ");
}

// Blanks go in front of the first ";" until at least four characters stand before it, so that
// the ";" of all review lines stand in one column of the fixed-pitch text box.
QString ausrichten(QString s) {
    qsizetype i = s.indexOf(QLatin1Char(';'));
    if (i < 0) return s;
    while (i < 4) {
        s.insert(i, QLatin1Char(' '));
        ++i;
    }
    return s;
}

// The (up to) twelve characters after the first ";"; the first twelve when there is none.
QString zeitNachSemikolon(const QString& s) {
    const qsizetype i = s.indexOf(QLatin1Char(';'));
    return i < 0 ? s.left(12) : s.mid(i + 1, 12);
}

// The list after a keyword and the one character that follows it, without blanks, split at "/".
// Empty items carry nothing and are dropped.
QStringList liste(const QString& zeile, const QString& wort) {
    const qsizetype i = zeile.indexOf(wort);
    return ohneBlanks(zeile.mid(i + wort.size() + 1)).split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// A time text as the files and tables hold it, exactly: twelve characters that format back to
// themselves (":" or "." before the milliseconds).
bool zeitLesbar(const QString& t) {
    if (t.size() != 12) return false;
    try {
        const qint64 ms = zeit::MillisekundenAusText(t);
        return zeit::ZeitText(zeit::TagesBruchteil(ms), t.at(8) == QLatin1Char('.')) == t;
    } catch (const zeit::KonvertierungsFehler&) {
        return false;
    }
}

// A whole number as the number texts of review lines are read: an optional sign and digits.
bool ganzzahl(const QString& s, qint64* wert) {
    qsizetype i = 0;
    const bool minus = !s.isEmpty() && s.at(0) == QLatin1Char('-');
    if (!s.isEmpty() && (minus || s.at(0) == QLatin1Char('+'))) i = 1;
    if (s.size() - i < 1 || s.size() - i > 18) return false;
    qint64 v = 0;
    for (; i < s.size(); ++i) {
        const char16_t c = s.at(i).unicode();
        if (c < u'0' || c > u'9') return false;
        v = v * 10 + (c - u'0');
    }
    *wert = minus ? -v : v;
    return true;
}

// A review line taken apart as the storing reads it.
struct Pruefzeile {
    QString zeile; // without blanks, as it goes into the copy
    bool start = false;
    QString nummerText;
    QString zeit;
    qint64 nummer = 0; // 0 when the number text is no whole number
    bool nummerGueltig() const { return nummer >= 1 && nummer <= 100000; }
};

Pruefzeile zerlegen(const QString& zeile) {
    Pruefzeile p;
    p.zeile = ohneBlanks(zeile);
    QString s = p.zeile;
    const qsizetype st = s.indexOf(QLatin1String("Start"));
    if (st >= 0) {
        p.start = true;
        s.remove(st, 5);
    }
    const qsizetype semi = s.indexOf(QLatin1Char(';'));
    if (semi >= 0) {
        p.nummerText = s.left(semi);
        p.zeit = s.mid(semi + 1, 12);
    } else {
        p.zeit = s.left(12);
    }
    if (!ganzzahl(p.nummerText, &p.nummer)) p.nummer = 0;
    return p;
}

bool ganzeZahl(const QString& text, int maxZiffern, int* wert) {
    if (text.isEmpty() || text.size() > maxZiffern) return false;
    int v = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
        v = v * 10 + (c.unicode() - u'0');
    }
    *wert = v;
    return true;
}

QString sysFehler(int err) {
    return text::systemFehler(err);
}

// Gives the temp file the name `ziel` unless a file of that name exists. True when it did;
// false with errno EEXIST when the name is taken, or another errno when it failed.
bool umbenennenOhneErsetzen(const QByteArray& temp, const QByteArray& ziel) {
    if (::renameat2(AT_FDCWD, temp.constData(), AT_FDCWD, ziel.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
    // A file system without that flag: a hard link fails on an existing name just as well.
    if (::link(temp.constData(), ziel.constData()) == 0) {
        ::unlink(temp.constData());
        return true;
    }
    if (errno == EEXIST) return false;
    // Neither (a FAT stick): look first, then rename. Nobody else writes copies in this directory.
    if (::access(ziel.constData(), F_OK) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(temp.constData(), ziel.constData()) == 0;
}

} // namespace

// ---- time file --------------------------------------------------------------------------------

Einlesung zeitdateiLesen(const QStringList& zeilen) {
    static const QString Kategorie = QStringLiteral("Kategorie");
    static const QString Teilnehmer = QStringLiteral("Teilnehmer");
    Einlesung e;
    for (qsizetype i = 0; i < zeilen.size(); ++i) {
        const QString& l = zeilen.at(i);
        const int nr = static_cast<int>(i + 1);
        const bool kategorie = l.contains(Kategorie);
        if (kategorie || l.contains(Teilnehmer)) {
            if (kategorie) e.kategorieZeilen.append(l);
            const QString roh = zeitNachSemikolon(l);
            QString zeit;
            try {
                zeit = zeit::ZeitText(zeit::TagesBruchteil(zeit::MillisekundenAusText(roh)));
            } catch (const zeit::KonvertierungsFehler&) {
                e.fehler.append(
                    QStringLiteral("Zeile %1: '%2' ist keine gültige Uhrzeit (%3)").arg(nr).arg(roh, l));
                continue;
            }
            if (kategorie) {
                for (const QString& code : liste(l, Kategorie))
                    e.kategorieStarts.push_back({nr, code, zeit});
            } else {
                for (const QString& nummer : liste(l, Teilnehmer))
                    e.pruefzeilen.append(QStringLiteral("Start ") +
                                         ausrichten(nummer + QLatin1Char(';') + zeit));
            }
        } else if (l.contains(QLatin1String("Startnummer")) || !l.contains(QLatin1Char(';'))) {
            continue;
        } else {
            e.pruefzeilen.append(ausrichten(l));
        }
    }
    return e;
}

Einlesung zeitdateiLesen(const QString& pfad) {
    return zeitdateiLesen(text::splitLines(text::decode(text::dateiLesen(pfad))));
}

namespace {

// The base name and version of a file name: "Lauf %V3.txt" gives ("Lauf", 3), "Lauf.txt" ("Lauf", 0).
std::pair<QString, qint64> basisUndVersion(const QString& dateiname) {
    QString basis = dateiname;
    const qsizetype punkt = basis.lastIndexOf(QLatin1Char('.'));
    if (punkt > 0) basis.truncate(punkt);
    static const QRegularExpression muster(QStringLiteral("^(.*?) ?%V([0-9]{1,9})$"));
    const QRegularExpressionMatch m = muster.match(basis);
    if (m.hasMatch()) return {m.captured(1), m.captured(2).toLongLong()};
    return {basis, 0};
}

} // namespace

QString kopieName(const QString& pfad) {
    // The directory part stays exactly as given; only the file name is looked at.
    const qsizetype schnitt = pfad.lastIndexOf(QLatin1Char('/'));
    const auto [basis, version] = basisUndVersion(pfad.mid(schnitt + 1));
    return pfad.left(schnitt + 1) + basis + QStringLiteral(" %V") + QString::number(version + 1) +
           QStringLiteral(".txt");
}

int kopieVersion(const QString& pfad) {
    return static_cast<int>(basisUndVersion(pfad.mid(pfad.lastIndexOf(QLatin1Char('/')) + 1)).second);
}

KategorieErgebnis kategorienStarten(TDM& dm, const std::vector<KategorieStart>& starts) {
    KategorieErgebnis ergebnis;
    if (starts.empty()) return ergebnis;
    tbl::Table& t = *dm.TableKategorie;
    tbl::BulkGuard halten(t);
    // A filter of the category window must not hide the category from the post; the filter and
    // the current category are put back afterwards.
    tbl::CursorGuard guard(t);
    if (t.filtered()) t.setFiltered(false);
    for (const KategorieStart& s : starts) {
        const tbl::Bookmark b = s.code.size() >= 3 ? 0 : dm.KategorieVon(s.code);
        if (b == 0) {
            ergebnis.nichtGefunden.append(
                QStringLiteral("In der Tabelle der Kategorien kann die Kategorie %1 nicht gefunden werden.\r"
                               "==> Die Startzeit kann der Kategorie %1 nicht zugeteilt werden.")
                    .arg(s.code));
            continue;
        }
        const QString bisher = dm.KategorieWert(b, QStringLiteral("STARTZEIT")).toString();
        if (bisher.size() > 5) {
            // The first start signal read for a category stays; a different one is not dropped
            // without a word.
            if (bisher != s.zeit)
                ergebnis.zweiteStarts.append(
                    QStringLiteral("Kategorie %1: Startzeit %2 bleibt, %3 (Zeile %4) wurde nicht übernommen.")
                        .arg(dm.KategorieWert(b, QStringLiteral("CODE")).toString(), bisher, s.zeit,
                             QString::number(s.zeile)));
            continue;
        }
        t.gotoBookmark(b);
        tbl::EditGuard satz(t);
        dm.TableKategorieSTARTZEIT.setAsString(s.zeit);
        satz.commit();
    }
    guard.restore();
    return ergebnis;
}

QStringList pruefzeilenPruefen(const QStringList& zeilen) {
    QStringList probleme;
    for (qsizetype i = 0; i < zeilen.size(); ++i) {
        const Pruefzeile p = zerlegen(zeilen.at(i));
        if (p.zeile.isEmpty()) continue;
        if (p.zeit.isEmpty()) {
            // A line without time and without a valid number stores nothing and says nothing.
            if (p.nummerGueltig())
                probleme.append(
                    QStringLiteral("Zeile %1: %2 hat keine Zeit").arg(i + 1).arg(zeilen.at(i).trimmed()));
        } else if (!zeitLesbar(p.zeit)) {
            probleme.append(QStringLiteral("Zeile %1: '%2' ist keine gültige Uhrzeit (%3)")
                                .arg(i + 1)
                                .arg(p.zeit, zeilen.at(i).trimmed()));
        }
    }
    return probleme;
}

QString kopieZeile(const QString& pruefzeile) {
    return ohneBlanks(pruefzeile);
}

void pruefzeilenSpeichern(TDM& dm, const QStringList& zeilen, const Rueckfragen& rf) {
    tbl::Table& t = *dm.TableTeilnehmer;
    // The windows show the times once, after the last line (and behind a question, as before it).
    tbl::BulkGuard halten(t);
    const QStringList startnum{QStringLiteral("STARTNUM")};
    for (const QString& zeile : zeilen) {
        const Pruefzeile p = zerlegen(zeile);
        const QString w =
            p.start ? QStringLiteral("==> Die Startzeit ") : QStringLiteral("==> Die Zieleinlaufzeit ");
        if (!p.nummerGueltig()) {
            if (!p.zeit.isEmpty() && rf.meldung)
                rf.meldung(
                    (p.start ? QStringLiteral("Der Startzeit ") : QStringLiteral("Der Zieleinlaufzeit ")) +
                    p.zeit + QStringLiteral(" ist keine gültige Startnummer (") + p.nummerText +
                    QStringLiteral(") zugeordnet.\r") + w + p.zeit +
                    QStringLiteral(" kann nicht zugeteilt werden."));
            continue;
        }
        if (!t.locate(startnum, {QVariant(p.nummer)})) {
            if (rf.meldung)
                rf.meldung(QStringLiteral("In der Tabelle der Teilnehmer kann die Startnummer ") +
                           p.nummerText + QStringLiteral(" nicht gefunden werden.\r") + w + p.zeit +
                           QStringLiteral(" kann keiner Person zugeteilt werden."));
            continue;
        }
        tbl::Field& feld = p.start ? dm.TableTeilnehmerSTARTZEIT : dm.TableTeilnehmerZIELZEIT;
        const QString bisher = feld.asString();
        if (bisher == p.zeit) continue;
        if (!bisher.isEmpty()) {
            const QString a = p.start ? QStringLiteral(" hat bereits eine Startzeit.")
                                      : QStringLiteral(" hat bereits eine Zielzeit.");
            const QString b = p.start ? QStringLiteral("Soll die bereits registrierte Startzeit ")
                                      : QStringLiteral("Soll die bereits registrierte Zielzeit ");
            const QString c = p.start ? QStringLiteral("mit der neuen Startzeit ")
                                      : QStringLiteral("mit der neuen Zielzeit ");
            const QString frage = QStringLiteral("Der Teilnehmer ") + dm.TableTeilnehmerLISTNAME.asString() +
                                  QStringLiteral(" mit der Startnummer ") + p.nummerText + a +
                                  QLatin1Char('\r') + b + bisher + QLatin1Char('\r') + c + p.zeit +
                                  QStringLiteral(" überschrieben werden?");
            if (!rf.frage || !rf.frage(frage)) continue;
        }
        tbl::EditGuard satz(t);
        feld.setAsString(p.zeit);
        satz.commit();
    }
}

KorrigierteKopie::KorrigierteKopie(QString zielName) : m_ziel(std::move(zielName)) {
    m_fd = text::temporaereDateiAnlegen(m_ziel, &m_temp);
    if (m_fd < 0) {
        const int err = errno; // before the message's texts are made, which may change it
        throw plat::Fehler(QStringLiteral("Die korrigierte Kopie %1 kann nicht angelegt werden:\r%2")
                               .arg(QDir::toNativeSeparators(m_ziel), sysFehler(err)));
    }
}

KorrigierteKopie::~KorrigierteKopie() {
    if (m_fd >= 0) ::close(m_fd);
    if (!m_temp.isEmpty()) ::unlink(QFile::encodeName(m_temp).constData());
}

QString KorrigierteKopie::festschreiben(const QStringList& zeilen) {
    auto fehler = [this](int err) {
        return plat::Fehler(QStringLiteral("Die korrigierte Kopie %1 kann nicht geschrieben werden:\r%2")
                                .arg(QDir::toNativeSeparators(m_ziel), sysFehler(err)));
    };
    if (m_fd < 0) throw fehler(EBADF);
    const QByteArray bytes = text::encodeLines(zeilen);
    const char* p = bytes.constData();
    qsizetype rest = bytes.size();
    while (rest > 0) {
        const ssize_t w = ::write(m_fd, p, static_cast<size_t>(rest));
        if (w < 0) {
            if (errno == EINTR) continue;
            throw fehler(errno);
        }
        p += w;
        rest -= w;
    }
    if (::fdatasync(m_fd) != 0) throw fehler(errno);
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) throw fehler(errno);

    QString name = m_ziel;
    for (int versuch = 0; versuch < 1000; ++versuch) {
        if (umbenennenOhneErsetzen(QFile::encodeName(m_temp), QFile::encodeName(name))) {
            m_temp.clear();
            text::syncDirectoryOf(name);
            return name;
        }
        if (errno != EEXIST) throw fehler(errno);
        name = kopieName(name); // an existing copy stays: the next free version takes this one
    }
    throw fehler(EEXIST);
}

// ---- run-time computation ---------------------------------------------------------------------

QString LaufzeitText(qint64 ms) {
    ms = ((ms % MsProTag) + MsProTag) % MsProTag;
    const auto zwei = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    return zwei(ms / 3600000) + QLatin1Char(':') + zwei(ms / 60000 % 60) + QLatin1Char(':') +
           zwei(ms / 1000 % 60) + QLatin1Char(',') + QString::number(ms % 1000 / 100);
}

namespace {

struct KategorieInfo {
    QString code;
    bool startVorhanden = false;
    QString start;
    qint64 startMs = 0;
    bool startLesbar = true;
    int ohneLaufzeit = 0; // participants with a finish that got no run time through this category
};

// The categories once, by code in upper case; the first of a code counts, as in the lookup.
QHash<QString, KategorieInfo> kategorienLesen(tbl::Table& k) {
    QHash<QString, KategorieInfo> kategorien;
    const int iCode = k.fieldIndex(QStringLiteral("CODE"));
    const int iStart = k.fieldIndex(QStringLiteral("STARTZEIT"));
    const quint32 n = k.physicalRecordCount();
    for (tbl::Bookmark b = 1; b <= n; ++b) {
        if (k.isDeleted(b)) continue;
        KategorieInfo info;
        info.code = k.recordValue(b, iCode).toString().trimmed();
        const QString schluessel = info.code.toUpper();
        if (kategorien.contains(schluessel)) continue;
        info.start = k.recordValue(b, iStart).toString();
        info.startVorhanden = vorhanden(info.start);
        if (info.startVorhanden) {
            try {
                info.startMs = zeit::MillisekundenAusText(info.start);
            } catch (const zeit::KonvertierungsFehler&) {
                info.startLesbar = false;
            }
        }
        kategorien.insert(schluessel, info);
    }
    return kategorien;
}

// What kept participants with a finish from a run time, per category: one line each.
QStringList kategorieProbleme(const QHash<QString, int>& fehlendeKategorien,
                              const QHash<QString, KategorieInfo>& kategorien) {
    QStringList probleme;
    QStringList codes = fehlendeKategorien.keys();
    codes.sort();
    for (const QString& code : codes)
        probleme.append(
            code.isEmpty()
                ? QStringLiteral("%1 Teilnehmer mit Zielzeit ohne Kategorie: keine Laufzeit")
                      .arg(fehlendeKategorien.value(code))
                : QStringLiteral(
                      "Kategorie %1 fehlt in der Tabelle der Kategorien: %2 Teilnehmer mit Zielzeit "
                      "ohne Laufzeit")
                      .arg(code, QString::number(fehlendeKategorien.value(code))));
    QStringList katCodes = kategorien.keys();
    katCodes.sort();
    for (const QString& schluessel : katCodes) {
        const KategorieInfo& k = kategorien.value(schluessel);
        if (k.ohneLaufzeit == 0) continue;
        probleme.append(
            k.startVorhanden
                ? QStringLiteral(
                      "Kategorie %1: Startzeit '%2' ist keine gültige Uhrzeit: %3 Teilnehmer ohne Laufzeit")
                      .arg(k.code, k.start, QString::number(k.ohneLaufzeit))
                : QStringLiteral("Kategorie %1 hat keine Startzeit: %2 Teilnehmer mit Zielzeit ohne eigene "
                                 "Startzeit haben keine Laufzeit")
                      .arg(k.code, QString::number(k.ohneLaufzeit)));
    }
    return probleme;
}

} // namespace

Berechnung LaufzeitenBerechnen(TDM& dm, const QString& keineZeit, const QString& aufgegeben) {
    Berechnung ergebnis;
    tbl::Table& t = *dm.TableTeilnehmer;
    t.checkBrowseMode();      // a pending edit is saved before the walk reads the records
    tbl::BulkGuard halten(t); // the windows show the run times once, when all are written

    QHash<QString, KategorieInfo> kategorien = kategorienLesen(*dm.TableKategorie);
    QHash<QString, int> fehlendeKategorien; // code -> participants with a finish

    const int iNum = t.fieldIndex(QStringLiteral("STARTNUM"));
    const int iKat = t.fieldIndex(QStringLiteral("KATEGORIE"));
    const int iStart = t.fieldIndex(QStringLiteral("STARTZEIT"));
    const int iZiel = t.fieldIndex(QStringLiteral("ZIELZEIT"));
    const int iLauf = t.fieldIndex(QStringLiteral("LAUFZEIT"));
    const int iWert = t.fieldIndex(QStringLiteral("LAUFWERT"));
    const int iName = t.fieldIndex(QStringLiteral("LISTNAME"));

    // The view is taken once: a post changes LAUFWERT, which may be the current order's key. The
    // walk leaves the current participant where it was. Each participant's values depend on that
    // participant alone, so the records are read and written in the file's order, going from one
    // page to the next instead of jumping across the file as the view's order would; every record
    // is posted, and on disk, before the next. The problems are listed in the view's order all the
    // same: each keeps its record's place in the view. What a record gets is kept small (its kind
    // of text and the time) and the text made again when it is written.
    enum class Text : quint8 { Leer, Laufzeit, KeineZeit, Aufgegeben };
    struct Aenderung {
        tbl::Bookmark b;
        Text text;
        qint64 differenz;
        double laufwert;
    };
    auto textVon = [&](Text art, qint64 differenz) {
        switch (art) {
        case Text::Laufzeit:
            return LaufzeitText(differenz);
        case Text::KeineZeit:
            return keineZeit;
        case Text::Aufgegeben:
            return aufgegeben;
        case Text::Leer:
            break;
        }
        return QString();
    };
    struct Satz {
        tbl::Bookmark b;
        quint32 platz; // in the view
    };
    std::vector<Aenderung> aenderungen;
    std::vector<std::pair<quint64, QString>> problemeAmPlatz; // (place in the view, nth) -> text
    tbl::CursorGuard guard(t);
    std::vector<Satz> saetze;
    {
        const std::vector<tbl::Bookmark> sicht = t.visibleRecords();
        saetze.reserve(sicht.size());
        for (size_t i = 0; i < sicht.size(); ++i)
            saetze.push_back({sicht[i], quint32(i)});
    }
    std::sort(saetze.begin(), saetze.end(), [](const Satz& a, const Satz& b) { return a.b < b.b; });
    for (const Satz& s : saetze) {
        const tbl::Bookmark b = s.b;
        const double nummer = t.recordValue(b, iNum).toDouble();
        if (!(nummer > 0)) continue;
        const QString ziel = t.recordValue(b, iZiel).toString();
        const QString eigenerStart = t.recordValue(b, iStart).toString();

        Text art = Text::Leer;
        qint64 differenz = 0;
        double laufwert = records::LaufwertFehlt;
        auto problem = [&](const QString& was) {
            problemeAmPlatz.emplace_back(quint64(s.platz) << 32 | quint64(problemeAmPlatz.size()),
                                         QStringLiteral("Startnummer %1 (%2): %3")
                                             .arg(static_cast<qint64>(nummer))
                                             .arg(t.recordValue(b, iName).toString(), was));
        };
        if (vorhanden(ziel)) {
            const QString code = t.recordValue(b, iKat).toString().trimmed();
            const auto kat = kategorien.find(code.toUpper());
            qint64 startMs = -1;
            if (kat == kategorien.end()) {
                ++fehlendeKategorien[code];
            } else if (vorhanden(eigenerStart)) {
                try {
                    startMs = zeit::MillisekundenAusText(eigenerStart);
                } catch (const zeit::KonvertierungsFehler&) {
                    problem(QStringLiteral("Startzeit '%1' ist keine gültige Uhrzeit").arg(eigenerStart));
                }
            } else if (kat->startVorhanden && kat->startLesbar) {
                startMs = kat->startMs;
            } else {
                ++kat->ohneLaufzeit;
            }
            if (startMs >= 0) {
                try {
                    differenz = zeit::MillisekundenAusText(ziel) - startMs;
                    if (differenz < 0) differenz += MsProTag; // the finish lies after midnight
                    laufwert = zeit::TagesBruchteil(differenz);
                    art = Text::Laufzeit;
                } catch (const zeit::KonvertierungsFehler&) {
                    problem(QStringLiteral("Zielzeit '%1' ist keine gültige Uhrzeit").arg(ziel));
                }
            }
        } else {
            art = vorhanden(eigenerStart) ? Text::Aufgegeben : Text::KeineZeit;
        }

        const QVariant wertBisher = t.recordValue(b, iWert);
        const bool gleich = t.recordValue(b, iLauf).toString() == textVon(art, differenz) &&
                            wertBisher.isValid() && std::fabs(wertBisher.toDouble() - laufwert) < 1e-12;
        if (gleich) continue;
        aenderungen.push_back({b, art, differenz, laufwert});
    }
    // In the file's order already: the walk went so.
    for (const Aenderung& a : aenderungen) {
        t.gotoBookmark(a.b);
        tbl::EditGuard satz(t);
        dm.TableTeilnehmerLAUFZEIT.setAsString(textVon(a.text, a.differenz));
        dm.TableTeilnehmerLAUFWERT.setAsFloat(a.laufwert);
        satz.commit();
        ++ergebnis.geschrieben;
    }
    guard.restore();

    std::sort(problemeAmPlatz.begin(), problemeAmPlatz.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    ergebnis.probleme = kategorieProbleme(fehlendeKategorien, kategorien);
    for (auto& [platz, text] : problemeAmPlatz)
        ergebnis.probleme.append(std::move(text));
    return ergebnis;
}

// ---- hand entry -------------------------------------------------------------------------------

std::optional<qint64> HandStartnummer(const QString& nummerText) {
    const QString s = nummerText.trimmed();
    qint64 n = 0;
    if (s.size() > 10 || !ganzzahl(s, &n)) return std::nullopt;
    return n;
}

QString HandzeitMarke(int ergebnis) {
    switch (ergebnis) {
    case Gespeichert:
        return MarkeOk;
    case ZeitFehler:
        return QStringLiteral("  >Zeit hat Fehler");
    case NichtGefunden:
        return QStringLiteral("  >Startnummer nicht gefunden");
    default:
        return QStringLiteral("  >Startnummer hat Tippfehler");
    }
}

int HandzeitVerarbeiten(TDM& dm, QString& zeile) {
    QString s = zeile;
    qsizetype anfang = 0;
    while (anfang < s.size() && s.at(anfang) == QLatin1Char(' '))
        ++anfang;
    s = s.mid(anfang);
    const qsizetype blank = s.indexOf(QLatin1Char(' '));
    const std::optional<qint64> nummer = HandStartnummer(blank < 0 ? QString() : s.left(blank));
    if (!nummer) return Tippfehler;
    const qint64 n = *nummer;
    const QString nummerText = QString::number(n);
    // 0 and the numbers below it mark participants without a start number: never a hand time.
    if (n <= 0 || !dm.TableTeilnehmer->locate({QStringLiteral("STARTNUM")}, {QVariant(n)}))
        return NichtGefunden;

    QString rest = s.mid(blank + 1);
    QString h = QStringLiteral("00"), m = QStringLiteral("00"), sek = QStringLiteral("00"),
            bruch = QStringLiteral("000");
    qsizetype i = rest.indexOf(QLatin1Char(':'));
    if (i >= 0) {
        const QString genommen = rest.left(i);
        rest = rest.mid(i + 1);
        i = rest.indexOf(QLatin1Char(':'));
        if (i >= 0) {
            h = genommen;
            m = rest.left(i);
            rest = rest.mid(i + 1);
        } else {
            m = genommen;
        }
    }
    const qsizetype trenner = std::max(rest.indexOf(QLatin1Char(',')), rest.indexOf(QLatin1Char('.')));
    if (trenner >= 0) {
        sek = rest.left(trenner);
        const QString nach = rest.mid(trenner + 1);
        const qsizetype b = nach.indexOf(QLatin1Char(' '));
        if (b >= 0)
            bruch = nach.left(b);
        else if (!nach.isEmpty())
            bruch = nach;
    } else {
        sek = rest.left(2);
    }

    // Digits only, so no component is ever negative; a fraction of more than three digits has no
    // millisecond to stand for, and long digit strings are refused before they are read.
    int hw = 0, mw = 0, sw = 0, bw = 0;
    bruch = ohneBlanks(bruch);
    if (!ganzeZahl(ohneBlanks(h), 6, &hw) || hw > 22 || !ganzeZahl(ohneBlanks(m), 6, &mw) || mw > 59 ||
        !ganzeZahl(ohneBlanks(sek), 6, &sw) || sw > 59 || !ganzeZahl(bruch, 3, &bw))
        return ZeitFehler;
    while (bruch.size() < 3)
        bruch.append(QLatin1Char('0')); // "6" means 600 and "78" 780 thousandths
    ganzeZahl(bruch, 3, &bw);

    const qint64 zielMs = ((hw + 1) * 3600LL + mw * 60LL + sw) * 1000LL + bw;
    const qint64 laufMs = zielMs - 3600000LL;
    const QString zielText = zeit::ZeitText(zeit::TagesBruchteil(zielMs));
    const QString laufzeit = LaufzeitText(laufMs);

    tbl::Table& t = *dm.TableTeilnehmer;
    tbl::EditGuard satz(t);
    dm.TableTeilnehmerLAUFWERT.setAsFloat(zeit::TagesBruchteil(laufMs));
    dm.TableTeilnehmerLAUFZEIT.setAsString(laufzeit);
    dm.TableTeilnehmerSTARTZEIT.setAsString(Handstart);
    dm.TableTeilnehmerZIELZEIT.setAsString(zielText);
    satz.commit();
    zeile = nummerText + QLatin1Char(' ') + laufzeit;
    return Gespeichert;
}

QString erfassteZeiten(TDM& dm) {
    const QString start = dm.TableTeilnehmerSTARTZEIT.asString();
    const QString ziel = dm.TableTeilnehmerZIELZEIT.asString();
    if (start == Handstart) return {}; // an earlier hand entry
    QStringList teile;
    if (vorhanden(start)) teile.append(QStringLiteral("Startzeit ") + start);
    if (vorhanden(ziel)) teile.append(QStringLiteral("Zielzeit ") + ziel);
    return teile.join(QStringLiteral(", "));
}

bool HandzeitListeVerarbeiten(TDM& dm, QStringList& zeilen) {
    bool alleRichtig = true;
    tbl::BulkGuard halten(*dm.TableTeilnehmer);
    for (QString& zeile : zeilen) {
        // A line stored by an earlier run stays as it is: running the list again stores it once.
        if (zeile.endsWith(MarkeOk)) continue;
        const qsizetype marke = zeile.indexOf(QLatin1String(" >"));
        if (marke >= 0) zeile.truncate(marke);
        if (!(zeile > QLatin1String("      "))) continue;
        QString neu = zeile;
        const int r = HandzeitVerarbeiten(dm, neu);
        if (r == Gespeichert) {
            zeile = neu + MarkeOk;
        } else {
            zeile += HandzeitMarke(r);
            alleRichtig = false;
        }
    }
    return alleRichtig;
}

} // namespace laufzeiten
