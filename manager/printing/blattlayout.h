#pragma once
// What the layout-driven sheets share (start-number sheets and diplomas): the fonts of the layout
// lines with their INI form, the ordered key lists of an INI section, the parts every layout has,
// the heading and range a print command reads, the page model that maps whole-number positions
// onto the printable area, the checked conversion of the position texts, and the drawing of one
// text, picture or barcode element.
//
// No widgets here: the editor windows hold the layout in their controls and hand it over as the
// structs below; tests and the benchmark paint sheets without a window.
//
// Page model. A page is 200 units across and 290 down (the windows call them mm), 0/0 at the top
// left corner of the printable area and 200/290 at its bottom right corner, whatever the paper
// and its orientation. The mapping is integer arithmetic with each division truncated toward
// zero, as the layouts were always placed; it is done in 64 bits, so no position or printer
// resolution can overflow it.
//
// Elements are drawn with their top left corner at their point, each text on an opaque white
// cell: what is drawn later covers what was drawn before.
#include <QColor>
#include <QFont>
#include <QString>

#include <functional>
#include <vector>

class QImage;
class QPagedPaintDevice;
class QPainter;

namespace ini {
class IniFile;
}

namespace blatt {

// --- fonts ---------------------------------------------------------------------------------------

// Style bits of the INI files.
enum Stil { Fett = 1, Kursiv = 2, Unterstrichen = 4, Durchgestrichen = 8 };

// The font of a layout line as the INI file keeps it. The colour is one number:
// blue * 65536 + green * 256 + red, so that files written years ago keep their colours.
struct Schrift {
    QString name = QStringLiteral("Arial");
    int groesse = 12; // points
    int farbe = 0;    // black
    int stil = 0;     // regular
    bool operator==(const Schrift&) const = default;
};

QColor farbeAusIni(int wert);
int farbeFuerIni(const QColor& farbe);
QFont alsFont(const Schrift& schrift);
Schrift ausFont(const QFont& font, const QColor& farbe);

// --- INI sections --------------------------------------------------------------------------------

// One key of a layout section bound to the field of a layout struct that holds it. Reading takes
// the field's value as the default (a layout struct is built with the defaults), so a missing key,
// or an integer or boolean that is no whole number, leaves the default.
struct IniEintrag {
    enum class Art { Text, Zahl, Wahr };
    QString schluessel;
    Art art = Art::Text;
    void* ziel = nullptr;

    static IniEintrag text(const QString& schluessel, QString& ziel) {
        return {schluessel, Art::Text, &ziel};
    }
    static IniEintrag zahl(const QString& schluessel, int& ziel) { return {schluessel, Art::Zahl, &ziel}; }
    static IniEintrag wahr(const QString& schluessel, bool& ziel) { return {schluessel, Art::Wahr, &ziel}; }
};

// Reads every key into its field / writes every field in list order (booleans as 1 or 0, texts
// as they stand), in one rewrite of the file. Writing throws ini::IniWriteError when the file
// cannot be written; the file then holds none of the new values.
void lesen(const ini::IniFile& datei, const QString& abschnitt, const std::vector<IniEintrag>& eintraege);
void schreiben(ini::IniFile& datei, const QString& abschnitt, const std::vector<IniEintrag>& eintraege);

// One layout line as its editor holds it: positions are the texts of their edits, checked only
// when a sheet is printed.
struct Zeile {
    bool sichtbar = true;
    QString posX;
    QString posY;
    Schrift schrift;
};

// The seven keys FontName<k>, FontSize<k>, FontColor<k>, FontStyle<k>, PosX<k>, PosY<k>, Zeile<k>.
void textZeileEintraege(std::vector<IniEintrag>& eintraege, int k, Zeile& zeile);

// What the layouts of every editor hold beside their own settings, pointing into a layout struct:
// the alignment, the range, the lines (the picture's without a font) and the picture's file and
// its printed size. The editor windows read and set these through one piece of code.
struct LayoutTeile {
    bool* zentriert = nullptr;
    QString* start = nullptr;
    QString* stop = nullptr;
    Zeile* zeilen = nullptr;
    int anzahl = 0;
    int bildZeile = 0;
    QString* bild = nullptr;       // the picture file's path (Caption<k>)
    QString* bildBreite = nullptr; // Wide<k>, printer pixels
    QString* bildHoehe = nullptr;  // High<k>
};
// The keys Zentriert, Start, Stop; and the six keys of the picture line k: Caption<k>, PosX<k>,
// PosY<k>, Wide<k>, High<k>, Zeile<k>.
void kopfEintraege(std::vector<IniEintrag>& eintraege, const LayoutTeile& teile);
void bildEintraege(std::vector<IniEintrag>& eintraege, const LayoutTeile& teile);
// The two layouts' shared parts are equal (the picture line's unused font not compared).
bool gleich(const LayoutTeile& a, const LayoutTeile& b);

// --- what a print command reads beside the layout ------------------------------------------------

// What every sheet prints beside its own data: the competition's organizer, title and date.
struct Kopf {
    QString veranstalter;
    QString titel;
    QString datum;
};

// The range of an editor's edits "von" and "bis" (start numbers or ranks), both ends included.
struct Bereich {
    qint32 von = 1;
    qint32 bis = 0;
};
// Both texts as whole numbers; plat::Fehler naming `wo` (the range's caption) when either is none.
Bereich bereich(const QString& von, const QString& bis, const QString& wo);

// --- page model ----------------------------------------------------------------------------------

struct Seitenmodell {
    static constexpr qint64 Breite = 200;
    static constexpr qint64 Hoehe = 290;

