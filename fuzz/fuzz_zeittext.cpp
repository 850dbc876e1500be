// The time-of-day texts of both programs on any text: the manager's conversion (point variant
// allowed), the capture station's and the exact millisecond reading. No crash, hang or sanitizer
// report; each conversion gives bit for bit what the literal step loop gives, or refuses the same
// texts; the millisecond reading formats as the conversion does. Then the capture station's texts
// of moments and run times on any double.
#include "capture/zeitspeicher.h"
#include "database/zeittext.h"

#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

std::optional<double> umwandeln(double (*f)(const QString&), const QString& text) {
    try {
        return f(text);
    } catch (const zeit::KonvertierungsFehler&) {
        return std::nullopt;
    }
}

std::optional<double> referenz(const QString& text, bool punkt) {
    try {
        return zeit::ZeitAusTextReferenz(text, punkt);
    } catch (const zeit::KonvertierungsFehler&) {
        return std::nullopt;
    }
}

bool gleich(std::optional<double> a, std::optional<double> b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || std::memcmp(&*a, &*b, sizeof(double)) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size >= sizeof(double)) {
        double d;
        std::memcpy(&d, data, sizeof d);
        const QString z = erfassung::zeitText(d);
        if (z.size() != 12) std::abort();
        (void)erfassung::laufzeitText(d);
        (void)zeit::ZeitText(d, true);
    }
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto manager = umwandeln(zeit::ZeitAusText, text);
    if (!gleich(manager, referenz(text, true))) std::abort();
    const auto station = umwandeln(zeit::ZeitAusTextErfassung, text);
    if (!gleich(station, referenz(text, false))) std::abort();
    if (manager) {
        const qint64 ms = zeit::MillisekundenAusText(text);
        if (ms < 0 || ms >= 86400000) std::abort();
        if (zeit::ZeitText(zeit::TagesBruchteil(ms)) != zeit::ZeitText(*manager)) std::abort();
    } else {
        try {
            (void)zeit::MillisekundenAusText(text);
            std::abort(); // refused by the conversion, read by the millisecond reading
        } catch (const zeit::KonvertierungsFehler&) {
        }
    }
    (void)erfassung::nummerText(text);
    return 0;
}
