/*
 * Builds the shared window of the layout editors and carries each showing from load to save. A
 * subclass's constructor calls zeilenAufbauen and then bereichAufbauen; these create the controls
 * that the load and save steps reach through plain pointers, so both must have run before the
 * window is shown or closed. Showing runs FormActivate, which lets the subclass's layoutLaden fill
 * the controls through teileZeigen; closing runs done, whose save goes back through
 * layoutSpeichern and teileLesen. The control vectors share one index, the line's number, and
 * m_bildZeile marks the one line whose label holds a path.
 */
#include "manager/printing/blattfenster.h"

#include "database/laufdatamodul.h"
#include "manager/printing/schriftdialog.h"
#include "platform/ini/inifile.h"
#include "platform/report/report.h"
#include "platform/text/fehler.h"
#include "platform/ui/befehl.h"
#include "platform/ui/dialograhmen.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>

// Qt sends the release to the widget that took the press, even when the mouse has left it. The
// position is therefore tested, so a user can drag off the label to abandon the click.
void KlickLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT angeklickt();
}

namespace blatt {

namespace {

const QString schriftHinweis = QStringLiteral("Schrift ändern: anklicken");

// The headings "Pos X", "Pos Y" and "Text" in row 0 of the grid of the line rows. The rows put the
// tick box in column 0, the X and Y edits in 1 and 2, the caption from column 3 (4 stretches).
QGridLayout* raster(QWidget* fenster) {
    // Made without a parent; the rows' widget becomes its owner when zeilenAufbauen calls
    // setLayout.
    auto* r = new QGridLayout();
    r->setHorizontalSpacing(10);
    r->setVerticalSpacing(6);
    r->setColumnMinimumWidth(0, 20);
    r->setColumnStretch(4, 1);
    int spalte = 1;
    for (const QString& text : {QStringLiteral("Pos X"), QStringLiteral("Pos Y"), QStringLiteral("Text")}) {
        auto* l = new QLabel(text, fenster);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        r->addWidget(l, 0, spalte++);
    }
    return r;
}

// The scroll area of the rows asks for their whole size; the window bounds it (sizeHint).
class ZeilenBereich : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    // QScrollArea's own hint is capped at a multiple of the font height, which would cut the rows
    // although the window had room. It serves here as the fallback while no widget is set.
    QSize sizeHint() const override {
        const int rahmen = 2 * frameWidth();
        return widget() ? widget()->sizeHint() + QSize(rahmen, rahmen) : QScrollArea::sizeHint();
    }
};

} // namespace

QColor LabelFarbe(const QLabel* label) {
    return label->palette().color(QPalette::WindowText);
}

// A QFont carries no colour, so the colour lives in the label's palette under WindowText, the role
// LabelFarbe reads back. The two must keep using the same role, or a saved layout loses its
// colours.
void LabelSchrift(QLabel* label, const QFont& font, const QColor& farbe) {
    label->setFont(font);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, farbe);
    label->setPalette(p);
}

// No validator is set: the edit takes any text, and teileLesen hands it on as typed. Code that
// needs a number has to convert and check it.
QLineEdit* zahlenFeld(QWidget* parent, const QString& name, const QString& hinweis) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setToolTip(hinweis);
    e->setFixedWidth(64);
    e->setAlignment(Qt::AlignRight);
    return e;
}

