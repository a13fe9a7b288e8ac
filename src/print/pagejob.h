#pragma once

#include "document/frametable.h"
#include "render/paintsink.h"
#include "render/textmeasure.h"

#include <QPainter>
#include <QString>

#include <optional>

class QPagedPaintDevice;

namespace kavrel {

// DeviceDpi of a paged device: its printable width in device pixels over the same width in
// inches (single precision), as the print job measures it.
double DeviceDpiOf(const QPagedPaintDevice& device);

// Draws whole pages onto a paged device: a printer, a PDF writer, a print preview. The device is
// set up (paper, orientation) before Begin. One painter, one font cache and one measurer serve
// the whole job, so a job of many pages, of one document or of many (one per address record),
// measures and builds fonts once.
class PageJob {
public:
    explicit PageJob(QPagedPaintDevice& device, TextMeasurer& measurer = SharedTextMeasurer());
    ~PageJob();
    PageJob(const PageJob&) = delete;
    PageJob& operator=(const PageJob&) = delete;

    // Starts painting on the device; false with a reason when it cannot start.
    bool Begin(QString* error = nullptr);

    // One page of doc: a new page unless it is the job's first, the white 1 mm square at the
    // corner of the printable area, then every frame in use from the bottom ZOrder up, at the
    // offsets (millimetres, already less the 2 mm bias). False when the device gives no new page.
    bool AddPage(const Document& doc, float offsetXMm, float offsetYMm);

    // copies pages of doc.
    bool AddCopies(const Document& doc, int copies, float offsetXMm, float offsetYMm);

    // A new page unless it is the job's first, with the white square, for a caller that draws
    // the page itself through Painter() and Sink(). False when the device gives no new page.
    bool StartPage();
    QPainter& Painter() { return painter_; }
    PaintSink& Sink() { return *sink_; }
    TextMeasurer& Measurer() { return measurer_; }

    // Ends the document: the device then prints or writes what was drawn.
    bool End(QString* error = nullptr);

    bool Active() const { return painter_.isActive(); }
    double DeviceDpi() const { return dpi_; }
    int PageCount() const { return pages_; }

private:
    QPagedPaintDevice& device_;
    TextMeasurer& measurer_;
    QPainter painter_;
    std::optional<PainterSink> sink_;
    double dpi_ = 0;
    int pages_ = 0;
};

} // namespace kavrel
