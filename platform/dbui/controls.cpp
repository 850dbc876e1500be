// The bound controls: each is a plain Qt widget plus a FeldBindung that does the table work.
#include "platform/dbui/dbui.h"
#include "platform/dbui/feldbindung.h"
#include "platform/ui/befehl.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QFocusEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>

namespace dbui {

namespace {

// The field's value as the control shows it; a value the engine cannot read shows as nothing
// rather than stopping the window (typing a new one replaces it).
QString feldText(const tbl::Field& f) {
    if (!f.isValid()) return {};
    try {
        return anzeigeText(f.def(), f.value());
    } catch (const plat::Fehler&) {
        return {};
    }
}

// Whether a line edit already shows text exactly as setText(text) would leave it: the same text,
// nothing typed and nothing to undo or redo. Setting it again would lay the text out anew, which is
// most of what a move to the next record costs in a form; the cursor is set by the caller.
bool zeigtSchon(const QLineEdit* e, const QString& text) {
    return e->text() == text && !e->isModified() && !e->isUndoAvailable() && !e->isRedoAvailable();
}

// Leaving a control for another one commits its text; the window losing activation (a message
// box, another program) or a drop-down opening does not.
bool verlaesstSteuerelement(const QFocusEvent* e) {
    return e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason;
}

} // namespace

// --- catching up by hand ---------------------------------------------------------------

void anzeigen(QWidget* bereich) {
    if (!bereich) return;
    QList<QWidget*> alle = bereich->findChildren<QWidget*>();
    alle.prepend(bereich);
    for (QWidget* w : alle) {
        if (auto* feld = dynamic_cast<DatenFeld*>(w)) feld->m_bindung->jetztAnzeigen();
        if (auto* navigator = qobject_cast<DBNavigator*>(w)) navigator->aktualisieren();
        if (auto* grid = qobject_cast<DBGrid*>(w); grid && grid->recordModel()) {
            RecordModel* m = grid->recordModel();
            const bool folgt = m->folgt();
            m->setFolgen(true); // resets when it is behind
            m->setFolgen(folgt);
            grid->folgenJetzt();
        }
    }
}

// --- DatenFeld ---------------------------------------------------------------------------

DatenFeld::DatenFeld() : m_bindung(std::make_unique<FeldBindung>(nullptr)) {}
DatenFeld::~DatenFeld() = default;

void DatenFeld::setDataSource(tbl::DataSource* source) {
    m_bindung->setSource(source);
}
tbl::DataSource* DatenFeld::dataSource() const {
    return m_bindung->source();
}
void DatenFeld::setDataField(const QString& fieldName) {
    m_bindung->setFieldName(fieldName);
}
QString DatenFeld::dataField() const {
    return m_bindung->fieldName();
}
tbl::Field DatenFeld::field() const {
    return m_bindung->field();
}
void DatenFeld::setPruefer(Pruefer pruefer) {
    m_bindung->setPruefer(std::move(pruefer));
}
bool DatenFeld::uebernehmen() {
    return m_bindung->uebernehmen();
}

// --- DBEdit ------------------------------------------------------------------------------

DBEdit::DBEdit(QWidget* parent) : QLineEdit(parent) {
    m_bindung->setWidget(this);
    m_bindung->anzeigen = [this] {
        const QString text = feldText(m_bindung->field());
        if (!zeigtSchon(this, text)) setText(text);
        setCursorPosition(0);
    };
    m_bindung->eingabe = [this] { return text(); };
    m_bindung->eingabeSetzen = [this](const QString& t) { setText(t); };
    connect(this, &QLineEdit::textEdited, this, [this] { m_bindung->aenderungBeginnen(); });
    connect(this, &QLineEdit::returnPressed, this, [this] { m_bindung->uebernehmen(); });
}

DBEdit::~DBEdit() = default;

void DBEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (!verlaesstSteuerelement(event) || m_bindung->uebernehmen()) return;
    // Refused: back into the control, so that the user mends the text.
    QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
}

// --- DBMemo ------------------------------------------------------------------------------

