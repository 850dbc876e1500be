// The grid: a model over the table's view that reads cells when they are painted, and a view whose
// current row is the table's cursor.
//
// The model keeps no list of records: its rows are the engine's rows (Table::count, recordAt,
// rowOf), each found in O(log n), and values come from Table::recordValue on demand. What it keeps
// is the number of rows the views know, changed only in step with the signals it sends, so that the
// view's idea of the rows always matches rowCount(): a post or a delete becomes a row change,
// insert, move or removal (the engine announces the record's row before and after), and only the
// table's own reset reloads.
#include "platform/dbui/dbui.h"
#include "platform/ui/befehl.h"
#include "platform/ui/messagebox.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>
#include <map>

namespace dbui {

// --- RecordModel -------------------------------------------------------------------------

struct RecordModel::Impl {
    RecordModel* q = nullptr;
    QPointer<tbl::DataSource> source;
    QPointer<tbl::Table> table;
    int anzahl = 0; // rows of records that the views know
    std::vector<tbl::FieldDef> defs;
    bool neueZeile = false; // the table is in Insert: its new record is the extra last row
    bool umbau = false;     // rows are being inserted, moved or removed: see aendertZeilen()
    int zeigerZeile = -1;   // the row whose header shows the cursor's mark
    tbl::State zeigerZustand = tbl::State::Inactive;
    quint32 physischBeiNeu = 0; // records in the file when the insert began
    // Between begin...Rows and end...Rows the engine has its new rows already and the views still
    // the old ones: the old rows are the new ones with record r taken from row neu and put back
    // at row alt (-1: not there).
    struct Wechsel {
        bool aktiv = false;
        tbl::Bookmark r = 0;
        int alt = -1;
        int neu = -1;
    } wechsel;
    std::map<QString, Pruefer> pruefer;
    QPointer<QWidget> fenster;
    std::vector<QMetaObject::Connection> verbindungen;
    // Whether the views want every post (setFolgen), and whether the model let signals of the
    // table pass while it did not follow: it resets once when it follows again.
    bool folgen = true;
    bool zurueck = false;

    // Out of sight or held by a bulk command: the table's signal only marks the model behind.
    bool ruht() {
        if (folgen && !(table && table->inBulk())) return false;
        zurueck = true;
        return true;
    }
    void aufholen() {
        if (!zurueck || !folgen || (table && table->inBulk())) return;
        zurueck = false;
        neuLaden();
    }

    int zeilen() const { return anzahl + (neueZeile ? 1 : 0); }
    bool gueltig(const QModelIndex& i) const {
        return i.isValid() && i.model() == q && !i.parent().isValid() && i.row() < zeilen() &&
               i.column() < int(defs.size());
    }
    bool istNeueZeile(int row) const { return neueZeile && row == anzahl; }
    bool offen() const { return table && table->isOpen(); }

    // The record of a row as the views know it (0 for none, and for the new record's row).
    tbl::Bookmark datensatz(int row) const {
        if (row < 0 || row >= anzahl || !offen()) return 0;
        if (!wechsel.aktiv) return table->recordAt(row);
        if (row == wechsel.alt) return wechsel.r;
        const int ohne = row - (wechsel.alt >= 0 && row > wechsel.alt ? 1 : 0);
        return table->recordAt(ohne + (wechsel.neu >= 0 && ohne >= wechsel.neu ? 1 : 0));
    }
    int zeileVon(tbl::Bookmark r) const {
        if (!offen()) return -1;
        if (wechsel.aktiv && r == wechsel.r) return wechsel.alt;
        const int k = table->rowOf(r);
        if (!wechsel.aktiv || k < 0) return k;
        const int ohne = k - (wechsel.neu >= 0 && k > wechsel.neu ? 1 : 0);
        return ohne + (wechsel.alt >= 0 && ohne >= wechsel.alt ? 1 : 0);
    }

