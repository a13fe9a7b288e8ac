#pragma once

#include "document/frametable.h"
#include "render/pagecomposition.h"
#include "render/paintsink.h"
#include "render/textmeasure.h"

#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QPagedPaintDevice;
class QPaintDevice;
class QIODevice;
class QPdfWriter;

namespace kavrel {

// DeviceDpi of a paged device: the resolution Qt lays its pixels out at.
double DeviceDpiOf(const QPagedPaintDevice& device);

// A PDF writer set up for pages of paperMm: 1200 dpi, the paper size exactly, no margins. False
// when the page size cannot be had.
bool SetUpPdfPage(QPdfWriter& writer, QSizeF paperMm);

// Where one page of a document lands on the device. Millimetres from the device's origin (the
// corner of the printable area of a printer, the top-left pixel of a bitmap).
struct PagePlacement {
    QPointF OriginMm;       // the page's top-left corner
    QRectF ClipMm;          // nothing is drawn outside it; empty: no clip
    float OffsetXMm = 0;    // added to every frame's position (print offsets, bias already off)
    float OffsetYMm = 0;
};

// The one way pages reach a device: bitmaps, PDF files, printers, the print preview, a merge of
// many records, labels placed side by side. One painter, one font cache and one measurer serve
// the whole output, so many pages (of one document or of many) measure and build fonts once.
// Documents are only read.
class PageOutput {
public:
    // Any paint device whose dots per inch, as the renderer counts them, are deviceDpi; 0 takes
    // a paged device's (a printer, a preview) as DeviceDpiOf measures it when drawing begins.
    // Paged devices turn pages.
    explicit PageOutput(QPaintDevice& device, double deviceDpi = 0, TextMeasurer& measurer = SharedTextMeasurer());
    ~PageOutput();
    PageOutput(const PageOutput&) = delete;
    PageOutput& operator=(const PageOutput&) = delete;

    // A printer's own error made up for: everything drawn is moved by offsetMm and scaled by
    // scale from the device's origin. Set before Begin.
    void SetCorrection(QPointF offsetMm, double scale);

    // Starts painting on the device; false with a reason when it cannot start.
    bool Begin(QString* error = nullptr);

    // Every frame of the composed page, bottom to top, placed and clipped as `at` says, on the page
    // in hand. Several pages may share one device page (labels on a sheet).
    void Draw(const ComposedPage& page, const PagePlacement& at = {});

    // The white 1 mm square at the placement's origin: a printed page without a visible frame
    // still comes out.
    void MarkCorner(const PagePlacement& at = {});

    // A thin box along rectMm (millimetres from the device's origin), the line centred on it,
    // nothing outside clipMm (empty: no clip): label outlines for a trial on plain paper.
    void DrawOutline(const QRectF& rectMm, double lineWidthMm, QRgb color, const QRectF& clipMm = {});

    // Something drawn on the page in hand with the output's painter, in device pixels from the
    // device's origin (pixelsPerMm of them to a millimetre), the correction applied.
    void DrawWith(const std::function<void(QPainter& painter, double pixelsPerMm)>& draw);

    // Turns to a new page of a paged device, unless nothing was drawn yet (the device starts on
    // its first page). False when the device gives no new page or is not paged.
    bool NextPage();


    // Ends the output: the device then prints or writes what was drawn.
    bool End(QString* error = nullptr);

    bool Active() const { return painter_.isActive(); }
    double DeviceDpi() const { return dpi_; }
    // Pages started so far (the first one counts once anything is drawn).
    int PageCount() const { return pages_; }

private:
    void Touch();

