#pragma once

#include "document/frametable.h"
#include "document/mergetexts.h"
#include "render/textmeasure.h"

#include <QImage>
#include <QSizeF>
#include <QString>

#include <vector>

// The page as it stands on paper, composed once from the document, the records merged into it
// and the services it needs: every frame's size and text, its font sizes, its barcode, and what
// could not be drawn and why. Every output (the canvas, bitmaps, PDFs, printers, the preview,
// merges, label sheets, the command line) draws what this gives, so no two of them can differ;
// and it is composed at the page's own scale, so nothing about it depends on the zoom.
namespace kavrel {

// A page's customer barcode as the postcode data makes it.
struct PageBarcode {
    std::vector<int> Symbols;   // the 20 positions and the check digit; none when there is no barcode
    QString Postcode;           // as the page gives it, for messages
    QString Reason;             // why there is none
};

// Where barcodes come from: the postcode dictionary, opened once by whoever runs the output and
// handed to it. Drawing never opens a file.
class BarcodeSource {
public:
    virtual ~BarcodeSource() = default;
    // The barcode of the page's postal code (frame 31) and address (frames 32 and 33).
    virtual PageBarcode Barcode(const FrameTable& frames) const = 0;
    // How many characters at the start of address name the place (prefecture, city, town) of
    // postcode; -1 when the data does not say.
    virtual qsizetype PlaceNameLength(const QString& postcode, const QString& address) const
    {
        Q_UNUSED(postcode);
        Q_UNUSED(address);
        return -1;
    }
};

// What composing needs besides the document: the measurer of text and the barcode source (none:
// barcode frames draw no bars and say that there is no postcode data).
struct PageServices {
    TextMeasurer* Measurer = nullptr;          // the shared measurer when null
    const BarcodeSource* Barcodes = nullptr;

    TextMeasurer& Measure() const { return Measurer ? *Measurer : SharedTextMeasurer(); }
};

// The records a page is composed with.
struct PageRecords {
    const MergeTexts* Merged = nullptr;   // into merge frames 31..52; none: the frames' own texts
    const MergeTexts* Sender = nullptr;   // into free frames that ask for the sender's fields
};

// Free frames (1..30) whose whole text is one of these receive the sender's fields.
QStringList SenderCaptions();   // "(差出人郵便番号)", "(差出人住所１行目)", ...
// Puts the sender's fields into the frames that ask for them; the name frame gets the sender's
// people (without honorifics), one a line.
void SetSenderTexts(FrameTable& frames, const MergeTexts& sender);

// The canvas scale at which pages are measured and laid out: zoom 1's.
constexpr int kPageCanvasScale = 3;

// Something of a frame that is not drawn as its record asks, and why, in one short line.
struct PageNote {
    enum class Kind {
        MissingPicture,    // a picture frame without its picture: nothing is drawn
        NoBarcode,         // the address gives no barcode (Reason of PageBarcode)
        BarcodeSmaller,    // the bars drawn smaller than asked, to fit the frame and the page
        NoBarcodeRoom,     // not even the smallest bars fit: none are drawn
        TextTooLarge,      // the text does not fit its frame even at the smallest size
        NothingToDraw,     // a frame without width or height
    };
    int Slot = 0;
    Kind What = Kind::MissingPicture;
    QString Text;
};

// One frame as it stands on paper.
struct ComposedFrame {
    int Slot = 0;
    FrameKindValue Kind = FrameKindValue::Text;
    FrameRecord Record;          // its texts merged, its size as the page lays it out
    QImage Picture;
    bool Grown = false;          // its text needed more room than its record gives
    int BoxWidth = 0;            // the layout box in canvas pixels at the page's scale
    int BoxHeight = 0;
    float MeasureSize = 0;       // canvas font size at the page's scale, at which lines are measured
    float PaperFontSize = 0;     // points on paper
    std::vector<int> BarcodeSymbols;   // a barcode frame's bars; none: no bars
    double BarcodePoints = 0;          // their size
    QString Unmade;                    // why a frame in use draws nothing at all (its note), or ""
};

struct ComposedPage {
    float PaperWidthMm = 0;
    float PaperHeightMm = 0;
    std::vector<ComposedFrame> Frames;   // the frames in use, bottom to top
    std::vector<PageNote> Notes;         // in the order of Frames

    QSizeF PaperMm() const { return QSizeF(PaperWidthMm, PaperHeightMm); }
};

// Frame `slot` of frames as it stands on a page of paperMm (empty: a page without edges). Notes
// about it are added to notes.
// barcode is the page's barcode, asked for only where the frame draws one (null: asked here).
ComposedFrame ComposeFrame(const FrameTable& frames, int slot, QSizeF paperMm, const PageServices& services,
    std::vector<PageNote>* notes = nullptr, const PageBarcode* barcode = nullptr);

// The page of doc with the records merged in.
ComposedPage ComposePage(const Document& doc, const PageRecords& records, const PageServices& services);
inline ComposedPage ComposePage(const Document& doc, const PageServices& services)
{
    return ComposePage(doc, PageRecords{}, services);
}

// Frame 35 in the joint-name layout takes the record's people (name 2 only when frame 36 is not in
// use: a template that places name 2 elsewhere keeps it there).
void SetJointNamesFrame(FrameTable& frames, const MergeTexts& texts);

// Slots in use in the order a page draws them: ascending ZOrder 1..52, slot order within a rank.
std::vector<int> PageDrawingOrder(const FrameTable& frames);

// Whether slot draws the page's barcode.
bool DrawsBarcode(const FrameRecord& record, int slot);

// The notes of a page for the user, one line each: "枠35: 画像がありません".
QStringList PageNoteLines(const ComposedPage& page);

} // namespace kavrel