    void neuLaden() {
        Umbau u(*this);
        q->beginResetModel();
        laden();
        q->endResetModel();
        zeiger();
    }
    struct Umbau {
        explicit Umbau(Impl& i) : impl(i) { impl.umbau = true; }
        ~Umbau() { impl.umbau = false; }
        Impl& impl;
    };
    void laden() {
        anzahl = 0;
        defs.clear();
        neueZeile = false;
        wechsel = {};
        if (offen()) {
            anzahl = table->count();
            defs = table->fieldDefs();
            neueZeile = table->state() == tbl::State::Insert;
            physischBeiNeu = table->physicalRecordCount();
        }
        zeigerZeile = -1;
    }

    // The row header marks the cursor's row as a data grid does: ▶ browsing, ✎ editing, * new.
    // The mark is announced by zeigerBewegt, not by headerDataChanged: a view answers that with a
    // layout of all its rows and a new measure of its headers, on every move of the cursor.
    void zeiger() {
        const int neu = offen() ? q->rowOf(table->bookmark()) : -1;
        const tbl::State zustand = offen() ? table->state() : tbl::State::Inactive;
        if (neu == zeigerZeile && zustand == zeigerZustand) return;
        const int alt = zeigerZeile;
        zeigerZeile = neu;
        zeigerZustand = zustand;
        Q_EMIT q->zeigerBewegt(alt >= 0 && alt < zeilen() ? alt : -1, neu != alt ? neu : -1);
    }

    void zeileGeaendert(int row) {
        if (row < 0 || row >= zeilen() || defs.empty()) return;
        Q_EMIT q->dataChanged(q->index(row, 0), q->index(row, int(defs.size()) - 1));
    }

    void zustand() {
        const bool insert = offen() && table->state() == tbl::State::Insert;
        Umbau u(*this);
        if (insert && !neueZeile) {
            q->beginInsertRows({}, anzahl, anzahl);
            neueZeile = true;
            physischBeiNeu = table->physicalRecordCount();
            q->endInsertRows();
        } else if (!insert && neueZeile) {
            // A post of the new record announces it next (recordPosted); only a cancel ends here.
            if (offen() && table->physicalRecordCount() > physischBeiNeu) return;
            q->beginRemoveRows({}, anzahl, anzahl);
            neueZeile = false;
            q->endRemoveRows();
        }
        // An edit began or was dropped: the current row shows the buffer or the file again.
        if (offen() && table->state() != tbl::State::Insert) zeileGeaendert(q->rowOf(table->bookmark()));
        zeiger();
    }

    // One record was posted, from row alt to row neu of the engine (-1: not there). Everything
    // but that record keeps its order; an announcement that does not add up with the rows the
    // views know means the view changed behind our back, and then a reset is the honest answer.
    void gespeichert(tbl::Bookmark r, bool eingefuegt, int alt, int neu) {
        if (!offen() || alt == tbl::Table::RowUnknown || neu == tbl::Table::RowUnknown) {
            neuLaden();
            return;
        }
        // The new record so far was the extra last row; from now on it is r.
        const bool warNeu = eingefuegt && neueZeile;
        const int von = warNeu ? anzahl : alt;
        const int vorher = anzahl + (warNeu ? 1 : 0);
        if (table->count() != vorher - (von >= 0 ? 1 : 0) + (neu >= 0 ? 1 : 0)) {
            neuLaden();
            return;
        }
        Umbau u(*this);
        if (warNeu) {
            neueZeile = false;
            anzahl = vorher;
        }
        if (von < 0 && neu < 0) return;
        wechsel = {true, r, von, neu};
        if (von < 0) {
            q->beginInsertRows({}, neu, neu);
            ++anzahl;
            wechsel.aktiv = false;
            q->endInsertRows();
        } else if (neu < 0) {
            q->beginRemoveRows({}, von, von);
            --anzahl;
            wechsel.aktiv = false;
            q->endRemoveRows();
        } else if (von == neu) {
            wechsel.aktiv = false;
            zeileGeaendert(neu);
        } else {
            q->beginMoveRows({}, von, von, {}, neu > von ? neu + 1 : neu);
            wechsel.aktiv = false;
            q->endMoveRows();
            zeileGeaendert(neu);
        }
        zeigerZeile = -1; // rows moved under the mark: set it anew
        zeiger();
    }