DBMemo::DBMemo(QWidget* parent) : QPlainTextEdit(parent) {
    m_bindung->setWidget(this);
    m_bindung->anzeigen = [this] {
        const QString text = feldText(m_bindung->field());
        // As setPlainText would leave it: the same text, nothing to undo, at its start.
        const QTextDocument* doc = document();
        const QTextCursor c = textCursor();
        if (!doc->isModified() && !doc->isUndoAvailable() && !doc->isRedoAvailable() && c.position() == 0 &&
            !c.hasSelection() && verticalScrollBar()->value() == 0 && horizontalScrollBar()->value() == 0 &&
            toPlainText() == text)
            return;
        setPlainText(text);
    };
    m_bindung->eingabe = [this] { return toPlainText(); };
    m_bindung->eingabeSetzen = [this](const QString& t) { setPlainText(t); };
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_bindung->zeigtGerade() && !m_bindung->geaendert()) m_bindung->aenderungBeginnen();
    });
}

DBMemo::~DBMemo() = default;

void DBMemo::focusOutEvent(QFocusEvent* event) {
    QPlainTextEdit::focusOutEvent(event);
    if (!verlaesstSteuerelement(event) || m_bindung->uebernehmen()) return;
    QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
}

// --- DBCheckBox --------------------------------------------------------------------------

DBCheckBox::DBCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
    m_bindung->setWidget(this);
    m_bindung->anzeigen = [this] {
        const tbl::Field f = m_bindung->field();
        bool an = false;
        if (f.isValid()) ui::befehl([&] { an = f.asBoolean(); }, this);
        setChecked(an);
    };
    connect(this, &QCheckBox::clicked, this,
            [this](bool an) { m_bindung->schreibenWert([an](tbl::Field& f) { f.setAsBoolean(an); }); });
}

DBCheckBox::~DBCheckBox() = default;

// --- DBRadioGroup ------------------------------------------------------------------------

struct DBRadioGroup::Impl {
    QButtonGroup* gruppe = nullptr;
    QGridLayout* layout = nullptr;
    QStringList werte;
    int spalten = 1;
    QMetaObject::Connection fokus;
};

DBRadioGroup::DBRadioGroup(const QString& title, QWidget* parent)
    : QGroupBox(title, parent), d(std::make_unique<Impl>()) {
    m_bindung->setWidget(this);
    d->gruppe = new QButtonGroup(this);
    d->layout = new QGridLayout(this);
    m_bindung->anzeigen = [this] {
        const tbl::Field f = m_bindung->field();
        const int i = f.isValid() ? int(d->werte.indexOf(feldText(f).trimmed())) : -1;
        if (i >= 0 && d->gruppe->button(i)) {
            d->gruppe->button(i)->setChecked(true);
            return;
        }
        // An exclusive group cannot show "none" without letting go of exclusiveness for a moment.
        d->gruppe->setExclusive(false);
        for (QAbstractButton* b : d->gruppe->buttons())
            b->setChecked(false);
        d->gruppe->setExclusive(true);
    };
    connect(d->gruppe, &QButtonGroup::idClicked, this, [this](int id) {
        if (id >= 0 && id < d->werte.size()) m_bindung->schreiben(d->werte[id]);
    });
    d->fokus = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* alt, QWidget* neu) {
        if (!alt || !neu || neu->window() != window()) return;
        const bool warDrin = alt == this || isAncestorOf(alt);
        const bool istDrin = neu == this || isAncestorOf(neu);
        if (warDrin && !istDrin) Q_EMIT verlassen();
    });
}

DBRadioGroup::~DBRadioGroup() {
    // The focus moves while the widget dies; the connection must be gone by then.
    disconnect(d->fokus);
}

void DBRadioGroup::setItems(const QStringList& texts, const QStringList& values) {
    for (QAbstractButton* b : d->gruppe->buttons()) {
        d->gruppe->removeButton(b);
        delete b;
    }
    d->werte = values;
    for (int i = 0; i < texts.size(); ++i) {
        auto* b = new QRadioButton(texts[i], this);
        d->gruppe->addButton(b, i);
        d->layout->addWidget(b, i / d->spalten, i % d->spalten);
    }
    m_bindung->aktualisieren();
}

void DBRadioGroup::setSpalten(int spalten) {
    d->spalten = std::max(1, spalten);
    const QList<QAbstractButton*> knoepfe = d->gruppe->buttons();
    for (QAbstractButton* b : knoepfe)
        d->layout->removeWidget(b);
    for (QAbstractButton* b : knoepfe) {
        const int i = d->gruppe->id(b);
        d->layout->addWidget(b, i / d->spalten, i % d->spalten);
    }
}