    qint64 pw = 0; // printable width in device pixels
    qint64 ph = 0; // printable height
    bool zentriert = false;

    // Left edge of an element of width w at model position x: left-aligned (x * PW) / 200;
    // centred (PW / 2) - (w / 2) + ((x - 100) * PW) / 200, each term truncated by itself, so that
    // x = 100 puts the element's middle on the middle of the printable width.
    qint64 PosXInPixel(qint64 x, qint64 w) const;
    // Top edge at model position y: (y * PH) / 290.
    qint64 PosYInPixel(qint64 y) const;
};

// --- checked conversions -------------------------------------------------------------------------

// The whole number in text, or plat::Fehler with a German message naming what the text is for
// ("X-Position", "Wettkampftitel") and the text itself.
int ganzeZahl(const QString& text, const QString& wert, const QString& zeile);

// --- drawing -------------------------------------------------------------------------------------

// A text element of one line in one job: the font resolved for the painter's device once.
struct TextArt {
    QFont font;
    QColor farbe;
};

// One layout line ready for a print job: its position converted, its font as a QFont.
struct DruckZeile {
    bool sichtbar = false;
    int x = 0;
    int y = 0;
    TextArt art;
};
// The font always (when the line has one), the position only when the line is ticked, as only
// then is it used; plat::Fehler naming the line (its caption on the editor) and the text.
DruckZeile druckZeile(const Zeile& zeile, const QString& name, bool mitSchrift);

// Draws text with its top left corner at (x, y) on an opaque white cell. Returns its width.
qint64 textBreite(QPainter& painter, const QFont& font, const QString& text);
void textZeichnen(QPainter& painter, qint64 x, qint64 y, const TextArt& art, const QString& text);
// The same with the text's width already measured by textBreite (laying a text out is the costly
// part, and a centred line needs its width before its place is known).
void textZeichnen(QPainter& painter, qint64 x, qint64 y, const TextArt& art, const QString& text,
                  qint64 breite);

// The bars of a Code 39 barcode, from libzint: start and stop characters included, no check
// character, no text under the bars. In modules; a module is the narrow bar's width.
struct Barcode {
    struct Balken {
        double x = 0;
        double breite = 0;
    };
    std::vector<Balken> balken;
    double module = 0; // width of the whole symbol
};
// plat::Fehler when libzint cannot encode the text (Code 39 takes digits, capitals, " -.$/+%").
Barcode code39(const QString& text);

// Where a barcode in a font of this size stands: its height is the font's size on the device,
// its narrow bar a fixed part of it, with a quiet zone of ten modules on either side.
struct BarcodeMass {
    qint64 modul = 0; // device pixels per module, at least 1
    qint64 hoehe = 0;
    qint64 breite(const Barcode& code) const; // quiet zones included
};
BarcodeMass barcodeMass(QPainter& painter, const QFont& font);
// Draws the white cell and the bars in farbe, with the cell's top left corner at (x, y).
void barcodeZeichnen(QPainter& painter, qint64 x, qint64 y, const BarcodeMass& mass, const Barcode& code,
                     const QColor& farbe);

// The picture stretched into the rectangle (x, y, breite, hoehe); nothing for a null image.
void bildZeichnen(QPainter& painter, qint64 x, qint64 y, qint64 breite, qint64 hoehe, const QImage& bild);

// --- print jobs ----------------------------------------------------------------------------------

// Prints `seiten` pages as one job on device, zeichnen(painter, i) painting page i (0-based).
// Nothing is begun for no pages. plat::Fehler when the job cannot be begun or fails halfway (an
// error of zeichnen included); the job is then aborted, so nothing is left half-printed (a PDF
// file is removed), and the message names `was` ("der Diplome"). fortschritt (may be empty) is
// called after every page with the count painted so far.
void seitenDrucken(QPagedPaintDevice& device, int seiten, const std::function<void(QPainter&, int)>& zeichnen,
                   const QString& was, const std::function<void(int)>& fortschritt = {});

} // namespace blatt
