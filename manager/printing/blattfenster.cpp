#include "manager/printing/blattfenster.h"

#include "platform/text/fehler.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>

namespace blatt {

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
