#pragma once
// The one error type of the programs: every exception they throw on purpose carries the German
// message that the user sees. The command wrapper (ui::befehl) shows it in the error box.
#include <QString>

#include <exception>
#include <stdexcept>
#include <vector>

namespace plat {

class Fehler : public std::runtime_error {
public:
    explicit Fehler(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// The text of any exception for a message or a report line: a Fehler's German message, else what
// the library says.
inline QString grund(const std::exception& e) {
    if (const auto* f = dynamic_cast<const Fehler*>(&e)) return f->message();
    return QString::fromLocal8Bit(e.what());
}

// Where a failure is swallowed on purpose (a destructor, the clean-up after another error), it still
// leaves a trace: one line on stderr, "<wobei>: <the German message>". Call it only inside a catch
// block, so that the catch stays one line; it never throws.
void verschluckt(const char* wobei) noexcept;
// The same trace for a failure that is no exception (a clean-up step the system refused): the line
// as given, its line breaks made blanks.
void spur(const QString& zeile) noexcept;

// What a layer without windows hands its caller to show when its work went on or ended without an
// exception: the start-up's messages, the warnings of a repair. The caller shows them in this
// order (ui::zeigen).
struct Meldung {
    enum class Art { Fehler, Warnung, Information };
    Art art = Art::Fehler;
    QString text;
    bool operator==(const Meldung&) const = default;
};
using Meldungen = std::vector<Meldung>;

} // namespace plat
