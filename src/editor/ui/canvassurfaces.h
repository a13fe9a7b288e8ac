#pragma once

#include "editor/pagebackground.h"

#include <QImage>
#include <QRect>
#include <QWidget>

#include <memory>
#include <vector>

namespace kavrel {

class FrameSurface;

// Fills a rectangle by AND-ing a colour with what lies beneath, so that marks tint instead of cover.
// Falls back to a plain fill on a paint device without raster operations.
void FillAnded(QPainter& painter, const QRect& rect, QColor color);

// Draws one-pixel grid and tick lines into an RGB32 image that shows the drawing from origin on,
// after clearing it to clearTo when that is given. Horizontal and vertical lines are written
// straight into the pixels (horizontal ones over vertical ones); any other line goes through a
// painter.
void DrawHairlines(QImage& image, QPoint origin, const std::vector<QLineF>& lines,
    const std::vector<QRgb>& colors, const QColor* clearTo);

// One frame surface (Picture2): shows the retained image of its FrameSurface.
class FrameSurfaceWidget : public QWidget {
    Q_OBJECT
public:
    FrameSurfaceWidget(const FrameSurface& surface, int index, QWidget* parent);
    int Index() const { return index_; }
    // Takes position, size and visibility from the surface and repaints.
    void Sync();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const FrameSurface& surface_;
    int index_;
};

// The page's inner area: the background (underlay and grid) and the dotted guide pairs. Frame
// surfaces, the drag ghost and the handle are its children, in page pixels. The background is kept
// as lines and the stretched underlay, and only the exposed piece is drawn on each paint: at a high
// zoom a whole-page image would cost tens of megabytes and a full redraw on every underlay shift.
class PageClientWidget : public QWidget {
    Q_OBJECT
public:
    explicit PageClientWidget(QWidget* parent);
    void SetBackground(const PageBackground& background, const QImage& underlay, QSize innerSize);
    void SetGuides(QRect vertical, QRect horizontal, bool visible);
    // The whole background as the page paints it, drawn when asked.
    QImage Image() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Draws the background from origin on into piece, an RGB32 image.
    void DrawBackground(QImage& piece, QPoint origin) const;

    QSize innerSize_;
    std::vector<QLineF> lines_;
    std::vector<QRgb> colors_;
    bool underlaid_ = false;
    QRect underlayTarget_;      // where stretched_ lies on the page
    QImage stretched_;          // the underlay at its drawn size
    qint64 underlayKey_ = 0;    // which underlay image stretched_ was made from
    // Pieces are drawn into one buffer kept at the largest piece so far.
    std::unique_ptr<QRgb[]> scratch_;
    qsizetype scratchPixels_ = 0;
    QRect verticalGuides_;
    QRect horizontalGuides_;
    bool guidesVisible_ = false;
};

// The page surface (Picture1): a one-pixel border around the inner area.
class PageSurfaceWidget : public QWidget {
    Q_OBJECT
public:
    explicit PageSurfaceWidget(QWidget* parent);
    PageClientWidget* Client() const { return client_; }
    void SetOuterSize(QSize outer);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PageClientWidget* client_;
};

// A ruler (PictureH or PictureV): retained ticks and numbers, and the frame band AND-ed over them.
class RulerWidget : public QWidget {
    Q_OBJECT
public:
    RulerWidget(Qt::Orientation orientation, QWidget* parent);
    void SetDrawing(const RulerDrawing& drawing);
    void SetBand(QRect band);
    const QImage& Image() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Orientation orientation_;
    QImage image_;
    QRect band_;
};

// The resize handle (PicturePoint).
class ResizeHandleWidget : public QWidget {
    Q_OBJECT
public:
    explicit ResizeHandleWidget(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The outline of the element being dragged, following the pointer over everything on the page.
class DragOutlineWidget : public QWidget {
    Q_OBJECT
public:
    explicit DragOutlineWidget(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace kavrel
