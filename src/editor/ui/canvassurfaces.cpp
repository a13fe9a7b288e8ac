#include "editor/ui/canvassurfaces.h"

#include "common/numbers.h"
#include "common/picturefile.h"
#include "editor/canvasview.h"
#include "editor/frameinteraction.h"
#include "editor/framesurface.h"
#include "render/paintsink.h"

#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

namespace kavrel {

namespace {

QColor Color(std::uint32_t value)
{
    return QColor(RgbFromColorValue(value));
}

// Surfaces are 96-dpi devices, like the measuring one, so point sizes come out the same everywhere.
QImage NewImage(QSize size, QColor fill)
{
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    image.fill(fill);
    return image;
}

// The underlay at its drawn size, nearest pixel, as RGB32: one read and one write per pixel.
QImage StretchNearest(const QImage& source, QSize size)
{
    const QImage in = source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_ARGB32
        ? source
        : source.convertToFormat(QImage::Format_RGB32);
    QImage out = NewLargePicture(size.width(), size.height());
    if (out.isNull() || in.isNull())
        return {};
    std::vector<int> columns(static_cast<size_t>(size.width()));
    for (int x = 0; x < size.width(); ++x)
        columns[static_cast<size_t>(x)] = static_cast<int>((static_cast<qint64>(x) * in.width()) / size.width());
    for (int y = 0; y < size.height(); ++y) {
        const int sy = static_cast<int>(static_cast<qint64>(y) * in.height() / size.height());
        const auto* from = reinterpret_cast<const QRgb*>(in.constScanLine(sy));
        auto* to = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            to[x] = from[columns[static_cast<size_t>(x)]] | 0xFF000000u;
    }
    return out;
}

bool HasRasterOps(QPainter& painter)
{
    return painter.paintEngine() && painter.paintEngine()->hasFeature(QPaintEngine::RasterOpModes);
}

} // namespace

void DrawHairlines(QImage& image, const std::vector<QLineF>& lines, const std::vector<QRgb>& colors,
    const QColor* clearTo)
{
    if (image.isNull() || image.format() != QImage::Format_RGB32)
        return;
    const int width = image.width();
    const int height = image.height();
    struct Run {
        int At, From, To;   // the line's column (or row) and its extent along it, clipped
        QRgb Color;
    };
    std::vector<Run> columns;
    std::vector<Run> rows;
    std::unique_ptr<QPainter> painter;
    for (size_t k = 0; k < lines.size(); ++k) {
        const QLineF& line = lines[k];
        const QRgb color = colors[k] | 0xFF000000u;
        const int x1 = RoundToInt(line.x1()), y1 = RoundToInt(line.y1());
        const int x2 = RoundToInt(line.x2()), y2 = RoundToInt(line.y2());
        if (line.y1() == line.y2()) {
            const int from = std::max(0, std::min(x1, x2)), to = std::min(width - 1, std::max(x1, x2));
            if (y1 >= 0 && y1 < height && from <= to)
                rows.push_back({y1, from, to, color});
        } else if (line.x1() == line.x2()) {
            const int from = std::max(0, std::min(y1, y2)), to = std::min(height - 1, std::max(y1, y2));
            if (x1 >= 0 && x1 < width && from <= to)
                columns.push_back({x1, from, to, color});
        }
    }
    // One pass down the image: each row is cleared and gets its pixels of the vertical lines while
    // it is in the cache; the horizontal lines then go over them.
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const QRgb clear = clearTo ? clearTo->rgb() : 0;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(bits + y * stride);
        if (clearTo)
            std::fill(row, row + width, clear);
        for (const Run& c : columns)
            if (y >= c.From && y <= c.To)
                row[c.At] = c.Color;
    }
    for (const Run& r : rows) {
        auto* row = reinterpret_cast<QRgb*>(bits + r.At * stride);
        std::fill(row + r.From, row + r.To + 1, r.Color);
    }
    for (size_t k = 0; k < lines.size(); ++k) {
        const QLineF& line = lines[k];
        if (line.y1() == line.y2() || line.x1() == line.x2())
            continue;
        if (!painter)
            painter = std::make_unique<QPainter>(&image);
        painter->setPen(QPen(QColor::fromRgb(colors[k]), 0));
        painter->drawLine(line);
    }
}