int DBRadioGroup::itemIndex() const {
    return d->gruppe->checkedId();
}

QAbstractButton* DBRadioGroup::button(int index) const {
    return d->gruppe->button(index);
}

// --- DBComboBox --------------------------------------------------------------------------

DBComboBox::DBComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    m_bindung->setWidget(this);
    m_bindung->anzeigen = [this] {
        const QString text = feldText(m_bindung->field());
        if (zeigtSchon(lineEdit(), text))
            lineEdit()->end(false); // where setEditText leaves the cursor
        else
            setEditText(text);
    };
    m_bindung->eingabe = [this] { return currentText(); };
    m_bindung->eingabeSetzen = [this](const QString& t) { setEditText(t); };
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { m_bindung->aenderungBeginnen(); });
    connect(lineEdit(), &QLineEdit::returnPressed, this, [this] { m_bindung->uebernehmen(); });
    // A list item chosen is written at once.
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (index < 0) return;
        if (m_bindung->schreiben(itemText(index))) return;
        setEditText(itemText(index)); // refused: the user sees what was refused and may mend it
    });
}

DBComboBox::~DBComboBox() = default;

void DBComboBox::setItems(const QStringList& items) {
    const QString text = currentText();
    const bool geaendert = m_bindung->geaendert();
    {
        const QSignalBlocker b(this);
        clear();
        addItems(items);
        setCurrentIndex(-1);
        setEditText(text);
    }
    if (!geaendert) m_bindung->aktualisieren();
}

void DBComboBox::focusOutEvent(QFocusEvent* event) {
    QComboBox::focusOutEvent(event);
    if (!verlaesstSteuerelement(event) || m_bindung->uebernehmen()) return;
    QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
}

// --- DBLookupComboBox --------------------------------------------------------------------

struct DBLookupComboBox::Impl {
    QPointer<tbl::DataSource> liste;
    QString listFeld;
    QString schluesselFeld;
    std::vector<QMetaObject::Connection> verbindungen;
    QPointer<tbl::Table> listTabelle;
    // What the list holds now, shown texts and keys by row: a list table that shows the same rows
    // again (a filter switched off and on) leaves the list alone.
    QStringList texte, schluessel;
    // The list table changed while the box was out of sight or the list table held: the list is
    // filled when it is next shown or needed.
    bool listeOffen = false;
};

DBLookupComboBox::DBLookupComboBox(QWidget* parent) : QComboBox(parent), d(std::make_unique<Impl>()) {
    setEditable(false);
    m_bindung->setWidget(this);
    m_bindung->anzeigen = [this] {
        if (d->listeOffen) listeFuellen();
        const tbl::Field f = m_bindung->field();
        setCurrentIndex(f.isValid() ? findData(feldText(f).trimmed()) : -1);
    };
    // Chosen from the list, by the arrow keys or by typing a beginning: Qt reports all as activated.
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (index < 0) return;
        const QString key = itemData(index).toString();
        const tbl::Field f = m_bindung->field();
        if (!f.isValid()) return;
        if (feldText(f).trimmed() != key && !m_bindung->schreiben(key)) return;
        ui::befehl([&] { Q_EMIT gewaehlt(key); }, this);
    });
}

// Typing the beginning of the row already shown chooses that row again. Qt's own search reports
// only a change of row, so a fee typed by hand would survive choosing its category once more.
void DBLookupComboBox::keyPressEvent(QKeyEvent* event) {
    const int vorher = currentIndex();
    QComboBox::keyPressEvent(event);
    const QString text = event->text();
    if (vorher < 0 || currentIndex() != vorher || text.isEmpty() || !text.at(0).isPrint()) return;
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return;
    if (itemText(vorher).startsWith(text, Qt::CaseInsensitive)) Q_EMIT activated(vorher);
}

DBLookupComboBox::~DBLookupComboBox() {
    for (const auto& c : d->verbindungen)
        disconnect(c);
}