QString bildWaehlen(QWidget* parent, const QString& bisher) {
    // Gives one filter with a pattern per format: bmp and png become "*.bmp *.png".
    QStringList muster;
    for (const QByteArray& f : QImageReader::supportedImageFormats())
        muster << QStringLiteral("*.") + QString::fromLatin1(f);
    QFileDialog dialog(parent, QStringLiteral("Grafik öffnen"));
    dialog.setObjectName(QStringLiteral("OpenPictureDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({QStringLiteral("Grafiken (") + muster.join(QLatin1Char(' ')) + QLatin1Char(')'),
                           QStringLiteral("Alle Dateien (*)")});
    // The folder is set just when the earlier file still exists; with an empty or stale path the
    // dialog keeps its own starting folder.
    const QFileInfo vorher(bisher);
    if (vorher.isFile()) dialog.setDirectory(vorher.absolutePath());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    // An absolute path keeps the stored value independent of the program's working directory.
    return QDir::toNativeSeparators(QFileInfo(dialog.selectedFiles().constFirst()).absoluteFilePath());
}

QImage bildLesen(const QString& pfad) {
    QImageReader leser(pfad);
    QImage bild = leser.read();
    if (bild.isNull())
        throw plat::Fehler(QStringLiteral("Die Grafik \"%1\" kann nicht gelesen werden: %2")
                               .arg(QDir::toNativeSeparators(pfad), leser.errorString()));
    return bild;
}

// --- the window ----------------------------------------------------------------------------------

EditorFenster::EditorFenster(QWidget* parent, const QString& name, const QString& titel, int zeilen)
    : QDialog(parent), cbZeile(zeilen), edPosX(zeilen), edPosY(zeilen), lbZeile(zeilen) {
    // The vectors start with null entries, which zeilenAufbauen fills for the numbers in folge.
    // teileLesen and teileZeigen walk 0 to anzahl - 1 without a null check, so folge must name
    // each of those lines.
    ui::fensterKopf(this, name, titel);
    // nullptr stands for a cancelled dialog, which mitDrucker turns into false. As a public member
    // it can be replaced after construction.
    DruckerWaehlen = [this]() -> QPrinter* {
        return rpt::printDialog(this) ? &rpt::currentPrinter() : nullptr;
    };
}

QVBoxLayout*
EditorFenster::zeilenAufbauen(const std::vector<int>& folge, const char* const* beschriftung,
                              const BildReihe& bild,
                              const std::function<bool(int k, QGridLayout* raster, int reihe)>& eigeneZelle) {
    auto* aussen = new QVBoxLayout(this);
    aussen->setContentsMargins(16, 8, 16, 16);

    const ui::SchliessenMenue menue = ui::schliessenMenue(
        this, aussen, [this] { FensterschliessenClick(); }, QStringLiteral("Fensterschliessen"));
    MainMenu = menue.leiste;
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    Fensterschliessen = menue.schliessen;

    // Both buttons have the window as parent, which makes Qt treat them as one exclusive group.
    // Another radio button placed directly on the window would join that group and could clear the
    // alignment.
    rbTextLinks = new QRadioButton(QStringLiteral("Ausrichtung Text und Grafik linksbündig bei PosX"), this);
    rbTextLinks->setObjectName(QStringLiteral("rbTextLinks"));
    rbTextZentriert =
        new QRadioButton(QStringLiteral("Ausrichtung zentriert bei PosX (Seitenmitte: PosX = 100)"), this);
    rbTextZentriert->setObjectName(QStringLiteral("rbTextZentriert"));
    rbTextLinks->setChecked(true);
    aussen->addWidget(rbTextLinks);
    aussen->addWidget(rbTextZentriert);
    aussen->addSpacing(8);

    Zeilenbereich = new ZeilenBereich(this);
    Zeilenbereich->setObjectName(QStringLiteral("Zeilenbereich"));
    Zeilenbereich->setFrameShape(QFrame::NoFrame);
    // Lets the rows widen with the area, so that the stretching column has room to give.
    Zeilenbereich->setWidgetResizable(true);
    auto* zeilen = new QWidget(Zeilenbereich);
    zeilen->setObjectName(QStringLiteral("Zeilen"));
    // The rows lie on the window's own background, as they did without the scroll area.
    Zeilenbereich->viewport()->setAutoFillBackground(false);
    zeilen->setAutoFillBackground(false);

    QGridLayout* r = raster(zeilen);
    r->setContentsMargins(0, 0, 0, 0);
    zeilen->setLayout(r);
    // Kept for BildClick and EinstellungenLaden, which find the path label by it.
    m_bildZeile = bild.zeile;
    int reihe = 1;
    for (int k : folge) {
        const QString n = QString::number(k);
        cbZeile[k] = new QCheckBox(zeilen);
        cbZeile[k]->setObjectName(QStringLiteral("cbZeile") + n);
        edPosX[k] =
            zahlenFeld(zeilen, QStringLiteral("edPosX") + n, QStringLiteral("X-Position in mm (0..200)"));
        edPosY[k] =
            zahlenFeld(zeilen, QStringLiteral("edPosY") + n, QStringLiteral("Y-Position in mm (0..290)"));
        r->addWidget(cbZeile[k], reihe, 0, Qt::AlignVCenter);
        r->addWidget(edPosX[k], reihe, 1, Qt::AlignVCenter);
        r->addWidget(edPosY[k], reihe, 2, Qt::AlignVCenter);
        KlickLabel* label = new KlickLabel(QString::fromUtf8(beschriftung[k]), zeilen);
        lbZeile[k] = label;
        label->setObjectName(QStringLiteral("lbZeile") + n);
        label->setCursor(Qt::PointingHandCursor);

        if (k == bild.zeile) {
            // The size edits below the positions, the path box as tall as both rows.
            m_bildBreite = zahlenFeld(zeilen, QStringLiteral("edGraph%1X").arg(k),
                                      QStringLiteral("Grafikbreite in Pixels"));
            m_bildHoehe = zahlenFeld(zeilen, QStringLiteral("edGraph%1Y").arg(k),
                                     QStringLiteral("Grafikhöhe in Pixels"));
            r->addWidget(m_bildBreite, reihe + 1, 1);
            r->addWidget(m_bildHoehe, reihe + 1, 2);
            label->setToolTip(bild.hinweis);
            label->setWordWrap(true);
            label->setFrameShape(QFrame::StyledPanel);
            if (bild.festeGroesse)
                label->setFixedSize(420, 56);
            else
                label->setMinimumSize(420, 56);
            label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            // Spans two rows and the columns 3 and 4, beside the positions and the size edits.
            r->addWidget(label, reihe, 3, 2, 2);
            connect(label, &KlickLabel::angeklickt, this, [this] { BildClick(); });
            reihe += 2;
            // Skips the font dialog's click and eigeneZelle: this label shows a path, and its font
            // is no part of the layout.
            continue;
        }
        label->setToolTip(schriftHinweis);
        connect(label, &KlickLabel::angeklickt, this, [this, label] { LabelClick(label); });
        // When eigeneZelle returns true it must have put the label into the grid itself; nothing
        // else places it. An empty function or false gives the usual cell.
        if (!eigeneZelle || !eigeneZelle(k, r, reihe)) r->addWidget(label, reihe, 3, 1, 2);
        ++reihe;
    }
    // Rows that are lower than the area leave the space below them, not between them.
    r->setRowStretch(reihe, 1);
    // Qt wants the widget's layout in place before this call, so it follows the building of the
    // rows.
    Zeilenbereich->setWidget(zeilen);
    // The stretch gives spare height to the rows, while the controls above and below keep theirs.
    aussen->addWidget(Zeilenbereich, 1);
    aussen->addSpacing(8);
    return aussen;
}

QPushButton* EditorFenster::bereichAufbauen(QVBoxLayout* aussen, const BereichGruppe& g,
                                            const std::function<void()>& drucken) {
    auto* gruppe = new QGroupBox(g.titel, this);
    gruppe->setObjectName(QStringLiteral("GroupBox1"));
    auto* zeile = new QHBoxLayout(gruppe);
    // Created on the window, but adding the edits to the group's layout below makes the group
    // their parent.
    edStart = zahlenFeld(this, QStringLiteral("edStart"), g.hinweisVon);
    edStop = zahlenFeld(this, QStringLiteral("edStop"), g.hinweisBis);
    if (g.feldBreite > 0) {
        edStart->setFixedWidth(g.feldBreite);
        edStop->setFixedWidth(g.feldBreite);
    }
    zeile->addWidget(new QLabel(QStringLiteral("von"), gruppe));
    zeile->addWidget(edStart);
    zeile->addSpacing(12);
    zeile->addWidget(new QLabel(QStringLiteral("bis"), gruppe));
    zeile->addWidget(edStop);
    zeile->addStretch(1);
    auto* knopf = new QPushButton(g.knopf, gruppe);
    knopf->setObjectName(g.knopfName);
    knopf->setMinimumWidth(200);
    // Push buttons in a QDialog are auto-default, so Return in an edit would otherwise press this
    // one and start printing.
    knopf->setAutoDefault(false);
    zeile->addWidget(knopf);
    aussen->addWidget(gruppe);
    connect(knopf, &QPushButton::clicked, this, drucken);
    return knopf;
}

// --- the layout in the controls ------------------------------------------------------------------

void EditorFenster::teileLesen(const LayoutTeile& t) const {
    *t.zentriert = rbTextZentriert->isChecked();
    *t.start = edStart->text();
    *t.stop = edStop->text();
    // t points into the caller's layout, whose zeilen must hold at least anzahl entries.
    for (int k = 0; k < t.anzahl; ++k) {
        Zeile& z = t.zeilen[k];
        z.sichtbar = cbZeile[k]->isChecked();
        z.posX = edPosX[k]->text();
        z.posY = edPosY[k]->text();
        // The picture line's schrift is left as the caller had it.
        if (k != t.bildZeile) z.schrift = ausFont(lbZeile[k]->font(), LabelFarbe(lbZeile[k]));
    }
    *t.bild = lbZeile[t.bildZeile]->text();
    *t.bildBreite = m_bildBreite->text();
    *t.bildHoehe = m_bildHoehe->text();
}

void EditorFenster::teileZeigen(const LayoutTeile& t) {
    // Only rbTextZentriert is kept: anything else is left alignment.
    (*t.zentriert ? rbTextZentriert : rbTextLinks)->setChecked(true);
    edStart->setText(*t.start);
    edStop->setText(*t.stop);
    for (int k = 0; k < t.anzahl; ++k) {
        const Zeile& z = t.zeilen[k];
        cbZeile[k]->setChecked(z.sichtbar);
        edPosX[k]->setText(z.posX);
        edPosY[k]->setText(z.posY);
        // Font and colour are converted separately and put on the label together, the reverse of
        // the reading in teileLesen.
        if (k != t.bildZeile) LabelSchrift(lbZeile[k], alsFont(z.schrift), farbeAusIni(z.schrift.farbe));
    }
    lbZeile[t.bildZeile]->setText(*t.bild);
    m_bildBreite->setText(*t.bildBreite);
    m_bildHoehe->setText(*t.bildHoehe);
}

// --- loading and saving --------------------------------------------------------------------------

void EditorFenster::EinstellungenLaden() {
    // Must come first: the path read next is the one layoutLaden has just put into the label. If
    // the picture then fails to load, the other controls are already filled.
    layoutLaden(ini::IniFile(DM->IniDatei));
    const QString pfad = lbZeile[m_bildZeile]->text();
    // A path that names no file loads nothing, without a word; the picture already held stays.
    if (QFileInfo(pfad).isFile()) BildLaden(pfad);
}

void EditorFenster::EinstellungenSpeichern() {
    // Each save makes its own IniFile; none is held from loading. An exception from
    // layoutSpeichern leaves through here to the command wrapper in FormClose.
    ini::IniFile datei(DM->IniDatei);
    layoutSpeichern(datei);
}

void EditorFenster::BildLaden(const QString& pfad) {
    // bildLesen throws before the assignment, so a failed load leaves the former picture in
    // Image1.
    Image1 = bildLesen(pfad);
}

QSize EditorFenster::sizeHint() const {
    QSize ganz = QDialog::sizeHint();
    // A dimension that is cut shows its scroll bar, which takes room in the other.
    const int balken = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Zeilenbereich);
    // Both tests use the size before any bar is added, so one bar's room cannot set off the other.
    // A hint of 900 x 1000 with a 16 pixel bar becomes 916 x 1000 and is then cut to 916 x 740.
    const bool zuHoch = ganz.height() > MaxGroesse.height();
    const bool zuBreit = ganz.width() > MaxGroesse.width();
    if (zuHoch) ganz.rwidth() += balken;
    if (zuBreit) ganz.rheight() += balken;
    return ganz.boundedTo(MaxGroesse);
}

