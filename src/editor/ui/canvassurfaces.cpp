/*
 * Paints the editor canvas's widgets: the bordered page and its inner area, the frame surfaces,
 * the rulers, the resize handle and the drag outline. The inner page keeps its background as lists
 * of hairlines plus a copy of the underlay stretched by nearest pixel. Each paint event composes
 * only the exposed rectangle, through DrawBackground and DrawHairlines, into a scratch buffer that
 * is reused. Frame surfaces and rulers show retained images, so their paint events only copy
 * pixels. Guides, ruler bands and the drag outline use AND or XOR raster operations when the paint
 * engine offers them, and plain drawing otherwise.
 */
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
    // RGB32 lets DrawHairlines write pixels directly. If allocation fails for a huge size, the
    // null image is returned unfilled so callers can test isNull.
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    // 3780 dots per metre is 96 dots per inch (96 / 0.0254 ≈ 3779.5, rounded), so text drawn into
    // the image gets the same pixel size as on the measuring device.
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    image.fill(fill);
    return image;
}

// The underlay at its drawn size, nearest pixel, as RGB32: one read and one write per pixel.
QImage StretchNearest(const QImage& source, QSize size)
{
    // ARGB32 is read as is because it is also one 32-bit QRgb per pixel, and the alpha byte is
    // forced to 0xFF below. Any other format is converted once, up front.
    const QImage in = source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_ARGB32
        ? source
        : source.convertToFormat(QImage::Format_RGB32);
    // A null output (too large to allocate) or a null input gives an empty image. DrawBackground
    // then treats the page as having no underlay.
    QImage out = NewLargePicture(size.width(), size.height());
    if (out.isNull() || in.isNull())
        return {};
    // Source columns are worked out once, so the inner loop is only a lookup. Example: a 100-pixel
    // source stretched to 250 maps x=0..2 to column 0 and x=3 to column 1 (3*100/250 = 1.2,
    // floored). qint64 keeps x*width from overflowing int.
    std::vector<int> columns(static_cast<size_t>(size.width()));
    for (int x = 0; x < size.width(); ++x)
        columns[static_cast<size_t>(x)] = static_cast<int>((static_cast<qint64>(x) * in.width()) / size.width());
    for (int y = 0; y < size.height(); ++y) {
        // The same floor mapping for rows: each output row reads one source scan line.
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
    // A painter with no paint engine (not active) gets no raster operations.
    return painter.paintEngine() && painter.paintEngine()->hasFeature(QPaintEngine::RasterOpModes);
}

} // namespace

// Lines are sorted by their unrounded endpoints. Exactly horizontal or vertical lines become
// clipped runs, and any other line goes through a painter made only when one exists. colors must
// hold an entry for every line. A null or non-RGB32 image is left as it is.
void DrawHairlines(QImage& image, QPoint origin, const std::vector<QLineF>& lines,
    const std::vector<QRgb>& colors, const QColor* clearTo)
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
        // RGB32 pixels are written raw, so the alpha byte is made opaque here.
        const QRgb color = colors[k] | 0xFF000000u;
        // Endpoints are rounded, then shifted into image pixels. Example: with origin (100,50), a
        // line at x=130.4 lands in column 30.
        const int x1 = RoundToInt(line.x1()) - origin.x(), y1 = RoundToInt(line.y1()) - origin.y();
        const int x2 = RoundToInt(line.x2()) - origin.x(), y2 = RoundToInt(line.y2()) - origin.y();
        if (line.y1() == line.y2()) {
            // The span is clamped to the image. A line wholly outside on one side leaves from > to
            // and is dropped, as is a line whose row falls outside the image.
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
        // Every vertical run is tested on every row, so this pass costs rows × vertical lines.
        for (const Run& c : columns)
            if (y >= c.From && y <= c.To)
                row[c.At] = c.Color;
    }
    // Horizontal runs are filled after the row pass, so they overwrite vertical pixels where the
    // two cross.
    for (const Run& r : rows) {
        auto* row = reinterpret_cast<QRgb*>(bits + r.At * stride);
        std::fill(row + r.From, row + r.To + 1, r.Color);
    }
    // For slanted lines, the painter is translated by -origin so the lines keep their drawing
    // coordinates. It ends when the unique_ptr goes out of scope on return.
    for (size_t k = 0; k < lines.size(); ++k) {
        const QLineF& line = lines[k];
        if (line.y1() == line.y2() || line.x1() == line.x2())
            continue;
        if (!painter) {
            painter = std::make_unique<QPainter>(&image);
            painter->translate(-origin);
        }
        // Pen width 0 gives a cosmetic one-pixel line at any transform.
        painter->setPen(QPen(QColor::fromRgb(colors[k]), 0));
        painter->drawLine(line);
    }
}