    void geloescht(tbl::Bookmark r, int alt) {
        if (!offen() || alt == tbl::Table::RowUnknown) {
            neuLaden();
            return;
        }
        if (alt < 0 || alt >= anzahl) return;
        if (table->count() != anzahl - 1) {
            neuLaden();
            return;
        }
        Umbau u(*this);
        wechsel = {true, r, alt, -1};
        q->beginRemoveRows({}, alt, alt);
        --anzahl;
        wechsel.aktiv = false;
        q->endRemoveRows();
        zeigerZeile = -1;
        zeiger();
    }

    void feld(int f) {
        if (!offen()) return;
        const int row = q->rowOf(table->bookmark());
        if (row >= 0 && f >= 0 && f < int(defs.size()))
            Q_EMIT q->dataChanged(q->index(row, f), q->index(row, f));
    }

    QVariant wert(int row, int col) const {
        if (istNeueZeile(row)) return table->fieldByIndex(col).value();
        return table->recordValue(datensatz(row), col);
    }
};

RecordModel::RecordModel(tbl::DataSource* source, QObject* parent)
    : QAbstractTableModel(parent), d(std::make_unique<Impl>()) {
    d->q = this;
    d->source = source;
    d->table = source ? source->dataSet() : nullptr;
    if (tbl::Table* t = d->table) {
        auto& v = d->verbindungen;
        v.push_back(connect(t, &tbl::Table::dataReset, this, [this] {
            if (!d->ruht()) d->neuLaden();
        }));
        v.push_back(connect(t, &tbl::Table::recordPosted, this,
                            [this](tbl::Bookmark r, bool eingefuegt, int alt, int neu) {
                                if (!d->ruht()) d->gespeichert(r, eingefuegt, alt, neu);
                            }));
        v.push_back(connect(t, &tbl::Table::recordDeleted, this, [this](tbl::Bookmark r, int alt) {
            if (!d->ruht()) d->geloescht(r, alt);
        }));
        v.push_back(connect(t, &tbl::Table::stateChanged, this, [this] {
            if (!d->ruht()) d->zustand();
        }));
        v.push_back(connect(t, &tbl::Table::fieldChanged, this, [this](int f) {
            if (!d->ruht()) d->feld(f);
        }));
        v.push_back(connect(t, &tbl::Table::recordMoved, this, [this] {
            if (!d->ruht()) d->zeiger();
        }));
        v.push_back(connect(t, &tbl::Table::bulkEnded, this, [this] { d->aufholen(); }));
    }
    d->laden();
}

RecordModel::~RecordModel() {
    for (const auto& c : d->verbindungen)
        disconnect(c);
}

int RecordModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : d->zeilen();
}

int RecordModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(d->defs.size());
}

QVariant RecordModel::data(const QModelIndex& index, int role) const {
    if (!d->gueltig(index)) return {};
    if (!d->offen()) return {};
    const tbl::FieldDef& def = d->defs[size_t(index.column())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        try {
            return anzeigeText(def, d->wert(index.row(), index.column()));
        } catch (const plat::Fehler&) {
            return {}; // a damaged value: the cell stays empty, the grid goes on
        }
    case Qt::TextAlignmentRole:
        if (def.type == tbl::FieldType::Numeric || def.type == tbl::FieldType::Float)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    default:
        return {};
    }
}

QVariant RecordModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < int(d->defs.size()))
        return d->defs[size_t(section)].name;
    if (orientation == Qt::Vertical && role == Qt::DisplayRole && section >= 0 && section < d->zeilen()) {
        if (d->istNeueZeile(section)) return QStringLiteral("*");
        if (section != d->zeigerZeile) return QString();
        return d->zeigerZustand == tbl::State::Edit ? QStringLiteral("✎") : QStringLiteral("▶");
    }
    return {};
}

Qt::ItemFlags RecordModel::flags(const QModelIndex& index) const {
    if (!d->gueltig(index)) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (d->offen() && d->table->openMode() != tbl::OpenMode::ReadOnly) f |= Qt::ItemIsEditable;
    return f;
}