void EditorFenster::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous event comes from the window system, for instance when a minimized window is
    // restored. Loading again then would overwrite edits not yet saved.
    if (event->spontaneous()) return;
    FormActivate();
    // The size for the fonts just loaded, within the screen, and centred on it. The scroll area is
    // not told when the rows change size: the rows are laid out first, and the window's layout
    // asks the area again.
    if (QLayout* zeilen = Zeilenbereich->widget()->layout()) zeilen->activate();
    Zeilenbereich->updateGeometry();
    const QScreen* s = screen();
    const QRect frei = s ? s->availableGeometry() : QRect();
    QSize groesse = sizeHint();
    // The title bar and the frame lie outside the window's own size.
    if (s) groesse = groesse.boundedTo(frei.size() - (frameGeometry().size() - size()));
    // The minimum is applied last and so wins over the screen's limit.
    resize(groesse.expandedTo(minimumSizeHint()));
    // move places the frame's corner, hence the frame's size and not the window's. On a free area
    // of 1920 x 1040 at 0,0 the centre is 959,519, and a frame of 800 x 600 goes to 559,219.
    if (s) move(frei.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
}

void EditorFenster::FormActivate() {
    // The result is dropped on purpose of the showing: the window opens even when loading failed.
    ui::befehl([this] { EinstellungenLaden(); }, this);
}