void FillAnded(QPainter& painter, const QRect& rect, QColor color)
{
    // save/restore leave the caller's composition mode as it was after the fill.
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
    // paintEvent covers every exposed pixel, so Qt need not erase first. Mouse tracking lets moves
    // with no button held reach the canvas's event filter.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    hide();
}

void FrameSurfaceWidget::Sync()
{
    // surface_ is a reference, so the FrameSurface must outlive this widget. A zero width or
    // height hides the widget even when Visible is set.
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
    // Only the exposed rectangle is copied, because image pixels map one to one onto widget
    // pixels.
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
    // Negative sizes clamp to zero, so Image() and paintEvent then treat the page as empty.
    innerSize_ = QSize(std::max(0, innerSize.width()), std::max(0, innerSize.height()));
    underlaid_ = background.HasUnderlay && !underlay.isNull();
    if (underlaid_) {
        // The stretched copy is kept while the image and its drawn size stay, so that a shift
        // only moves where it is drawn.
        underlayTarget_ = background.UnderlayRect.toRect();
        // cacheKey changes when the underlay image is replaced or altered. A new drawn size also
        // forces a new stretch.
        if (underlayKey_ != underlay.cacheKey() || stretched_.size() != underlayTarget_.size()) {
            stretched_ = QImage();
            // An empty target leaves stretched_ null, which DrawBackground treats as having no
            // underlay.
            if (!underlayTarget_.isEmpty())
                stretched_ = StretchNearest(underlay, underlayTarget_.size());
            underlayKey_ = underlay.cacheKey();
        }
    } else {
        stretched_ = QImage();
        underlayKey_ = 0;
        underlayTarget_ = QRect();
    }
    // Grid lines are split into parallel line and colour vectors, the form DrawHairlines takes.
    lines_.clear();
    colors_.clear();
    lines_.reserve(background.Grid.size());
    colors_.reserve(background.Grid.size());
    for (const GridLine& line : background.Grid) {
        lines_.push_back(line.Line);
        colors_.push_back(RgbFromColorValue(line.Color));
    }
    update();
}

void PageClientWidget::DrawBackground(QImage& piece, QPoint origin) const
{
    const QColor base = palette().color(QPalette::Base);
    const QRect area(origin, piece.size());
    const bool underlaid = underlaid_ && !stretched_.isNull();
    if (underlaid) {
        // A piece lying partly off the underlay needs the base colour for the uncovered part. A
        // piece wholly inside the underlay skips this fill.
        if (!underlayTarget_.contains(area))
            piece.fill(base);
        const QRect shown = underlayTarget_.intersected(area);
        if (!shown.isEmpty()) {
            QPainter painter(&piece);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            // The source rectangle is taken in underlay coordinates. Example: target at (20,30)
            // sized 200×200 and a 100×100 piece at origin (50,40) give shown at (50,40). It is
            // drawn at (0,0) of the piece, from (30,10) of stretched_.
            painter.drawImage(shown.topLeft() - origin, stretched_, shown.translated(-underlayTarget_.topLeft()));
        }
    }
    // Over an underlay the lines are drawn without clearing. Without one, the hairline pass clears
    // each row to the base colour itself.
    DrawHairlines(piece, origin, lines_, colors_, underlaid ? nullptr : &base);
}

QImage PageClientWidget::Image() const
{
    if (innerSize_.isEmpty())
        return {};
    QImage image = NewImage(innerSize_, palette().color(QPalette::Base));
    if (!image.isNull())
        DrawBackground(image, QPoint(0, 0));
    return image;
}

