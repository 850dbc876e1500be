/*
 * Turns the layout an editor holds as texts and INI keys into painted pages. A section travels as
 * a list of key-to-field bindings, which the entry builders fill and one reader and one writer
 * walk. For printing, position texts become whole numbers before anything is painted, the page
 * model maps them to device pixels, and the drawing functions fill a white cell and paint text or
 * bars into it. The job runner owns the painter and calls back for each page, and a failure while
 * pages are painted ends in one place that closes the job and throws.
 */
#include "manager/printing/blattlayout.h"

#include "platform/ini/inifile.h"
#include "platform/report/report.h"
#include "platform/text/fehler.h"
#include "platform/text/zahl.h"

#include <QFontMetrics>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPaintDevice>
#include <QPainter>
#include <QPrinter>

#include <zint.h>

#include <algorithm>
#include <memory>

namespace blatt {

namespace {

// Device coordinates for QPainter: a position far off the page is still drawn off the page, but
// never wraps around in the conversion to int.
int px(qint64 v) {
    // The limit is far below the range of int, so a clamped position plus a clamped width (at most
    // 200 million) still fits when Qt adds them up for a rectangle's far edge.
    constexpr qint64 grenze = 100'000'000;
    return int(std::clamp(v, -grenze, grenze));
}

} // namespace

// --- fonts ---------------------------------------------------------------------------------------

QColor farbeAusIni(int wert) {
    // Going through quint32 keeps the shifts well defined for a negative number. Red is the lowest
    // byte and whatever stands above the third byte is ignored: 255 gives pure red, 16711680 (255
    // * 65536) pure blue.
    const auto u = quint32(wert);
    return QColor(int(u & 0xFF), int((u >> 8) & 0xFF), int((u >> 16) & 0xFF));
}

// The inverse of farbeAusIni for opaque colours. A QColor may be held in another model such as
// HSV, so it is converted to RGB before its parts are read. Alpha is not kept, and the result lies
// between 0 and 16777215.
int farbeFuerIni(const QColor& farbe) {
    const QColor c = farbe.toRgb();
    return c.blue() * 65536 + c.green() * 256 + c.red();
}

// QFont accepts only point sizes above zero, so a size of 0 or less, which an INI file or an
// editor may hold, becomes 1. The style number is tested bit by bit: 5 (1 + 4) gives bold and
// underlined, and bits beyond the four are ignored.
QFont alsFont(const Schrift& schrift) {
    QFont f(schrift.name);
    f.setPointSize(std::max(1, schrift.groesse));
    f.setBold(schrift.stil & Fett);
    f.setItalic(schrift.stil & Kursiv);
    f.setUnderline(schrift.stil & Unterstrichen);
    f.setStrikeOut(schrift.stil & Durchgestrichen);
    return f;
}

// The way back from a font to the stored form, with the style as the sum of its bits. The colour
// comes in separately because a QFont carries none.
Schrift ausFont(const QFont& font, const QColor& farbe) {
    Schrift s;
    s.name = font.family();
    s.groesse = font.pointSize() > 0 ? font.pointSize() : qRound(font.pointSizeF());
    s.farbe = farbeFuerIni(farbe);
    s.stil = (font.bold() ? Fett : 0) | (font.italic() ? Kursiv : 0) |
             (font.underline() ? Unterstrichen : 0) | (font.strikeOut() ? Durchgestrichen : 0);
    return s;
}

// --- INI sections --------------------------------------------------------------------------------

void lesen(const ini::IniFile& datei, const QString& abschnitt, const std::vector<IniEintrag>& eintraege) {
    // Each binding's art decides the type that its void pointer is cast back to. The two must
    // agree, which the factory functions text, zahl and wahr ensure by taking a reference of the
    // matching type. The field's present value goes in as the default, so it must be set before
    // the read.
    for (const IniEintrag& e : eintraege) {
        switch (e.art) {
        case IniEintrag::Art::Text: {
            auto& ziel = *static_cast<QString*>(e.ziel);
            ziel = datei.readString(abschnitt, e.schluessel, ziel);
            break;
        }
        case IniEintrag::Art::Zahl: {
            auto& ziel = *static_cast<int*>(e.ziel);
            ziel = datei.readInteger(abschnitt, e.schluessel, ziel);
            break;
        }
        case IniEintrag::Art::Wahr: {
            auto& ziel = *static_cast<bool*>(e.ziel);
            ziel = datei.readBool(abschnitt, e.schluessel, ziel);
            break;
        }
        }
    }
}

void schreiben(ini::IniFile& datei, const QString& abschnitt, const std::vector<IniEintrag>& eintraege) {
    // One rewrite of the file for the whole section: a close of a layout window writes it once,
    // and a failure leaves all of the section as it was.
    ini::IniFile::Batch stapel(datei);
    for (const IniEintrag& e : eintraege) {
        switch (e.art) {
        case IniEintrag::Art::Text:
            datei.writeString(abschnitt, e.schluessel, *static_cast<const QString*>(e.ziel));
            break;
        case IniEintrag::Art::Zahl:
            datei.writeInteger(abschnitt, e.schluessel, *static_cast<const int*>(e.ziel));
            break;
        case IniEintrag::Art::Wahr:
            datei.writeBool(abschnitt, e.schluessel, *static_cast<const bool*>(e.ziel));
            break;
        }
    }
    // The batch has to be committed explicitly once all fields are in it. An exception in the loop
    // skips this line.
    stapel.commit();
}

void textZeileEintraege(std::vector<IniEintrag>& eintraege, int k, Zeile& zeile) {
    const QString n = QString::number(k);
    eintraege.push_back(IniEintrag::text(QStringLiteral("FontName") + n, zeile.schrift.name));
    eintraege.push_back(IniEintrag::zahl(QStringLiteral("FontSize") + n, zeile.schrift.groesse));
    eintraege.push_back(IniEintrag::zahl(QStringLiteral("FontColor") + n, zeile.schrift.farbe));
    eintraege.push_back(IniEintrag::zahl(QStringLiteral("FontStyle") + n, zeile.schrift.stil));
    eintraege.push_back(IniEintrag::text(QStringLiteral("PosX") + n, zeile.posX));
    eintraege.push_back(IniEintrag::text(QStringLiteral("PosY") + n, zeile.posY));
    eintraege.push_back(IniEintrag::wahr(QStringLiteral("Zeile") + n, zeile.sichtbar));
}

// --- page model ----------------------------------------------------------------------------------

// C++ integer division truncates toward zero, also for a negative dividend: the layouts' rule.
qint64 Seitenmodell::PosXInPixel(qint64 x, qint64 w) const {
    if (!zentriert) return (x * pw) / Breite;
    // Multiplying before dividing keeps the fraction until the last step. With pw 1000 and w 200,
    // x = 100 gives 500 - 100 + 0 = 400, and x = 50 gives 500 - 100 - 250 = 150. Merging the terms
    // into one division would shift some elements by a pixel, since each term drops its own
    // fraction.
    return pw / 2 - w / 2 + ((x - Breite / 2) * pw) / Breite;
}

qint64 Seitenmodell::PosYInPixel(qint64 y) const {
    return (y * ph) / Hoehe;
}

// --- checked conversions -------------------------------------------------------------------------

int ganzeZahl(const QString& eingabe, const QString& wert, const QString& zeile) {
    // The parser's empty optional stands for text that is no whole number, and it becomes the
    // error the user reads. The three texts go into one arg call, so a percent sign with a digit
    // in the user's input is not taken for a placeholder.
    if (const std::optional<qint32> z = text::ganzeZahl(eingabe)) return *z;
    throw plat::Fehler(
        QStringLiteral("'%1' ist kein gültiger Integerwert: %2 muss eine ganze Zahl sein (%3).\r"
                       "Es wurde nichts gedruckt.")
            .arg(eingabe, wert, zeile));
}

// The pointers start, stop and zentriert must be set, as they are dereferenced without a check.
// The resulting entries point at the layout struct behind teile and not at teile, which may
// therefore be a temporary.
void kopfEintraege(std::vector<IniEintrag>& eintraege, const LayoutTeile& teile) {
    eintraege.push_back(IniEintrag::wahr(QStringLiteral("Zentriert"), *teile.zentriert));
    eintraege.push_back(IniEintrag::text(QStringLiteral("Start"), *teile.start));
    eintraege.push_back(IniEintrag::text(QStringLiteral("Stop"), *teile.stop));
}

void bildEintraege(std::vector<IniEintrag>& eintraege, const LayoutTeile& teile) {
    const QString n = QString::number(teile.bildZeile);
    Zeile& bild = teile.zeilen[teile.bildZeile];
    eintraege.push_back(IniEintrag::text(QStringLiteral("Caption") + n, *teile.bild));
    eintraege.push_back(IniEintrag::text(QStringLiteral("PosX") + n, bild.posX));
    eintraege.push_back(IniEintrag::text(QStringLiteral("PosY") + n, bild.posY));
    eintraege.push_back(IniEintrag::text(QStringLiteral("Wide") + n, *teile.bildBreite));
    eintraege.push_back(IniEintrag::text(QStringLiteral("High") + n, *teile.bildHoehe));
    eintraege.push_back(IniEintrag::wahr(QStringLiteral("Zeile") + n, bild.sichtbar));
}

// Compares the values behind the pointers, not the pointers. The counts are checked first, so the
// loop cannot run past the shorter array. Positions and sizes are compared as texts, so "10" and
// "010" count as different.
bool gleich(const LayoutTeile& a, const LayoutTeile& b) {
    if (a.anzahl != b.anzahl || a.bildZeile != b.bildZeile) return false;
    for (int k = 0; k < a.anzahl; ++k) {
        const Zeile& x = a.zeilen[k];
        const Zeile& y = b.zeilen[k];
        if (x.sichtbar != y.sichtbar || x.posX != y.posX || x.posY != y.posY) return false;
        if (k != a.bildZeile && !(x.schrift == y.schrift)) return false;
    }
    return *a.zentriert == *b.zentriert && *a.start == *b.start && *a.stop == *b.stop && *a.bild == *b.bild &&
           *a.bildBreite == *b.bildBreite && *a.bildHoehe == *b.bildHoehe;
}

// Converts "von" first, so when both texts are bad the message is about that one. The order of the
// two numbers is not checked; a range with von above bis is returned as it stands.
Bereich bereich(const QString& von, const QString& bis, const QString& wo) {
    Bereich b;
    b.von = ganzeZahl(von, QStringLiteral("\"von\""), wo);
    b.bis = ganzeZahl(bis, QStringLiteral("\"bis\""), wo);
    return b;
}

// --- drawing -------------------------------------------------------------------------------------

DruckZeile druckZeile(const Zeile& zeile, const QString& name, bool mitSchrift) {
    DruckZeile d;
    d.sichtbar = zeile.sichtbar;
    if (mitSchrift) d.art = {alsFont(zeile.schrift), farbeAusIni(zeile.schrift.farbe)};
    // Leaving before the conversions means that a bad position text in an unticked line does not
    // stop the print. Such a line keeps x and y at 0.
    if (!zeile.sichtbar) return d;
    d.x = ganzeZahl(zeile.posX, QStringLiteral("die X-Position"), name);
    d.y = ganzeZahl(zeile.posY, QStringLiteral("die Y-Position"), name);
    return d;
}

// The metrics are taken for the painter's device, because a width measured at screen resolution
// would not fit the printer's pixels.
qint64 textBreite(QPainter& painter, const QFont& font, const QString& text) {
    return QFontMetrics(font, painter.device()).horizontalAdvance(text);
}

void textZeichnen(QPainter& painter, qint64 x, qint64 y, const TextArt& art, const QString& text) {
    textZeichnen(painter, x, y, art, text, textBreite(painter, art.font, text));
}

void textZeichnen(QPainter& painter, qint64 x, qint64 y, const TextArt& art, const QString& text,
                  qint64 breite) {
    // The cell is filled before the text, or it would cover it. drawText takes the baseline, not
    // the top edge, hence the ascent: with y = 100 and an ascent of 40 the baseline is at 140.
    // Font and pen stay set on the painter afterwards.
    const QFontMetrics fm(art.font, painter.device());
    painter.fillRect(px(x), px(y), px(breite), fm.height(), Qt::white);
    painter.setFont(art.font);
    painter.setPen(art.farbe);
    painter.drawText(QPoint(px(x), px(y + fm.ascent())), text);
}

Barcode code39(const QString& text) {
    // The smart pointer frees the symbol on every way out, including both throws below.
    const std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)> symbol(ZBarcode_Create(),
                                                                          &ZBarcode_Delete);
    if (!symbol) throw plat::Fehler(QStringLiteral("Der Barcode kann nicht erzeugt werden (kein Speicher)."));
    // The quiet zone is drawn by barcodeZeichnen, so zint is told to add no whitespace or border;
    // otherwise the white would be counted twice.
    symbol->symbology = BARCODE_CODE39;
    symbol->show_hrt = 0;
    symbol->whitespace_width = 0;
    symbol->border_width = 0;
    symbol->scale = 1;
    const QByteArray daten = text.toLatin1();
    const int rc = ZBarcode_Encode_and_Buffer_Vector(
        symbol.get(), reinterpret_cast<const unsigned char*>(daten.constData()), int(daten.size()), 0);
    // Codes below ZINT_ERROR are warnings, for which a symbol still exists. The width test also
    // protects the division that follows from a zero.
    if (rc >= ZINT_ERROR || !symbol->vector || symbol->width <= 0)
        throw plat::Fehler(QStringLiteral("Der Barcode für '%1' kann nicht erzeugt werden: %2")
                               .arg(text, QString::fromLatin1(symbol->errtxt)));
    // The vector's units are a multiple of the module; the symbol's width is in modules.
    const double einheit = double(symbol->vector->width) / symbol->width;
    // Dividing by einheit turns vector units into modules: if 65 modules are 130 units wide,
    // einheit is 2, and a bar at 10 with width 4 becomes x = 5, breite = 2.
    Barcode code;
    code.module = symbol->width;
    for (const zint_vector_rect* r = symbol->vector->rectangles; r; r = r->next)
        code.balken.push_back({r->x / einheit, r->width / einheit});
    // The bars are ordered from left to right here, so users of Barcode need not rely on the order
    // of zint's linked list.
    std::sort(code.balken.begin(), code.balken.end(),
              [](const Barcode::Balken& a, const Barcode::Balken& b) { return a.x < b.x; });
    return code;
}

