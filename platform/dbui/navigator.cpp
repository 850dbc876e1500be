#include "platform/dbui/dbui.h"
#include "platform/ui/befehl.h"
#include "platform/ui/messagebox.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QToolButton>

#include <array>

namespace dbui {

namespace {

using Knopf = DBNavigator::Knopf;

QString hinweis(Knopf k) {
    switch (k) {
    case Knopf::First:
        return QStringLiteral("Erster Datensatz");
    case Knopf::Prior:
        return QStringLiteral("Vorheriger Datensatz");
    case Knopf::Next:
        return QStringLiteral("Nächster Datensatz");
    case Knopf::Last:
        return QStringLiteral("Letzter Datensatz");
    case Knopf::Insert:
        return QStringLiteral("Datensatz einfügen");
    case Knopf::Delete:
        return QStringLiteral("Datensatz löschen");
    case Knopf::Edit:
        return QStringLiteral("Datensatz bearbeiten");
    case Knopf::Post:
        return QStringLiteral("Bearbeitung speichern");
    case Knopf::Cancel:
        return QStringLiteral("Bearbeitung abbrechen");
    case Knopf::Refresh:
        return QStringLiteral("Daten aktualisieren");
    }
    return {};
}

// The glyphs are drawn, not loaded: no image files to ship, sharp at every scale.
QIcon symbol(Knopf k) {
    constexpr int Groesse = 20;
    constexpr qreal Skala = 3; // drawn large, shown small
    QPixmap pm(int(Groesse * Skala), int(Groesse * Skala));
    pm.fill(Qt::transparent);
    pm.setDevicePixelRatio(Skala);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor blau(0x2b, 0x4c, 0x7e), gruen(0x2e, 0x7d, 0x32), rot(0xc6, 0x28, 0x28),
        grau(0x45, 0x45, 0x45);
    const auto dreieck = [&](qreal x, bool rechts, const QColor& c) {
        QPainterPath path;
        if (rechts) {
            path.moveTo(x, 4);
            path.lineTo(x + 8, 10);
            path.lineTo(x, 16);
        } else {
            path.moveTo(x + 8, 4);
            path.lineTo(x, 10);
            path.lineTo(x + 8, 16);
        }
        path.closeSubpath();
        p.fillPath(path, c);
    };
    const auto strich = [&](const QColor& c, qreal breite) {
        QPen pen(c, breite);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
    };
    switch (k) {
    case Knopf::First:
        p.fillRect(QRectF(4, 4, 2.2, 12), blau);
        dreieck(7, false, blau);
        break;
    case Knopf::Prior:
        dreieck(6, false, blau);
        break;
    case Knopf::Next:
        dreieck(6, true, blau);
        break;
    case Knopf::Last:
        dreieck(5, true, blau);
        p.fillRect(QRectF(13.8, 4, 2.2, 12), blau);
        break;
    case Knopf::Insert:
        strich(gruen, 2.6);
        p.drawLine(QPointF(10, 4), QPointF(10, 16));
        p.drawLine(QPointF(4, 10), QPointF(16, 10));
        break;
    case Knopf::Delete:
        strich(rot, 2.6);
        p.drawLine(QPointF(4, 10), QPointF(16, 10));
        break;
    case Knopf::Edit: { // a pencil
        p.translate(10, 10);
        p.rotate(45);
        p.fillRect(QRectF(-2.2, -8, 4.4, 11), grau);
        QPainterPath spitze;
        spitze.moveTo(-2.2, 3.6);
        spitze.lineTo(2.2, 3.6);
        spitze.lineTo(0, 8);
        spitze.closeSubpath();
        p.fillPath(spitze, QColor(0xb0, 0x8a, 0x5a));
        break;
    }
    case Knopf::Post: {
        strich(gruen, 2.6);
        QPainterPath haken;
        haken.moveTo(4, 10.5);
        haken.lineTo(8.2, 14.5);
        haken.lineTo(16, 5.5);
        p.drawPath(haken);
        break;
    }
    case Knopf::Cancel:
        strich(rot, 2.6);
        p.drawLine(QPointF(5, 5), QPointF(15, 15));
        p.drawLine(QPointF(15, 5), QPointF(5, 15));
        break;
    case Knopf::Refresh: {
        strich(blau, 2.2);
        p.drawArc(QRectF(4, 4, 12, 12), 60 * 16, 280 * 16);
        QPainterPath spitze; // the arrow head at the arc's start, pointing along it
        spitze.moveTo(10.5, 1.2);
        spitze.lineTo(15.6, 4.6);
        spitze.lineTo(10.2, 7.6);
        spitze.closeSubpath();
        p.setPen(Qt::NoPen);
        p.fillPath(spitze, blau);
        break;
    }
    }
    p.end();
    return QIcon(pm);
}

} // namespace

struct DBNavigator::Impl {
    QPointer<tbl::DataSource> source;
    std::array<QToolButton*, AnzahlKnoepfe> knoepfe{};
    QMetaObject::Connection verbindung, halt;
    bool offen = false; // out of sight or held: the buttons are set when it shows or the hold ends
};

DBNavigator::DBNavigator(QWidget* parent) : QWidget(parent), d(std::make_unique<Impl>()) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    for (int i = 0; i < AnzahlKnoepfe; ++i) {
        const auto k = Knopf(i);
        auto* b = new QToolButton(this);
        b->setIcon(symbol(k));
        b->setIconSize(QSize(20, 20));
        b->setToolTip(hinweis(k));
        b->setStatusTip(hinweis(k));
        b->setAccessibleName(hinweis(k));
        b->setMinimumSize(34, 30);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // The focus stays in the control the user types in; its text goes in through the table's
        // update handler when the button posts or moves.
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QToolButton::clicked, this, [this, k] { ausfuehren(k); });
        layout->addWidget(b);
        d->knoepfe[size_t(i)] = b;
    }
    aktualisieren();
}

