#pragma once

#include "document/frametable.h"
#include "render/paintsink.h"
#include "render/textmeasure.h"

#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>

class QPagedPaintDevice;
class QPaintDevice;
class QPdfWriter;

namespace kavrel {

// DeviceDpi of a paged device: its printable width in device pixels over the same width in
// inches (single precision), as the print job measures it.
double DeviceDpiOf(const QPagedPaintDevice& device);

// A PDF writer set up for one page of the document: 1200 dpi, the paper size exactly, no margins.
// False when the page size cannot be had.
bool SetUpPdfPage(QPdfWriter& writer, const Document& doc);
// The same for pages of paperMm (a sheet of labels).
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

    // Every frame of doc in use, from the bottom ZOrder up, placed and clipped as `at` says, on the
    // page in hand. Several documents may share one page (labels on a sheet).
    void Draw(const Document& doc, const PagePlacement& at = {});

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

    // A printed page of doc: next page, the corner square, the frames at the offsets.
    bool AddPage(const Document& doc, float offsetXMm, float offsetYMm);
    bool AddCopies(const Document& doc, int copies, float offsetXMm, float offsetYMm);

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

// The page bitmap: the paper at dpi (the measuring device's 96 by default), white, every frame in
// use drawn on it. Null when the bitmap cannot be had at that size.
QImage DrawPageBitmap(const Document& doc, TextMeasurer& measurer, double dpi = 96);

// The page as a one-page vector PDF at the paper size; text stays text.
bool WritePagePdf(const Document& doc, QIODevice& device, TextMeasurer& measurer);

} // namespace kavrel