    QPaintDevice& device_;
    QPagedPaintDevice* paged_ = nullptr;
    TextMeasurer& measurer_;
    QPainter painter_;
    std::optional<PainterSink> sink_;
    double dpi_ = 0;
    int pages_ = 0;
    QPointF correctionMm_;
    double correctionScale_ = 1;
};

// The pages of an output run, each drawn on its own and in any order: a preview draws only the
// pages it shows, a PDF or a print job draws them all. A print run (copies of one page), a merge
// run (a page per record) and a run on label sheets (a page per sheet) are all sets of pages.
class OutputPages {
public:
    virtual ~OutputPages() = default;
    // The pages; while CountKnown() is false, at most this many (a merge that has not yet read
    // all its records to find those it leaves out).
    virtual int Count() = 0;
    virtual bool CountKnown() { return true; }
    // Reads on towards the exact count, about budget records at a time; true once it is known.
    virtual bool CountMore(int budget)
    {
        (void)budget;
        return true;
    }
    // The paper the pages are printed on.
    virtual QSizeF PaperMm() const = 0;
    // Draws page index on the page the output has in hand. page says where the page's own top-left
    // lies on the device and what of the device shows (a preview draws the paper with the printer's
    // printable area in its place); its offsets are added to the run's.
    virtual void Draw(int index, PageOutput& out, const PagePlacement& page = {}) = 0;
    // What of the page last drawn could not be drawn as its template asks, one line each, for a
    // preview to say beside it.
    virtual QStringList DrawnNotes() const { return {}; }
};

// copies pages of one composed page, at the offsets.
class DocumentPages : public OutputPages {
public:
    DocumentPages(ComposedPage page, int copies, float offsetXMm, float offsetYMm);
    int Count() override { return copies_; }
    QSizeF PaperMm() const override { return page_.PaperMm(); }
    void Draw(int index, PageOutput& out, const PagePlacement& page = {}) override;
    QStringList DrawnNotes() const override { return PageNoteLines(page_); }
    const ComposedPage& Page() const { return page_; }

private:
    ComposedPage page_;
    int copies_;
    float offsetX_;
    float offsetY_;
};

// The offsets added to a placement's.
PagePlacement WithOffsets(PagePlacement page, float offsetXMm, float offsetYMm);

struct PagesPdfResult {
    bool Ok = false;
    QString Error;   // one line for the user
    int Pages = 0;
};

// The one PDF writer: pages first to end - 1 into one vector PDF at the pages' paper size, text
// kept as text. Runs that write their pages in parts (a merge, one record at a time) keep the
// writer between the parts.
class PagesPdf {
public:
    PagesPdf(QIODevice& device, TextMeasurer& measurer);
    ~PagesPdf();
    // Starts the file on paper of paperMm; false with the reason.
    bool Begin(QSizeF paperMm, QString* error);
    bool Write(OutputPages& pages, int first, int end, QString* error);
    bool End(QString* error);
    int Pages() const { return pages_; }

private:
    QIODevice& device_;
    TextMeasurer& measurer_;
    std::unique_ptr<QPdfWriter> writer_;
    std::unique_ptr<PageOutput> out_;
    int pages_ = 0;
};

// Every page into one vector PDF. before is asked before each page; false stops the run there
// (the PDF is then incomplete and reported as stopped).
PagesPdfResult WritePagesPdf(OutputPages& pages, QIODevice& device, TextMeasurer& measurer,
    const std::function<bool(int page)>& before = {});

// The page bitmap: the paper at dpi (the measuring device's 96 by default), white, the composed
// page drawn on it. Null when the bitmap cannot be had at that size.
QImage DrawPageBitmap(const ComposedPage& page, TextMeasurer& measurer, double dpi = 96);

// The page as a one-page vector PDF at the paper size.
bool WritePagePdf(const ComposedPage& page, QIODevice& device, TextMeasurer& measurer);

// The same for the page of doc, composed with the measurer and barcodes first.
QImage DrawPageBitmap(const Document& doc, TextMeasurer& measurer, double dpi = 96,
    const BarcodeSource* barcodes = nullptr);
bool WritePagePdf(const Document& doc, QIODevice& device, TextMeasurer& measurer,
    const BarcodeSource* barcodes = nullptr);

} // namespace kavrel