namespace {
constexpr int ruhezone = 10; // modules of white before and after the bars
// Divides the font's height into modules, and so fixes how wide the narrow bar is for a given font
// size.
constexpr int moduleProHoehe = 14;
} // namespace

// The quiet zones are counted on both sides: 100 modules at 3 pixels each give (100 + 20) * 3 =
// 360 pixels. It must agree with the left offset in barcodeZeichnen, or the bars would not sit in
// the middle of their cell.
qint64 BarcodeMass::breite(const Barcode& code) const {
    return qint64(qRound64((code.module + 2 * ruhezone) * double(modul)));
}

BarcodeMass barcodeMass(QPainter& painter, const QFont& font) {
    // The size of the line's font in device pixels, as a barcode font's bars would stand.
    const QPaintDevice* d = painter.device();
    // A font sized in pixels reports no point size, and 12 points stand in. A point is 1/72 inch:
    // 12 points at 600 dpi give a height of 100 pixels, and 100 / 14 truncates to a module of 7.
    // Both results are held at 1 or more, so that bars do not vanish on a coarse device.
    const double punkte = font.pointSizeF() > 0 ? font.pointSizeF() : 12.0;
    BarcodeMass m;
    m.hoehe = std::max<qint64>(1, qRound64(punkte * d->logicalDpiY() / 72.0));
    m.modul = std::max<qint64>(1, m.hoehe / moduleProHoehe);
    return m;
}