DBNavigator::~DBNavigator() {
    disconnect(d->verbindung);
    disconnect(d->halt);
}

void DBNavigator::setDataSource(tbl::DataSource* source) {
    disconnect(d->verbindung);
    disconnect(d->halt);
    d->source = source;
    if (source) {
        d->verbindung = connect(source, &tbl::DataSource::dataChanged, this, [this] { folgen(); });
        d->halt = connect(source, &tbl::DataSource::bulkEnded, this, [this] { folgen(); });
    }
    aktualisieren();
}

// Out of sight, or while a bulk command holds the table, the buttons wait.
void DBNavigator::folgen() {
    const tbl::Table* t = d->source ? d->source->dataSet() : nullptr;
    d->offen = !isVisible() || (t && t->inBulk());
    if (!d->offen) aktualisieren();
}

void DBNavigator::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (d->offen) aktualisieren();
}

QToolButton* DBNavigator::knopf(Knopf k) const {
    return d->knoepfe[size_t(k)];
}

// Which buttons can act, as a data navigator has it: moves towards an end that is not reached,
// editing buttons by the table's state.
void DBNavigator::aktualisieren() {
    d->offen = false;
    tbl::Table* t = d->source ? d->source->dataSet() : nullptr;
    const bool offen = t && t->isOpen();
    const bool schreibbar = offen && t->openMode() != tbl::OpenMode::ReadOnly;
    const bool bearbeitet = offen && (t->state() == tbl::State::Edit || t->state() == tbl::State::Insert);
    const bool hoch = offen && !t->bof();
    const bool runter = offen && !t->eof();
    const auto setze = [this](Knopf k, bool an) { knopf(k)->setEnabled(an); };
    setze(Knopf::First, hoch);
    setze(Knopf::Prior, hoch);
    setze(Knopf::Next, runter);
    setze(Knopf::Last, runter);
    setze(Knopf::Insert, schreibbar);
    setze(Knopf::Delete, schreibbar && (bearbeitet || !t->isEmpty()));
    setze(Knopf::Edit, schreibbar && !bearbeitet);
    setze(Knopf::Post, schreibbar && bearbeitet);
    setze(Knopf::Cancel, schreibbar && bearbeitet);
    setze(Knopf::Refresh, offen);
}

void DBNavigator::ausfuehren(Knopf k) {
    tbl::Table* t = d->source ? d->source->dataSet() : nullptr;
    if (d->offen) aktualisieren(); // a navigator out of sight is asked as it would show now
    if (!t || !knopf(k)->isEnabled()) return;
    ui::befehl(
        [&] {
            if (vorAktion) vorAktion(k);
            switch (k) {
            case Knopf::First:
                t->first();
                break;
            case Knopf::Prior:
                t->prior();
                break;
            case Knopf::Next:
                t->next();
                break;
            case Knopf::Last:
                t->last();
                break;
            case Knopf::Insert:
                t->insert();
                break;
            case Knopf::Delete:
                if (ui::confirm(QStringLiteral("Datensatz löschen?"), this)) t->deleteRecord();
                break;
            case Knopf::Edit:
                t->edit();
                break;
            case Knopf::Post:
                t->post();
                break;
            case Knopf::Cancel:
                t->cancel();
                break;
            case Knopf::Refresh:
                aktualisiereDaten(*t);
                break;
            }
            Q_EMIT geklickt(k);
        },
        this);
    aktualisieren();
}

// Reads the table anew, for what other programs wrote into a shared table meanwhile: a pending
// record is settled, the table is reopened in its mode (order and filter stay) and the record that
// was current is current again when it still exists. An exclusive table has no other writer; it
// only settles.
void DBNavigator::aktualisiereDaten(tbl::Table& t) {
    t.checkBrowseMode();
    if (t.openMode() == tbl::OpenMode::Exclusive) return;
    const tbl::Bookmark b = t.bookmark();
    const tbl::OpenMode mode = t.openMode();
    t.close();
    t.open(mode);
    if (b == 0 || t.isDeleted(b)) return;
    try {
        t.gotoBookmark(b);
    } catch (const plat::Fehler&) {
        // Another program took it out of reach meanwhile: the first record stays current.
    }
}

} // namespace dbui