void DBLookupComboBox::setListSource(tbl::DataSource* source) {
    for (const auto& c : d->verbindungen)
        disconnect(c);
    d->verbindungen.clear();
    d->liste = source;
    d->listTabelle = source ? source->dataSet() : nullptr;
    if (tbl::Table* t = d->listTabelle) {
        // Its order, filter or records changed: the list is what the table now shows. A move of
        // its cursor alone changes nothing here.
        // Out of sight, or while a bulk command holds the list table, the list waits.
        const auto neu = [this] {
            if (isVisible() && !(d->listTabelle && d->listTabelle->inBulk()))
                fuellen();
            else
                d->listeOffen = true;
        };
        d->verbindungen.push_back(connect(t, &tbl::Table::dataReset, this, neu));
        d->verbindungen.push_back(connect(t, &tbl::Table::recordPosted, this, neu));
        d->verbindungen.push_back(connect(t, &tbl::Table::recordDeleted, this, neu));
        d->verbindungen.push_back(connect(t, &tbl::Table::bulkEnded, this, [this] {
            if (d->listeOffen && isVisible()) fuellen();
        }));
    }
    fuellen();
}

void DBLookupComboBox::showEvent(QShowEvent* event) {
    QComboBox::showEvent(event);
    if (d->listeOffen) fuellen();
}

void DBLookupComboBox::setListField(const QString& fieldName) {
    d->listFeld = fieldName;
    fuellen();
}

void DBLookupComboBox::setKeyField(const QString& fieldName) {
    d->schluesselFeld = fieldName;
    fuellen();
}

void DBLookupComboBox::fuellen() {
    if (listeFuellen()) m_bindung->aktualisieren();
}

bool DBLookupComboBox::listeFuellen() {
    d->listeOffen = false;
    QStringList texte, schluessel;
    tbl::Table* t = d->listTabelle;
    const QString zeige = d->listFeld;
    const QString feld = d->schluesselFeld.isEmpty() ? d->listFeld : d->schluesselFeld;
    if (t && t->isOpen() && t->hasField(zeige) && t->hasField(feld)) {
        const int zi = t->fieldIndex(zeige);
        const int si = t->fieldIndex(feld);
        const tbl::FieldDef zdef = t->fieldDefs()[size_t(zi)];
        const tbl::FieldDef sdef = t->fieldDefs()[size_t(si)];
        const bool ok = ui::befehl(
            [&] {
                for (tbl::Bookmark r : t->visibleRecords()) {
                    texte << anzeigeText(zdef, t->recordValue(r, zi));
                    schluessel << anzeigeText(sdef, t->recordValue(r, si)).trimmed();
                }
            },
            this);
        if (!ok) { // as far as it could be read
            const qsizetype n = std::min(texte.size(), schluessel.size());
            texte.resize(n);
            schluessel.resize(n);
        }
    }
    if (count() != d->texte.size()) { // items changed behind our back: start from nothing
        const QSignalBlocker b(this);
        clear();
        d->texte.clear();
        d->schluessel.clear();
    }
    // Only the rows that differ are replaced: a filter switched on or off mostly takes rows away
    // from one end or the middle of the list, or puts them back, and keeps the others.
    const qsizetype alt = d->texte.size();
    const qsizetype neu = texte.size();
    const auto gleich = [&](qsizetype a, qsizetype n) {
        return d->texte[a] == texte[n] && d->schluessel[a] == schluessel[n];
    };
    qsizetype vorne = 0;
    while (vorne < alt && vorne < neu && gleich(vorne, vorne))
        ++vorne;
    qsizetype hinten = 0;
    while (hinten < alt - vorne && hinten < neu - vorne && gleich(alt - 1 - hinten, neu - 1 - hinten))
        ++hinten;
    if (vorne == alt && vorne == neu) return false; // the same rows: nothing to do
    if (auto* m = qobject_cast<QStandardItemModel*>(model())) {
        const QSignalBlocker b(this);
        if (alt - vorne - hinten > 0) m->removeRows(int(vorne), int(alt - vorne - hinten));
        QList<QStandardItem*> zeilen;
        for (qsizetype i = vorne; i < neu - hinten; ++i) {
            auto* zeile = new QStandardItem(texte[i]);
            zeile->setData(schluessel[i], Qt::UserRole);
            zeilen << zeile;
        }
        // In one insertion: one announcement to the list's view, not one per row.
        if (!zeilen.isEmpty()) m->invisibleRootItem()->insertRows(int(vorne), zeilen);
    } else {
        const QSignalBlocker b(this);
        clear();
        for (qsizetype i = 0; i < neu; ++i)
            addItem(texte[i], schluessel[i]);
    }
    d->texte = std::move(texte);
    d->schluessel = std::move(schluessel);
    return true;
}

} // namespace dbui