void barcodeZeichnen(QPainter& painter, qint64 x, qint64 y, const BarcodeMass& mass, const Barcode& code,
                     const QColor& farbe) {
    painter.fillRect(px(x), px(y), int(mass.breite(code)), int(mass.hoehe), Qt::white);
    const qint64 links = x + ruhezone * mass.modul;
    // Bars on whole device pixels, each edge rounded on its own, so that neighbouring bars and
    // spaces keep their widths within one pixel.
    for (const Barcode::Balken& b : code.balken) {
        // The width is the difference of the two rounded edges, so a bar ends exactly where the
        // next space begins and rounding errors do not add up. With x = 0 and a module of 7, links
        // is 70, and a bar at 5 with width 2 runs from 105 to 119.
        const qint64 von = links + qRound64(b.x * double(mass.modul));
        const qint64 bis = links + qRound64((b.x + b.breite) * double(mass.modul));
        painter.fillRect(px(von), px(y), int(bis - von), int(mass.hoehe), farbe);
    }
}

// Width and height are applied independently, so the picture's proportions follow the rectangle
// and not the image.
void bildZeichnen(QPainter& painter, qint64 x, qint64 y, qint64 breite, qint64 hoehe, const QImage& bild) {
    if (bild.isNull()) return;
    painter.drawImage(QRect(px(x), px(y), px(breite), px(hoehe)), bild);
}

