#include "platform/dbui/feldbindung.h"

#include "platform/ui/befehl.h"
#include "platform/ui/messagebox.h"

#include <QEvent>
#include <QWidget>

namespace dbui {

namespace {

// Sets a flag for the lifetime of a scope, also when it is left by an exception.
class Schalter {
public:
    explicit Schalter(bool& flag) : m_flag(flag), m_alt(flag) { m_flag = true; }
    ~Schalter() { m_flag = m_alt; }
    Schalter(const Schalter&) = delete;
    Schalter& operator=(const Schalter&) = delete;

private:
    bool& m_flag;
    bool m_alt;
};

} // namespace

FeldBindung::FeldBindung(QWidget* widget) {
    setWidget(widget);
}

void FeldBindung::setWidget(QWidget* widget) {
    if (m_widget) m_widget->removeEventFilter(this);
    m_widget = widget;
    if (m_widget) m_widget->installEventFilter(this);
}

bool FeldBindung::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_widget && event->type() == QEvent::Show && m_offen) aktualisieren();
    return false;
}

FeldBindung::~FeldBindung() {
    if (m_table && m_handlerId != 0) m_table->removeUpdateHandler(m_handlerId);
}

void FeldBindung::setSource(tbl::DataSource* source) {
    disconnect(m_cDaten);
    disconnect(m_cFeld);
    disconnect(m_cHalt);
    m_source = source;
    if (source) {
        m_cDaten = connect(source, &tbl::DataSource::dataChanged, this, [this] {
            verbinden();
            if (!m_beginnt) aktualisieren();
        });
        m_cFeld = connect(source, &tbl::DataSource::fieldChanged, this, [this](int index) {
            if (m_beginnt || !m_table || !m_table->isOpen()) return;
            if (index == m_table->fieldIndex(m_fieldName)) aktualisieren();
        });
        m_cHalt = connect(source, &tbl::DataSource::bulkEnded, this, [this] {
            verbinden();
            // A text the command could not take (refused when it settled the record, which is
            // still pending) stays for the user to mend.
            const bool offen =
                m_table && (m_table->state() == tbl::State::Edit || m_table->state() == tbl::State::Insert);
            if (m_geaendert && offen) return;
            aktualisieren();
        });
    }
    verbinden();
    aktualisieren();
}

void FeldBindung::setFieldName(const QString& name) {
    m_fieldName = name;
    aktualisieren();
}

// The data source may be pointed at another table at any time; the update handler goes with it.
void FeldBindung::verbinden() {
    tbl::Table* t = m_source ? m_source->dataSet() : nullptr;
    if (t == m_table.data() && (t == nullptr || m_handlerId != 0)) return;
    if (m_table && m_handlerId != 0) m_table->removeUpdateHandler(m_handlerId);
    m_handlerId = 0;
    m_table = t;
    if (t) m_handlerId = t->addUpdateHandler([this] { handler(); });
}

tbl::Table* FeldBindung::table() const {
    return m_source ? m_source->dataSet() : nullptr;
}

tbl::Field FeldBindung::field() const {
    tbl::Table* t = table();
    if (!t || !t->isOpen() || m_fieldName.isEmpty() || !t->hasField(m_fieldName)) return {};
    return tbl::Field(t, m_fieldName);
}

void FeldBindung::aktualisieren() {
    // Out of sight, or held by a bulk command: nobody would see the value, and setting it would
    // lay out its text once per record of a walk. The control shows it when it comes into sight
    // or the hold ends.
    const tbl::Table* t = table();
    if (anzeigen && (!m_widget || !m_widget->isVisible() || (t && t->inBulk()))) {
        m_geaendert = false;
        m_offen = true;
        return;
    }
    jetztAnzeigen();
}

void FeldBindung::jetztAnzeigen() {
    m_geaendert = false;
    m_offen = false;
    if (!anzeigen) return;
    Schalter s(m_zeigt);
    anzeigen();
}

bool FeldBindung::aenderungBeginnen() {
    if (m_zeigt) return false;
    verbinden();
    tbl::Table* t = table();
    if (!field().isValid()) return false;
    m_geaendert = true;
    if (t->state() != tbl::State::Browse) return true;
    bool ok = false;
    {
        Schalter s(m_beginnt);
        ok = ui::befehl([t] { t->edit(); }, m_widget);
    }
    if (!ok) aktualisieren();
    return ok;
}

// Returns true when text (perhaps replaced by the text without accents) may be written. Outside
// the handler a refusal is shown here; inside it the refusal is thrown, and the command that
// posted shows it. The question about the text without accents is asked in both cases, since
// only the user can answer it.
bool FeldBindung::pruefenUndFragen(QString& text, bool imHandler) {
    const tbl::Field f = field();
    const Pruefung p = pruefeEingabe(f.def(), text, m_pruefer);
    if (p.gut()) return true;
    if (m_prueft) { // a box about this control is already open
        if (imHandler) throw tbl::TableError(p.grund);
        return false;
    }
    Schalter s(m_prueft);
    if (!p.vorschlag.isEmpty()) {
        if (ui::confirm(p.meldung, m_widget)) {
            text = p.vorschlag;
            if (eingabeSetzen) {
                Schalter z(m_zeigt);
                eingabeSetzen(text);
            }
            return true;
        }
        if (imHandler) throw tbl::TableError(p.grund);
        return false;
    }
    if (imHandler) throw tbl::TableError(p.meldung);
    ui::error(p.meldung, m_widget);
    return false;
}

bool FeldBindung::schreibenWert(const std::function<void(tbl::Field&)>& setzen) {
    verbinden();
    tbl::Field f = field();
    if (!f.isValid()) {
        aktualisieren();
        return false;
    }
    tbl::Table* t = table();
    const bool ok = ui::befehl(
        [&] {
            if (t->state() == tbl::State::Browse) {
                Schalter s(m_beginnt);
                t->edit();
            }
            setzen(f);
        },
        m_widget);
    aktualisieren();
    return ok;
}

bool FeldBindung::schreiben(const QString& text) {
    if (!field().isValid()) {
        aktualisieren();
        return false;
    }
    QString t = text;
    if (!pruefenUndFragen(t, false)) {
        aktualisieren();
        return false;
    }
    return schreibenWert([&t](tbl::Field& f) { schreibeText(f, t); });
}

bool FeldBindung::uebernehmen() {
    if (!m_geaendert || !eingabe || m_prueft) return !m_geaendert;
    if (!field().isValid()) return false;
    QString text = eingabe();
    if (!pruefenUndFragen(text, false)) return false;
    tbl::Table* t = table();
    tbl::Field f = field();
    const bool ok = ui::befehl(
        [&] {
            if (t->state() == tbl::State::Browse) {
                Schalter s(m_beginnt);
                t->edit();
            }
            schreibeText(f, text);
        },
        m_widget);
    if (ok) aktualisieren(); // shows the value as stored ("012" -> "12")
    return ok;
}

void FeldBindung::handler() {
    if (!m_geaendert || !eingabe) return;
    tbl::Field f = field();
    if (!f.isValid()) return;
    QString text = eingabe();
    pruefenUndFragen(text, true);
    schreibeText(f, text);
    m_geaendert = false;
}

} // namespace dbui