namespace {

// The pixels an outline of r covers: the page repaints only those when the guides move.
QRegion OutlineRegion(const QRect& r)
{
    // An empty or inverted rectangle covers no pixels.
    if (r.width() <= 0 || r.height() <= 0)
        return {};
    // Four one-pixel strips (top, bottom, left, right) hit exactly the pixels that paintEvent
    // draws with drawRect of r.adjusted(0,0,-1,-1).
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
    // The old outlines are invalidated to erase them and the new ones to draw them. Nothing else
    // is repainted.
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
    // Any part of the exposed area beyond innerSize_ gets the base colour.
    const QRect drawn = exposed.intersected(QRect(QPoint(0, 0), innerSize_));
    if (drawn != exposed)
        painter.fillRect(exposed, palette().color(QPalette::Base));
    if (!drawn.isEmpty()) {
        const qsizetype pixels = qsizetype(drawn.width()) * drawn.height();
        // The scratch buffer only grows: smaller pieces reuse it. nothrow new gives null on
        // failure, and the piece is then filled plain.
        if (pixels > scratchPixels_) {
            scratch_.reset(new (std::nothrow) QRgb[pixels]);
            scratchPixels_ = scratch_ ? pixels : 0;
        }
        if (scratch_) {
            // The QImage wraps the buffer without copying. Its stride is width × 4 bytes, so rows
            // are packed.
            QImage piece(reinterpret_cast<uchar*>(scratch_.get()), drawn.width(), drawn.height(),
                drawn.width() * qsizetype(sizeof(QRgb)), QImage::Format_RGB32);
            DrawBackground(piece, drawn.topLeft());
            painter.drawImage(drawn.topLeft(), piece);
        } else {
            painter.fillRect(drawn, palette().color(QPalette::Base));
        }
    }
    if (!guidesVisible_)
        return;
    // Dotted red outlines AND-ed with the page, beneath every frame surface.
    if (HasRasterOps(painter))
        painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    QPen pen(Color(kGuideColor), 0);
    pen.setDashPattern({1, 1});
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The outlines lie on each rect's first and last rows and columns, the same pixels
    // OutlineRegion invalidates.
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
    // The client sits one pixel in, so the border drawn in paintEvent stays uncovered.
    client_->move(1, 1);
}

void PageSurfaceWidget::SetOuterSize(QSize outer)
{
    resize(outer);
    // The client gets the outer size less the two border pixels, never negative.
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
    // The length is rounded to whole pixels, and a negative length gives an empty image.
    const int length = std::max(0, RoundToInt(drawing.Length));
    const QSize size = orientation_ == Qt::Horizontal ? QSize(length, kRulerThickness)
                                                      : QSize(kRulerThickness, length);
    image_ = NewImage(size, Color(kRulerBackColor));
    if (!image_.isNull()) {
        // All ticks share the foreground colour. No clearTo is passed because NewImage has already
        // filled the background.
        DrawHairlines(image_, QPoint(0, 0), drawing.Ticks, std::vector<QRgb>(drawing.Ticks.size(), RgbFromColorValue(kRulerForeColor)),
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
    // The fill goes first so that exposed parts beyond the image still get the background.
    painter.fillRect(exposed, Color(kRulerBackColor));
    if (!image_.isNull())
        painter.drawImage(exposed.topLeft(), image_, exposed);
    // A default QRect is invalid, so no band is drawn until SetBand gives one.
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
    // Presses and moves pass through the outline to whatever lies beneath, and childAt skips it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

void DragOutlineWidget::paintEvent(QPaintEvent*)
{
    // An inverting dotted frame, as the platform draws a dragged element: visible on any colour.
    QPainter painter(this);
    // XOR with white inverts the pixels beneath. Drawing the same outline again would restore
    // them.
    if (HasRasterOps(painter))
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    QPen pen(Qt::white, 0);
    pen.setDashPattern({1, 1});
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    // Two nested rectangles make the dotted frame two pixels thick.
    painter.drawRect(rect().adjusted(1, 1, -2, -2));
}

} // namespace kavrel