// --- print jobs ----------------------------------------------------------------------------------

void seitenDrucken(QPagedPaintDevice& device, int seiten, const std::function<void(QPainter&, int)>& zeichnen,
                   const QString& was, const std::function<void(int)>& fortschritt) {
    if (seiten <= 0) return;
    QPainter painter;
    if (!painter.begin(&device))
        throw plat::Fehler(
            QStringLiteral("Der Druckauftrag kann nicht begonnen werden.\rEs wurde nichts gedruckt."));
    // A picture goes into a PDF as it is, not re-compressed as a JPEG.
    painter.setRenderHint(QPainter::LosslessImageRendering);
    // Does not return: it closes the job and then throws, so callers need no code after it. A
    // QPrinter can discard its job through abortJob, while other devices just have their painter
    // ended.
    auto abbrechen = [&](const QString& grund, int gedruckt) {
        if (auto* printer = dynamic_cast<QPrinter*>(&device))
            rpt::abortJob(*printer, painter);
        else
            painter.end();
        throw plat::Fehler(
            QStringLiteral("Der Druck %1 wurde nach %2 von %3 Seiten abgebrochen und verworfen: %4\r"
                           "Es wurde nichts gedruckt.")
                .arg(was, QString::number(gedruckt), QString::number(seiten), grund));
    };
    // Declared outside the try block because the handler reports it. It is raised after a page is
    // painted and before fortschritt runs: if zeichnen throws at i = 2 of 5 pages, the message
    // says 2 of 5.
    int gedruckt = 0;
    try {
        for (int i = 0; i < seiten; ++i) {
            // The painter's begin has already opened the first page, so a new one is requested
            // from the second on. Asking at i = 0 too would put a blank sheet in front.
            if (i > 0 && !device.newPage())
                abbrechen(QStringLiteral("der Drucker nimmt keine weitere Seite an."), i);
            zeichnen(painter, i);
            gedruckt = i + 1;
            if (fortschritt) fortschritt(gedruckt);
        }
    } catch (const std::exception& e) {
        // The error thrown by abbrechen for a refused page is caught here as well. The inactive
        // painter tells it apart from an error of zeichnen or fortschritt, which still needs the
        // abort.
        if (!painter.isActive()) throw; // already aborted, and the error says why
        abbrechen(plat::grund(e), gedruckt);
    }
    if (!painter.end())
        throw plat::Fehler(QStringLiteral("Der Druckauftrag konnte nicht abgeschlossen werden."));
}

} // namespace blatt