void FillAnded(QPainter& painter, const QRect& rect, QColor color)
{
    painter.save();
    if (HasRasterOps(painter))
        painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    painter.fillRect(rect, color);
    painter.restore();
}

// ---- Frame surfaces ------------------------------------------------------------------------

FrameSurfaceWidget::FrameSurfaceWidget(const FrameSurface& surface, int index, QWidget* parent)
    : QWidget(parent)
    , surface_(surface)
    , index_(index)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    hide();
}

void FrameSurfaceWidget::Sync()
{
    setGeometry(surface_.Left, surface_.Top, surface_.Width(), surface_.Height());
    setVisible(surface_.Visible && surface_.Width() > 0 && surface_.Height() > 0);
    update();
}

void FrameSurfaceWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    if (surface_.Image.isNull()) {
        painter.fillRect(event->rect(), Color(surface_.BackColor));
        return;
    }
    painter.drawImage(event->rect(), surface_.Image, event->rect());
}

// ---- Page ----------------------------------------------------------------------------------

PageClientWidget::PageClientWidget(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
}

void PageClientWidget::SetBackground(const PageBackground& background, const QImage& underlay, QSize innerSize)
{
    const qsizetype pixels = qsizetype(std::max(0, innerSize.width())) * std::max(0, innerSize.height());
    if (pixels == 0) {
        image_ = QImage();
        update();
        return;
    }
    if (image_.size() != innerSize) {
        image_ = QImage();
        if (pixels > bufferPixels_) {
            buffer_.reset(new (std::nothrow) QRgb[pixels]);
            bufferPixels_ = buffer_ ? pixels : 0;
        }
        if (!buffer_) {
            update();
            return;
        }
        image_ = QImage(reinterpret_cast<uchar*>(buffer_.get()), innerSize.width(), innerSize.height(),
            innerSize.width() * static_cast<qsizetype>(sizeof(QRgb)), QImage::Format_RGB32);
        image_.setDotsPerMeterX(3780);
        image_.setDotsPerMeterY(3780);
    }
    const QColor base = palette().color(QPalette::Base);
    const bool underlaid = background.HasUnderlay && !underlay.isNull();
    if (underlaid) {
        // The stretched copy is kept while the image and its drawn size stay, so that a shift
        // only copies pixels.
        const QRect target = background.UnderlayRect.toRect();
        if (underlayKey_ != underlay.cacheKey() || stretched_.size() != target.size()) {
            stretched_ = QImage();
            if (!target.isEmpty())
                stretched_ = StretchNearest(underlay, target.size());
            underlayKey_ = underlay.cacheKey();
        }
        if (!target.contains(image_.rect()))
            image_.fill(base);
        if (!stretched_.isNull()) {
            QPainter painter(&image_);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(target.topLeft(), stretched_);
        }
    } else {
        stretched_ = QImage();
        underlayKey_ = 0;
    }
    std::vector<QLineF> lines;
    std::vector<QRgb> colors;
    lines.reserve(background.Grid.size());
    colors.reserve(background.Grid.size());
    for (const GridLine& line : background.Grid) {
        lines.push_back(line.Line);
        colors.push_back(RgbFromColorValue(line.Color));
    }
    DrawHairlines(image_, lines, colors, underlaid ? nullptr : &base);
    update();
}

namespace {

// The pixels an outline of r covers: the page repaints only those when the guides move.
QRegion OutlineRegion(const QRect& r)
{
    if (r.width() <= 0 || r.height() <= 0)
        return {};
    QRegion region(r.left(), r.top(), r.width(), 1);
    region += QRect(r.left(), r.bottom(), r.width(), 1);
    region += QRect(r.left(), r.top(), 1, r.height());
    region += QRect(r.right(), r.top(), 1, r.height());
    return region;
}

} // namespace