bool EditorFenster::FormClose() {
    return ui::befehl([this] { EinstellungenSpeichern(); }, this);
}

void EditorFenster::done(int result) {
    // Every way of closing comes here (the menu, the close box, Esc, the print command); a second
    // call for a window already closed saves nothing again.
    if (isVisible() && !FormClose()) return;
    // Hides the window, which is what makes isVisible() false for a later call. After a failed
    // save this line is not reached and the window stays up.
    QDialog::done(result);
}

void EditorFenster::FensterschliessenClick() {
    // QDialog answers close() with reject(), which ends in done(), so the menu saves by the same
    // path as Esc.
    close();
}

// --- fonts and the picture -----------------------------------------------------------------------

void EditorFenster::LabelClick(QLabel* label) {
    // The dialog works on copies; the label changes just when schriftWaehlen returns true, and the
    // file not before the window closes.
    QFont font = label->font();
    QColor farbe = LabelFarbe(label);
    if (schriftWaehlen(this, font, farbe)) LabelSchrift(label, font, farbe);
}

void EditorFenster::BildClick() {
    QLabel* label = lbZeile[m_bildZeile];
    const QString pfad = bildWaehlen(this, label->text());
    // Empty means cancelled: the path and the picture stay as they were.
    if (pfad.isEmpty()) return;
    // The path stands even when the file is no picture: the next showing names it again.
    label->setText(pfad);
    ui::befehl([this, pfad] { BildLaden(pfad); }, this);
}

// --- printing ------------------------------------------------------------------------------------

bool EditorFenster::mitDrucker(const std::function<void(QPrinter&)>& drucken) {
    // An empty DruckerWaehlen counts as a cancelled dialog.
    QPrinter* drucker = DruckerWaehlen ? DruckerWaehlen() : nullptr;
    if (!drucker) return false;
    // Exceptions from drucken pass to the caller, so true means that it ran to its end.
    drucken(*drucker);
    return true;
}

Kopf EditorFenster::kopf() {
    // Filled by position: organizer, title, date. The values are read from the data module at each
    // call, so a change there shows in the next print.
    return {DM->Veranstalter, DM->Titel, DM->Datum};
}

} // namespace blatt