bool RecordModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !d->gueltig(index)) return false;
    tbl::Table* t = d->table;
    if (!t || !t->isOpen()) return false;
    const int col = index.column();
    const tbl::FieldDef def = d->defs[size_t(col)];
    QString text = value.toString();
    const auto p = d->pruefer.find(def.name);
    const Pruefung pruefung = pruefeEingabe(def, text, p == d->pruefer.end() ? Pruefer() : p->second);
    if (!pruefung.gut()) {
        if (pruefung.vorschlag.isEmpty()) {
            ui::error(pruefung.meldung, d->fenster);
            return false;
        }
        if (!ui::confirm(pruefung.meldung, d->fenster)) return false;
        text = pruefung.vorschlag;
    }
    const bool neu = d->istNeueZeile(index.row());
    const tbl::Bookmark r = neu ? 0 : d->datensatz(index.row());
    return ui::befehl(
        [&] {
            if (!neu) {
                if (t->state() == tbl::State::Insert || t->bookmark() != r) t->gotoBookmark(r);
                if (t->state() == tbl::State::Browse) t->edit();
            }
            tbl::Field f = t->fieldByIndex(col);
            schreibeText(f, text);
        },
        d->fenster);
}

int RecordModel::rowOf(tbl::Bookmark record) const {
    if (record == 0) return d->neueZeile ? d->anzahl : -1;
    const int row = d->zeileVon(record);
    return row < d->anzahl ? row : -1;
}

tbl::Bookmark RecordModel::recordAt(int row) const {
    return d->datensatz(row);
}

void RecordModel::setPruefer(const QString& fieldName, Pruefer pruefer) {
    d->pruefer[fieldName.toUpper()] = std::move(pruefer);
}

void RecordModel::setFenster(QWidget* fenster) {
    d->fenster = fenster;
}

bool RecordModel::aendertZeilen() const {
    return d->umbau;
}

void RecordModel::setFolgen(bool folgen) {
    d->folgen = folgen;
    d->aufholen();
}

bool RecordModel::folgt() const {
    return d->folgen;
}

// --- DBGrid ------------------------------------------------------------------------------

namespace {

// A refused cell text is not lost: the editor opens again on that cell with the text in it.
class ZellenDelegate final : public QStyledItemDelegate {
public:
    explicit ZellenDelegate(QAbstractItemView* view) : QStyledItemDelegate(view), m_view(view) {}

    // A cell is one line of text: drawn straight, without the item style's text layout, which costs
    // more than reading the value from the table.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QString text = index.data(Qt::DisplayRole).toString();
        const bool gewaehlt = option.state & QStyle::State_Selected;
        const QPalette::ColorGroup gruppe = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                            : (option.state & QStyle::State_Active) ? QPalette::Active
                                                                                    : QPalette::Inactive;
        if (gewaehlt)
            p->fillRect(option.rect, option.palette.brush(gruppe, QPalette::Highlight));
        else if (option.features & QStyleOptionViewItem::Alternate)
            p->fillRect(option.rect, option.palette.brush(gruppe, QPalette::AlternateBase));
        if (text.isEmpty()) return;
        const QRect r = option.rect.adjusted(4, 0, -4, 0);
        const auto ausrichtung = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
        p->save();
        p->setClipRect(r);
        p->setFont(option.font);
        p->setPen(option.palette.color(gruppe, gewaehlt ? QPalette::HighlightedText : QPalette::Text));
        const QFontMetrics& fm = option.fontMetrics;
        const int y = r.top() + (r.height() - fm.height()) / 2 + fm.ascent();
        const int x = (ausrichtung & Qt::AlignRight) ? r.right() - fm.horizontalAdvance(text) : r.left();
        p->drawText(QPoint(x, y), text);
        p->restore();
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* e = qobject_cast<QLineEdit*>(editor);
        if (e && m_offen.isValid() && m_offen == index) {
            e->setText(m_text);
            m_offen = QPersistentModelIndex();
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        auto* e = qobject_cast<QLineEdit*>(editor);
        if (!e) {
            QStyledItemDelegate::setModelData(editor, model, index);
            return;
        }
        const QString text = e->text();
        if (text == index.data(Qt::EditRole).toString()) return; // nothing changed: no edit begins
        if (model->setData(index, text, Qt::EditRole)) return;
        m_offen = index;
        m_text = text;
        const QPersistentModelIndex wo(index);
        QPointer<QAbstractItemView> view = m_view;
        QTimer::singleShot(0, view, [view, wo] {
            if (!view || !wo.isValid()) return;
            view->setCurrentIndex(wo);
            view->edit(wo);
        });
    }

private:
    QAbstractItemView* m_view;
    mutable QPersistentModelIndex m_offen;
    mutable QString m_text;
};

} // namespace

