#pragma once
// The report holder of QuorvelPro: the seven fixed report layouts (rankings, participant list,
// start list, category overview, time control sheet, finish list, start-number draw list) with
// their page headers and footers kept current by LabelsAktualisieren().
//
// The holder is a hidden window that lives for the whole run. The list commands choose the
// participant table's index and filter, set the run-time settings below (ranking caption,
// colours, printer index and copies) and then preview, print or render a layout:
//     FrmLaufReports->qrRangliste->preview(parent);
//     FrmLaufReports->qrRangliste->print();
//     FrmLaufReports->qrRangliste->renderTo(pdfWriter);
// A layout walks the table as the caller left it; table errors (tbl::TableError) come out of
// these calls and are the command's to show.
#include "platform/report/report.h"

#include <QVariant>
#include <QWidget>

#include <memory>

// What the layouts read: the rows of both tables with the current record's field values, and
// the header texts. The program reads the data module; the tests a fixture.
class LaufReportDaten {
public:
    virtual ~LaufReportDaten() = default;
    // The participant table in the index and filter its caller set / the category table as stored.
    virtual rpt::RowSource& teilnehmerZeilen() = 0;
    virtual rpt::RowSource& kategorieZeilen() = 0;
    // The participants of a ranking: those whose run time takes a rank first, then the others,
    // each part in the current index and filter. By default the rows as they come.
    virtual rpt::RowSource& ranglistenZeilen() { return teilnehmerZeilen(); }
    // A field of the current participant / of the current category record: text fields as
    // QString, number fields as double, logical fields as bool, an empty field as QVariant().
    virtual QVariant teilnehmer(const QString& feld) const = 0;
    virtual QVariant kategorie(const QString& feld) const = 0;
    virtual QString titel() const = 0;
    virtual QString veranstalter() const = 0;
    virtual QString datum() const = 0;
};

// The data module's tables and texts (DM must exist and outlive the holder).
std::unique_ptr<LaufReportDaten> laufReportDatenAusDM();

class TFrmLaufReports : public QWidget {
    Q_OBJECT
public:
    // Reads the data module. The version text is taken from a child label "lbSWVersion" of
    // parent when there is one; the main window may also set Version and call LabelsAktualisieren().
    explicit TFrmLaufReports(QWidget* parent = nullptr);
    TFrmLaufReports(std::unique_ptr<LaufReportDaten> daten, QWidget* parent = nullptr);
    ~TFrmLaufReports() override;

    // The version text of the main window, printed in the page footers.
    QString Version;

    // Copies title, organizer and date into the page headers and Version into the page footers.
    void LabelsAktualisieren();

    // The seven layouts.
    rpt::Report* qrRangliste = nullptr;
    rpt::Report* qrTeilnehmerliste = nullptr;
    rpt::Report* qrStartliste = nullptr;
    rpt::Report* qrKategorien = nullptr;
    rpt::Report* qrZeitkontrolle = nullptr;
    rpt::Report* qrZieleinlaufliste = nullptr;
    rpt::Report* qrStartnummernverlosung = nullptr;

    // Page header labels of the six layouts with a page header (1 qrRangliste, 2 qrTeilnehmerliste,
    // 3 qrStartliste, 4 qrKategorien, 5 qrZeitkontrolle, 6 qrZieleinlaufliste).
    rpt::Text *QRLabelTitel1, *QRLabelTitel2, *QRLabelTitel3, *QRLabelTitel4, *QRLabelTitel5, *QRLabelTitel6;
    rpt::Text *QRLabelVeranstalter1, *QRLabelVeranstalter2, *QRLabelVeranstalter3, *QRLabelVeranstalter4,
        *QRLabelVeranstalter5, *QRLabelVeranstalter6;
    rpt::Text *QRLabelDatum1, *QRLabelDatum2, *QRLabelDatum3, *QRLabelDatum4, *QRLabelDatum5, *QRLabelDatum6;
    // Version labels in the page footers (the participant list has none).
    rpt::Text *QRLabelSW1, *QRLabelSW3, *QRLabelSW4, *QRLabelSW5, *QRLabelSW6, *QRLabelSW7;

    // Run-time settings: the ranking's caption; the run-time column of the finish list; the seven
    // fee texts of the participant list. A text in white is left out of the output.
    rpt::Text* QRLabelRangliste = nullptr;
    rpt::Text *QRLabelLaufzeit = nullptr, *QRDBTextLaufzeit = nullptr;
    rpt::Text *QRLabelStartgeldA = nullptr, *QRLabelStartgeldB = nullptr, *QRLabelStartgeldC = nullptr,
              *QRDBTextStartgeld = nullptr, *QRExpr2 = nullptr, *QRExpr3 = nullptr, *QRExpr4 = nullptr;

    // Sets the font colour of the seven fee texts at once.
    void StartgeldFarbe(const QColor& farbe);

    LaufReportDaten& daten() { return *m_daten; }

private:
    void FormCreate();
    void baueRangliste();
    void baueTeilnehmerliste();
    void baueStartliste();
    void baueKategorien();
    void baueZeitkontrolle();
    void baueZieleinlaufliste();
    void baueStartnummernverlosung();

    std::unique_ptr<LaufReportDaten> m_daten;
    std::vector<std::unique_ptr<rpt::Report>> m_reports;
};

// The single instance, created by the program start after the main window.
extern TFrmLaufReports* FrmLaufReports;
