#include "database/zeittext.h"

#include <QTime>

#include <algorithm>
#include <cmath>

namespace zeit {

// How the conversion works and why the fast path gives the same doubles as the step loop.
//
// The step loop tests x_k for k = 0..1199, where x_0 is the whole second of the text and
// x_{k+1} = fl(x_k + 1e-8). It stops at the first x_k that formats back to the text. Formatting
// rounds x_k * 86400000 to the nearest millisecond, which never decreases with k, and one step is
// 0.864 ms, so the millisecond values of the walk rise without gaps. A text can only match the
// millisecond M it spells itself, and only when it is exactly the twelve characters of M. So the
// match is the first k whose rounded millisecond reaches M, and that k is found by arithmetic
// (k ~ (ms - 0.5) / 0.864) and then corrected by a step or two.
//
// The x_k themselves are not x_0 + k * 1e-8: every addition rounds to the double grid. But while
// x stays within one binade [2^e, 2^(e+1)), all doubles are multiples of the same ulp, and adding
// 1e-8 to such a multiple always rounds by the same amount (1e-8 is no half-way point of that
// grid), so each step adds the same delta and x_k = x_0 + k * delta holds exactly. Only the step
// that crosses into the next binade rounds differently; it is done as a real addition. That is
// vorruecken() below.

namespace {

constexpr double MsProTag = 86400000.0;
constexpr double Schritt = 1e-8;     // one step of the conversion, about 0.864 ms
constexpr int SchrittGrenze = 1200;  // 1036.8 ms, more than one second
constexpr double Korrektur = 1.2e-5; // 1200 steps, taken back when none matched

// The millisecond of the day that a day fraction formats as: the nearest millisecond of its
// absolute value, as time of day, so a value that rounds up to a whole day reads 00:00:00:000.
qint64 msDesTages(double x) {
    if (!std::isfinite(x)) return 0;
    const double v = std::fabs(x) * MsProTag;
    if (!std::isfinite(v)) return 0; // a damaged value of many days: its millisecond is unknown
    // Round half to even by the 2^52 trick: exact for v below 2^52, and much cheaper than a library
    // call in the step loop, which formats up to 1200 times per text.
    const double gerundet = v < 0x1p52 ? (v + 0x1p52) - 0x1p52 : v;
    if (gerundet < MsProTag) return static_cast<qint64>(gerundet);
    return static_cast<qint64>(std::fmod(gerundet, MsProTag));
}

// The twelve characters of a millisecond of the day; the third separator is trenner3.
void formatiere(qint64 ms, QChar trenner3, QChar* out) {
    const int h = static_cast<int>(ms / 3600000);
    const int m = static_cast<int>(ms / 60000 % 60);
    const int s = static_cast<int>(ms / 1000 % 60);
    const int z = static_cast<int>(ms % 1000);
    auto ziffer = [](int d) { return QChar(static_cast<char16_t>(u'0' + d)); };
    out[0] = ziffer(h / 10);
    out[1] = ziffer(h % 10);
    out[2] = Trenner;
    out[3] = ziffer(m / 10);
    out[4] = ziffer(m % 10);
    out[5] = Trenner;
    out[6] = ziffer(s / 10);
    out[7] = ziffer(s % 10);
    out[8] = trenner3;
    out[9] = ziffer(z / 100);
    out[10] = ziffer(z / 10 % 10);
    out[11] = ziffer(z % 10);
}

// The first eight characters (or fewer) read as a whole second: hours, then optionally minutes
// and seconds after the separator; blanks before each number and at the end; every character
// used. Returns the millisecond of the day, or -1 when the text is no time.
qint64 ganzeSekunde(const QChar* s, qsizetype n) {
    qsizetype pos = 0;
    auto blanks = [&] {
        while (pos < n && s[pos] == QLatin1Char(' '))
            ++pos;
    };
    auto zahl = [&](int* wert) {
        blanks();
        const qsizetype start = pos;
        int v = 0;
        while (pos < n && s[pos].unicode() >= u'0' && s[pos].unicode() <= u'9') {
            v = v * 10 + (s[pos].unicode() - u'0');
            ++pos;
        }
        *wert = v;
        return pos > start;
    };
    int h = 0, m = 0, sek = 0;
    if (!zahl(&h)) return -1;
    if (pos < n && s[pos] == Trenner) {
        ++pos;
        if (!zahl(&m)) return -1;
        if (pos < n && s[pos] == Trenner) {
            ++pos;
            if (!zahl(&sek)) return -1;
        }
    }
    blanks();
    if (pos != n || h >= 24 || m >= 60 || sek >= 60) return -1;
    return h * 3600000LL + m * 60000LL + sek * 1000LL;
}

// The whole second of the first eight characters in milliseconds; the conversion error when
// they are no time.
qint64 startMs(const QString& text) {
    const qsizetype n = std::min<qsizetype>(text.size(), 8);
    const qint64 ms = ganzeSekunde(text.constData(), n);
    if (ms < 0) throw KonvertierungsFehler(text.left(8));
    return ms;
}

double alsTagesBruchteil(qint64 ms) {
    return static_cast<double>(ms) / MsProTag;
}

// x after k steps of x := x + 1e-8, each sum rounded to double, without doing k additions.
double vorruecken(double x, int k) {
    while (k > 0) {
        // Close to midnight the binades are narrower than a few steps: step literally.
        if (x < 1e-4) {
            x += Schritt;
            --k;
            continue;
        }
        const double delta = (x + Schritt) - x; // exact: both lie within a factor two
        int e = 0;
        std::frexp(x, &e); // x in [2^(e-1), 2^e)
        const double grenze = std::ldexp(1.0, e);
        // Steps j whose sum x_{j-1} + 1e-8 stays clearly below the binade's end all add delta.
        const double frei = std::floor((grenze - x - 2 * Schritt) / delta);
        if (frei >= 1) {
            const int j = frei >= k ? k : static_cast<int>(frei);
            x += j * delta; // exact: a multiple of the ulp within the binade
            k -= j;
        } else {
            x += Schritt; // the step over the binade's end rounds on the coarser grid
            --k;
        }
    }
    return x;
}

// The only millisecond the text can match, or -1: it matches when the text is exactly its format.
qint64 zielMs(const QString& text, qint64 basis, QChar trenner3) {
    qint64 ziel = -1;
    if (text.size() == 12) {
        const QChar* t = text.constData();
        bool ziffern = true;
        for (int i = 9; i < 12; ++i)
            ziffern = ziffern && t[i].unicode() >= u'0' && t[i].unicode() <= u'9';
        if (ziffern) {
            const qint64 ms = basis + (t[9].unicode() - u'0') * 100 + (t[10].unicode() - u'0') * 10 +
                              (t[11].unicode() - u'0');
            QChar f[12];
            formatiere(ms, trenner3, f);
            if (QStringView(f, 12) == QStringView(text)) ziel = ms;
        }
    }
    return ziel;
}

QChar dritterTrenner(const QString& text, bool punktErlaubt) {
    return punktErlaubt && text.contains(QLatin1Char('.')) ? QLatin1Char('.') : Trenner;
}

double umwandeln(const QString& text, bool punktErlaubt) {
    const qint64 basis = startMs(text);
    const double x0 = alsTagesBruchteil(basis);
    const qint64 ziel = zielMs(text, basis, dritterTrenner(text, punktErlaubt));

    if (ziel >= 0) {
        // First guess: the first step at or past half a millisecond below the target.
        const double abstand = static_cast<double>(ziel - basis);
        int k = abstand <= 0 ? 0 : static_cast<int>(std::ceil((abstand - 0.5) / (Schritt * MsProTag)));
        k = std::clamp(k, 0, SchrittGrenze - 1);
        double x = vorruecken(x0, k);
        // Back while the previous step already reached the target ...
        while (k > 0) {
            const double vorher = vorruecken(x0, k - 1);
            if (msDesTages(vorher) < ziel) break;
            x = vorher;
            --k;
        }
        // ... forward while this one has not.
        while (k < SchrittGrenze && msDesTages(x) < ziel) {
            x += Schritt;
            ++k;
        }
        if (k < SchrittGrenze && msDesTages(x) == ziel) return x;
    }
    return vorruecken(x0, SchrittGrenze) - Korrektur;
}

} // namespace

KonvertierungsFehler::KonvertierungsFehler(const QString& text)
    : plat::Fehler(QStringLiteral("'%1' ist keine gültige Uhrzeit").arg(text)) {}

QString ZeitText(double tagesBruchteil, bool punkt) {
    QString s(12, Qt::Uninitialized);
    formatiere(msDesTages(tagesBruchteil), punkt ? QLatin1Char('.') : Trenner, s.data());
    return s;
}

double Jetzt() {
    return QTime::currentTime().msecsSinceStartOfDay() / MsProTag;
}

double ZeitAusText(const QString& text) {
    return umwandeln(text, true);
}

qint64 MillisekundenAusText(const QString& text) {
    const qint64 basis = startMs(text);
    const qint64 ziel = zielMs(text, basis, dritterTrenner(text, true));
    return ziel >= 0 ? ziel : basis;
}

double TagesBruchteil(qint64 millisekunden) {
    return alsTagesBruchteil(millisekunden);
}

double ZeitAusTextErfassung(const QString& text) {
    return umwandeln(text, false);
}

double ZeitAusTextReferenz(const QString& text, bool punktErlaubt) {
    double x = alsTagesBruchteil(startMs(text));
    const QChar trenner3 = punktErlaubt && text.contains(QLatin1Char('.')) ? QLatin1Char('.') : Trenner;
    int i = 0;
    for (;;) {
        // Formatted into a buffer rather than a new string per step: the same text, and a fair
        // yardstick for the benchmark.
        QChar f[12];
        formatiere(msDesTages(x), trenner3, f);
        const bool treffer = QStringView(f, 12) == QStringView(text);
        if (!treffer) {
            x = x + Schritt;
            ++i;
        }
        if (treffer || i == SchrittGrenze) break;
    }
    if (i == SchrittGrenze) x = x - Korrektur;
    return x;
}

} // namespace zeit