void PageClientWidget::SetGuides(QRect vertical, QRect horizontal, bool visible)
{
    if (vertical == verticalGuides_ && horizontal == horizontalGuides_ && visible == guidesVisible_)
        return;
    QRegion dirty;
    if (guidesVisible_)
        dirty = OutlineRegion(verticalGuides_) + OutlineRegion(horizontalGuides_);
    verticalGuides_ = vertical;
    horizontalGuides_ = horizontal;
    guidesVisible_ = visible;
    if (guidesVisible_)
        dirty += OutlineRegion(verticalGuides_) + OutlineRegion(horizontalGuides_);
    update(dirty);
}

void PageClientWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect exposed = event->rect();
    if (!image_.rect().contains(exposed))
        painter.fillRect(exposed, palette().color(QPalette::Base));
    if (!image_.isNull())
        painter.drawImage(exposed.topLeft(), image_, exposed);
    if (!guidesVisible_)
        return;
    // Dotted red outlines AND-ed with the page, beneath every frame surface.
    if (HasRasterOps(painter))
        painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    QPen pen(Color(kGuideColor), 0);
    pen.setDashPattern({1, 1});
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    for (const QRect& r : {verticalGuides_, horizontalGuides_})
        if (r.width() > 0 && r.height() > 0)
            painter.drawRect(r.adjusted(0, 0, -1, -1));
}

PageSurfaceWidget::PageSurfaceWidget(QWidget* parent)
    : QWidget(parent)
    , client_(new PageClientWidget(this))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    client_->move(1, 1);
}

void PageSurfaceWidget::SetOuterSize(QSize outer)
{
    resize(outer);
    client_->setGeometry(1, 1, std::max(0, outer.width() - 2), std::max(0, outer.height() - 2));
}

void PageSurfaceWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(QPen(Qt::black, 0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// ---- Rulers --------------------------------------------------------------------------------

RulerWidget::RulerWidget(Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent)
    , orientation_(orientation)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void RulerWidget::SetDrawing(const RulerDrawing& drawing)
{
    const int length = std::max(0, RoundToInt(drawing.Length));
    const QSize size = orientation_ == Qt::Horizontal ? QSize(length, kRulerThickness)
                                                      : QSize(kRulerThickness, length);
    image_ = NewImage(size, Color(kRulerBackColor));
    if (!image_.isNull()) {
        DrawHairlines(image_, drawing.Ticks, std::vector<QRgb>(drawing.Ticks.size(), RgbFromColorValue(kRulerForeColor)),
            nullptr);
        QPainter painter(&image_);
        const QColor fore = Color(kRulerForeColor);
        QFont font(kRulerFontName);
        font.setPointSizeF(kRulerFontPointSize);
        painter.setFont(font);
        painter.setPen(fore);
        for (const RulerLabel& label : drawing.Labels)
            painter.drawText(QRectF(label.TopLeft, QSizeF(64, 64)), Qt::AlignLeft | Qt::AlignTop, label.Text);
    }
    resize(size);
    update();
}

void RulerWidget::SetBand(QRect band)
{
    if (band == band_)
        return;
    band_ = band;
    update();
}

void RulerWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect exposed = event->rect();
    painter.fillRect(exposed, Color(kRulerBackColor));
    if (!image_.isNull())
        painter.drawImage(exposed.topLeft(), image_, exposed);
    if (band_.isValid())
        FillAnded(painter, band_, Color(kRulerBandColor));
}

// ---- Handle and drag outline ---------------------------------------------------------------

ResizeHandleWidget::ResizeHandleWidget(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    resize(kHandleSize, kHandleSize);
    hide();
}

void ResizeHandleWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Color(kHandleColor));
}

DragOutlineWidget::DragOutlineWidget(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

void DragOutlineWidget::paintEvent(QPaintEvent*)
{
    // An inverting dotted frame, as the platform draws a dragged element: visible on any colour.
    QPainter painter(this);
    if (HasRasterOps(painter))
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    QPen pen(Qt::white, 0);
    pen.setDashPattern({1, 1});
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.drawRect(rect().adjusted(1, 1, -2, -2));
}

} // namespace kavrel
