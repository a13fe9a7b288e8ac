/*
 * Drives one print job over a paged device. Begin measures the device DPI and opens the painter
 * and a PainterSink on it, StartPage or AddPage add pages, and End drops the sink and ends the
 * painter. Calls must follow that order; adding a page before a successful Begin fails.
 */
#include "print/pagejob.h"

#include "render/pagerenderer.h"

#include <QPagedPaintDevice>

namespace kavrel {

double DeviceDpiOf(const QPagedPaintDevice& device)
{
    // In points, the unit in which Qt lays out the device's pixels.
    const float inches = static_cast<float>(device.pageLayout().paintRect(QPageLayout::Point).width() / 72);
    const int pixels = device.width();
    // A printable width of 8 in over 4800 pixels gives 600; a zero width or pixel count falls back
    // to the device's logical DPI.
    if (inches > 0 && pixels > 0)
        return pixels / static_cast<double>(inches);
    return device.logicalDpiX();
}

PageJob::PageJob(QPagedPaintDevice& device, TextMeasurer& measurer)
    : device_(device)
    , measurer_(measurer)
{
}

PageJob::~PageJob()
{
    // A job dropped without End still ends the painter, so the device is not left mid-document.
    if (painter_.isActive())
        painter_.end();
}

bool PageJob::Begin(QString* error)
{
    // The DPI is taken before painting starts, and the sink keeps it for the whole job.
    dpi_ = DeviceDpiOf(device_);
    if (!painter_.begin(&device_)) {
        if (error)
            *error = QStringLiteral("出力先に描画を始められません");
        return false;
    }
    sink_.emplace(painter_, dpi_);
    pages_ = 0;
    return true;
}

bool PageJob::StartPage()
{
    if (!painter_.isActive())
        return false;
    // Only pages after the first ask the device for a new page; the first opens with the painter.
    if (pages_ > 0 && !device_.newPage())
        return false;
    ++pages_;
    // Every page holds at least this square, so a page without a visible frame still comes out.
    const double k = DevicePixelsPerMm(dpi_);
    const QRgb white = qRgb(255, 255, 255);
    sink_->DrawBox(QPointF(0, 0), QPointF(k, k), ShapePen{1, white, true});
    return true;
}

bool PageJob::AddPage(const Document& doc, float offsetXMm, float offsetYMm)
{
    if (!StartPage())
        return false;
    DrawPage(*sink_, dpi_, doc, offsetXMm, offsetYMm, measurer_);
    return true;
}

bool PageJob::AddCopies(const Document& doc, int copies, float offsetXMm, float offsetYMm)
{
    // Stops at the first page the device refuses; zero or negative copies add nothing and succeed.
    for (int copy = 0; copy < copies; ++copy)
        if (!AddPage(doc, offsetXMm, offsetYMm))
            return false;
    return true;
}

bool PageJob::End(QString* error)
{
    // The sink is dropped before the painter ends; an inactive painter, never begun or already
    // ended, counts as success.
    sink_.reset();
    if (!painter_.isActive())
        return true;
    if (!painter_.end()) {
        if (error)
            *error = QStringLiteral("出力を終えられません");
        return false;
    }
    return true;
}

} // namespace kavrel
