// The clipboard reader on any text: no crash, hang or sanitizer report, and what it returns keeps
// the readers' promise (every registration has a name, no value has blanks at its ends).
#include "manager/registration/anmeldeleser.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const anmeldung::Meldung& m : anmeldung::ausZwischenablage(text)) {
        if (m[anmeldung::Name].isEmpty()) std::abort();
        for (const QString& w : m)
            if (w != w.trimmed()) std::abort();
        (void)anmeldung::jahrgangLesen(m[anmeldung::Jahrgang]);
        (void)anmeldung::geschlechtLesen(m[anmeldung::Geschlecht]);
        (void)anmeldung::kategorieCode(m[anmeldung::Kategorie]);
    }
    return 0;
}