struct DBGrid::Impl {
    QPointer<tbl::DataSource> source;
    QPointer<tbl::Table> table;
    RecordModel* model = nullptr;
    std::map<QString, Pruefer> pruefer;
    std::vector<QMetaObject::Connection> verbindungen;
    bool folgt = false;        // the grid follows the cursor: its own current change moves nothing
    tbl::Bookmark gefolgt = 0; // the record last followed (scrolled to only when it changes)
    tbl::State gefolgtZustand = tbl::State::Inactive;
    // A hidden grid does no layout work: what it owes is caught up when it is shown.
    bool folgenOffen = false;
    bool breitenOffen = false;
};

namespace {

// The row header shows one mark or none, in rows of one height: its size is set, never measured.
// Measuring means asking the model for the header text of 200 rows and laying each one out.
class ZeilenKopf final : public QHeaderView {
public:
    explicit ZeilenKopf(QWidget* parent) : QHeaderView(Qt::Vertical, parent) {}
    QSize sizeHint() const override { return {width(), defaultSectionSize()}; }
    void zeile(int row) {
        if (row >= 0 && row < count()) updateSection(row);
    }
};

} // namespace

DBGrid::DBGrid(QWidget* parent) : QTableView(parent), d(std::make_unique<Impl>()) {
    setVerticalHeader(new ZeilenKopf(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    setAlternatingRowColors(true);
    setWordWrap(false);
    setItemDelegate(new ZellenDelegate(this));
    // Every row has the same height, so that the view never measures rows (100,000 of them).
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

DBGrid::~DBGrid() {
    for (const auto& c : d->verbindungen)
        disconnect(c);
}

void DBGrid::setDataSource(tbl::DataSource* source) {
    for (const auto& c : d->verbindungen)
        disconnect(c);
    d->verbindungen.clear();
    RecordModel* alt = d->model;
    d->source = source;
    d->table = source ? source->dataSet() : nullptr;
    d->model = new RecordModel(source, this);
    d->model->setFenster(this);
    for (const auto& [name, p] : d->pruefer)
        d->model->setPruefer(name, p);
    // Out of sight the model waits: it follows the table post by post only while the grid shows.
    d->model->setFolgen(isVisible());
    setModel(d->model);
    delete alt;
    // A reset leaves no row selected; the cursor's row is selected again (when the grid shows).
    connect(d->model, &QAbstractItemModel::modelReset, this, [this] {
        d->gefolgt = 0;
        folgen();
    });
    connect(d->model, &RecordModel::zeigerBewegt, this, [this](int alt, int neu) {
        if (!isVisible()) return; // painted anew when shown
        auto* kopf = static_cast<ZeilenKopf*>(verticalHeader());
        kopf->zeile(alt);
        kopf->zeile(neu);
    });
    if (tbl::Table* t = d->table) {
        // Connected after the model, so the model has its rows before the grid looks for the cursor.
        auto& v = d->verbindungen;
        v.push_back(connect(t, &tbl::Table::recordMoved, this, [this] { folgen(); }));
        v.push_back(connect(t, &tbl::Table::stateChanged, this, [this] { folgen(); }));
        v.push_back(connect(t, &tbl::Table::dataReset, this, [this] {
            spaltenBreiten();
            d->gefolgt = 0;
            folgen();
        }));
        v.push_back(connect(t, &tbl::Table::recordPosted, this, [this] { folgen(); }));
        v.push_back(connect(t, &tbl::Table::recordDeleted, this, [this] { folgen(); }));
        // The model has caught up first (it was connected before): the grid follows once.
        v.push_back(connect(t, &tbl::Table::bulkEnded, this, [this] {
            if (d->breitenOffen) spaltenBreiten();
            if (!d->folgenOffen) return;
            d->gefolgt = 0;
            folgen();
        }));
    }
    spaltenBreiten();
    folgen();
}

tbl::DataSource* DBGrid::dataSource() const {
    return d->source;
}

RecordModel* DBGrid::recordModel() const {
    return d->model;
}

void DBGrid::setPruefer(const QString& fieldName, Pruefer pruefer) {
    d->pruefer[fieldName.toUpper()] = pruefer;
    if (d->model) d->model->setPruefer(fieldName, std::move(pruefer));
}

// Widths from the field definitions, never from the values: measuring would read every record.
void DBGrid::spaltenBreiten() {
    tbl::Table* t = d->table;
    if (!t || !t->isOpen() || !d->model) return;
    if (!isVisible() || t->inBulk()) {
        d->breitenOffen = true;
        return;
    }
    d->breitenOffen = false;
    const QFontMetrics fm(font());
    const int ziffer = fm.horizontalAdvance(QLatin1Char('0'));
    const auto& defs = t->fieldDefs();
    for (int c = 0; c < int(defs.size()) && c < d->model->columnCount(); ++c) {
        const tbl::FieldDef& def = defs[size_t(c)];
        int zeichen = def.length;
        if (def.type == tbl::FieldType::Logical) zeichen = 6;
        if (def.type == tbl::FieldType::Date) zeichen = 10;
        if (def.type == tbl::FieldType::Memo) zeichen = 24;
        zeichen = std::clamp(zeichen, 3, 20);
        const int titel = QFontMetrics(horizontalHeader()->font()).horizontalAdvance(def.name) + 16;
        setColumnWidth(c, std::max(titel, zeichen * ziffer + 12));
    }
    verticalHeader()->setFixedWidth(fm.horizontalAdvance(QStringLiteral("▶")) + 14);
}

void DBGrid::folgen() {
    tbl::Table* t = d->table;
    if (!t || !d->model || !selectionModel()) return;
    if (!t->isOpen()) return;
    // Hidden (the other view of a window, a window not open): selecting and scrolling would lay
    // out the view at a size it may not have when shown. Shown, it follows once. While a bulk
    // command holds the table, the model keeps the rows from before: it follows when the hold ends.
    if (!isVisible() || t->inBulk()) {
        d->folgenOffen = true;
        return;
    }
    folgenJetzt();
}

void DBGrid::folgenJetzt() {
    tbl::Table* t = d->table;
    if (!t || !d->model || !selectionModel() || !t->isOpen()) return;
    // Out of sight (anzeigen) the row is selected, and bringing it into sight is still owed.
    const bool sichtbar = isVisible();
    d->folgenOffen = !sichtbar;
    const tbl::Bookmark b = t->bookmark();
    const int row = d->model->rowOf(b);
    const bool bewegt = b != d->gefolgt || t->state() != d->gefolgtZustand;
    // A record just begun is filled from its first field, whatever column was current before.
    const bool neuBegonnen = t->state() == tbl::State::Insert && d->gefolgtZustand != tbl::State::Insert;
    if (sichtbar) {
        d->gefolgt = b;
        d->gefolgtZustand = t->state();
    }
    d->folgt = true;
    if (row >= 0) {
        const int spalte = currentIndex().isValid() && !neuBegonnen ? currentIndex().column() : 0;
        const QModelIndex ziel = d->model->index(row, spalte);
        if (currentIndex() != ziel || !selectionModel()->isSelected(ziel))
            selectionModel()->setCurrentIndex(ziel, QItemSelectionModel::ClearAndSelect |
                                                        QItemSelectionModel::Rows);
        // Only as far as needed to show the row, and not at all when it is in sight.
        if (bewegt && sichtbar) scrollTo(ziel, QAbstractItemView::EnsureVisible);
    } else if (selectionModel()->hasSelection()) {
        selectionModel()->clearSelection();
    }
    d->folgt = false;
}

void DBGrid::showEvent(QShowEvent* event) {
    QTableView::showEvent(event);
    if (d->breitenOffen) spaltenBreiten();
    if (d->model) d->model->setFolgen(true); // resets when it is behind, and the grid follows then
    if (d->folgenOffen) folgen();
}

void DBGrid::hideEvent(QHideEvent* event) {
    QTableView::hideEvent(event);
    // Out of sight (not merely minimized): the rows wait until the grid shows again.
    if (!isVisible() && d->model) d->model->setFolgen(false);
}

void DBGrid::verticalScrollbarValueChanged(int value) {
    if (!d->folgt) QTableView::verticalScrollbarValueChanged(value);
}

void DBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // A current row that moves because rows came or went is no choice of the user.
    if (d->folgt || !current.isValid() || !d->model || d->model->aendertZeilen()) return;
    if (previous.isValid() && previous.row() == current.row()) return;
    tbl::Table* t = d->table;
    if (!t || !t->isOpen()) return;
    const tbl::Bookmark r = d->model->recordAt(current.row());
    if (r == 0) return; // the new record's row: the cursor is on it already
    if (t->state() != tbl::State::Insert && t->bookmark() == r) return;
    if (!ui::befehl([&] { t->gotoBookmark(r); }, this))
        QTimer::singleShot(0, this, [this] { folgen(); }); // refused: back to the cursor's row
}

QModelIndex DBGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
    if (cursorAction != MoveNext && cursorAction != MovePrevious)
        return QTableView::moveCursor(cursorAction, modifiers);
    // Within the row only: Qt would wrap into the next or previous record (or from the last row to
    // the first), and the next typed character would overwrite a saved record nobody chose.
    const QModelIndex jetzt = currentIndex();
    if (!jetzt.isValid() || !model()) return {};
    const int schritt = cursorAction == MoveNext ? 1 : -1;
    for (int c = jetzt.column() + schritt; c >= 0 && c < model()->columnCount(); c += schritt)
        if (!isColumnHidden(c)) return model()->index(jetzt.row(), c);
    return {};
}

void DBGrid::keyPressEvent(QKeyEvent* event) {
    tbl::Table* t = d->table;
    if (!t || !t->isOpen() || state() == QAbstractItemView::EditingState) {
        QTableView::keyPressEvent(event);
        return;
    }
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool bearbeitet = t->state() == tbl::State::Edit || t->state() == tbl::State::Insert;
    if (event->key() == Qt::Key_Insert && mods == Qt::NoModifier) {
        ui::befehl([t] { t->insert(); }, this);
        return;
    }
    if (event->key() == Qt::Key_Delete && mods == Qt::ControlModifier) {
        ui::befehl(
            [&] {
                if (!t->isEmpty() && ui::confirm(QStringLiteral("Datensatz löschen?"), this))
                    t->deleteRecord();
            },
            this);
        return;
    }
    if (event->key() == Qt::Key_Escape && mods == Qt::NoModifier && bearbeitet) {
        ui::befehl([t] { t->cancel(); }, this);
        return;
    }
    if (event->key() == Qt::Key_Down && mods == Qt::NoModifier && t->state() != tbl::State::Insert &&
        currentIndex().isValid() && currentIndex().row() == d->model->rowCount() - 1) {
        ui::befehl([t] { t->append(); }, this);
        return;
    }
    // A typed character edits the current cell. Right after a click on that cell Qt still waits
    // for a double click and meanwhile takes the character as a search in the column: that would
    // move the cursor to another record and put the next character into that record's cell.
    const QModelIndex zelle = currentIndex();
    const bool zeichen = !event->text().isEmpty() && event->text().at(0).isPrint() &&
                         !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (zeichen && zelle.isValid() && (model()->flags(zelle) & Qt::ItemIsEditable)) {
        if (!edit(zelle, AnyKeyPressed, event) && edit(zelle, DoubleClicked, nullptr)) {
            // The wait is over and the editor open (its text selected): the character replaces it.
            if (QWidget* editor = indexWidget(zelle))
                QCoreApplication::sendEvent(editor->focusProxy() ? editor->focusProxy() : editor, event);
        }
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

} // namespace dbui
