#include "manager/printing/blattfenster.h"

#include "platform/text/fehler.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QRadioButton>
#include <QVBoxLayout>

namespace blatt {

EditorRahmen editorRahmen(QWidget* fenster) {
    EditorRahmen r;
    r.aussen = new QVBoxLayout(fenster);
    r.aussen->setContentsMargins(16, 8, 16, 16);

    r.menue = new QMenuBar(fenster);
    r.menue->setObjectName(QStringLiteral("MainMenu"));
    r.fensterschliessen = r.menue->addAction(QStringLiteral("Fenster schliessen"));
    r.fensterschliessen->setObjectName(QStringLiteral("Fensterschliessen"));
    r.aussen->setMenuBar(r.menue);

    r.links = new QRadioButton(QStringLiteral("Ausrichtung Text und Grafik linksbündig bei PosX"), fenster);
    r.links->setObjectName(QStringLiteral("rbTextLinks"));
    r.zentriert =
        new QRadioButton(QStringLiteral("Ausrichtung zentriert bei PosX (Seitenmitte: PosX = 100)"), fenster);
    r.zentriert->setObjectName(QStringLiteral("rbTextZentriert"));
    r.links->setChecked(true);
    r.aussen->addWidget(r.links);
    r.aussen->addWidget(r.zentriert);
    r.aussen->addSpacing(8);

    r.raster = new QGridLayout();
    r.raster->setHorizontalSpacing(10);
    r.raster->setVerticalSpacing(6);
    r.raster->setColumnMinimumWidth(0, 20);
    r.raster->setColumnStretch(4, 1);
    int spalte = 1;
    for (const QString& text : {QStringLiteral("Pos X"), QStringLiteral("Pos Y"), QStringLiteral("Text")}) {
        auto* l = new QLabel(text, fenster);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        r.raster->addWidget(l, 0, spalte++);
    }
    return r;
}

ZeilenReihe zeilenReihe(QWidget* fenster, QGridLayout* raster, int reihe, int k) {
    const QString n = QString::number(k);
    ZeilenReihe r;
    r.sichtbar = new QCheckBox(fenster);
    r.sichtbar->setObjectName(QStringLiteral("cbZeile") + n);
    r.posX = zahlenFeld(fenster, QStringLiteral("edPosX") + n, QStringLiteral("X-Position in mm (0..200)"));
    r.posY = zahlenFeld(fenster, QStringLiteral("edPosY") + n, QStringLiteral("Y-Position in mm (0..290)"));
    raster->addWidget(r.sichtbar, reihe, 0, Qt::AlignVCenter);
    raster->addWidget(r.posX, reihe, 1, Qt::AlignVCenter);
    raster->addWidget(r.posY, reihe, 2, Qt::AlignVCenter);
    return r;
}

QLineEdit* zahlenFeld(QWidget* parent, const QString& name, const QString& hinweis) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setToolTip(hinweis);
    e->setFixedWidth(64);
    e->setAlignment(Qt::AlignRight);
    return e;
}

QString bildWaehlen(QWidget* parent, const QString& bisher) {
    QStringList muster;
    for (const QByteArray& f : QImageReader::supportedImageFormats())
        muster << QStringLiteral("*.") + QString::fromLatin1(f);
    QFileDialog dialog(parent, QStringLiteral("Grafik öffnen"));
    dialog.setObjectName(QStringLiteral("OpenPictureDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({QStringLiteral("Grafiken (") + muster.join(QLatin1Char(' ')) + QLatin1Char(')'),
                           QStringLiteral("Alle Dateien (*)")});
    const QFileInfo vorher(bisher);
    if (vorher.isFile()) dialog.setDirectory(vorher.absolutePath());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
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

} // namespace blatt
