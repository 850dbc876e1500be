#include "tests/common/dialoge.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>

namespace testutil {

void mitDialogen(std::vector<Antwort> antworten, const std::function<void()>& befehl) {
    std::size_t naechste = 0;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (naechste >= antworten.size()) return;
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) return;
        if (!antworten[naechste].dialog.isEmpty() && modal->objectName() != antworten[naechste].dialog)
            return;
        const Antwort a = antworten[naechste++];
        a.handeln(modal);
    });
    timer.start();
    befehl();
    timer.stop();
    EXPECT_EQ(naechste, antworten.size())
        << "unanswered dialog "
        << (naechste < antworten.size() ? antworten[naechste].dialog.toStdString() : "");
}

Antwort dateiWaehlen(const QString& dialog, const QString& datei) {
    return {dialog, [datei](QWidget* w) {
                auto* d = qobject_cast<QFileDialog*>(w);
                ASSERT_NE(d, nullptr);
                // Into the directory, the name typed into the focused name box (selectFile() leaves
                // a focused box alone), then the dialog's button.
                const QFileInfo fi(datei);
                const bool da = QFileInfo(fi.absolutePath()).isDir();
                d->setDirectory(da ? fi.absolutePath() : QFileInfo(fi.absolutePath()).absolutePath());
                auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                ASSERT_NE(name, nullptr);
                name->setText(da ? fi.fileName()
                                 : QFileInfo(fi.absolutePath()).fileName() + QLatin1Char('/') +
                                       fi.fileName());
                QMetaObject::invokeMethod(d, "accept", Qt::DirectConnection);
            }};
}

Antwort abbrechen(const QString& dialog) {
    return {dialog, [](QWidget* w) { static_cast<QDialog*>(w)->reject(); }};
}

} // namespace testutil
