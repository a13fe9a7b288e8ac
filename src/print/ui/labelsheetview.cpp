/*
 * Draws a label sheet scaled to fit the widget and turns a click into a start label. PaperArea
 * fits the paper into the widget. LabelArea maps each label's millimetre rectangle into that area.
 * LabelAt and paintEvent both go through LabelArea, so what is drawn and what a click hits agree.
 * start_ is clamped to 1..Count whenever a sheet is set; SetStart stores whatever it is given.
 */
#include "print/ui/labelsheetview.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace kavrel {

LabelSheetView::LabelSheetView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("LabelSheetView"));
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("印刷を始めるラベルをクリックして下さい"));
}

QSize LabelSheetView::sizeHint() const
{
    return QSize(150, 200);
}

void LabelSheetView::SetSheet(const std::optional<LabelSheet>& sheet)
{
    sheet_ = sheet;
    // Clamps a start left over from a larger sheet: start 30 on a 24-label sheet becomes 24. The
    // max(1, …) keeps the range valid for a sheet that counts no labels.
    if (sheet_)
        start_ = std::clamp(start_, 1, std::max(1, sheet_->Count()));
    update();
}

void LabelSheetView::SetStart(int start)
{
    start_ = start;
    update();
}

QRectF LabelSheetView::PaperArea() const
{
    // No sheet, or a paper size that is not positive (NaN included), gives an empty area, and
    // nothing is drawn or hit.
    if (!sheet_ || !(sheet_->PaperWidthMm > 0) || !(sheet_->PaperHeightMm > 0))
        return {};
    const QRectF space = QRectF(rect()).adjusted(4, 4, -4, -4);
    // Fits the paper inside a 4 px margin while keeping its shape. A 150×200 widget leaves
    // 142×192; an A4 210×297 sheet then scales by min(0.676, 0.646) = 0.646, and is drawn about
    // 136×192, centred.
    const double scale = std::min(space.width() / sheet_->PaperWidthMm, space.height() / sheet_->PaperHeightMm);
    const QSizeF size(sheet_->PaperWidthMm * scale, sheet_->PaperHeightMm * scale);
    return QRectF(space.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

QRectF LabelSheetView::LabelArea(int label) const
{
    const QRectF paper = PaperArea();
    if (paper.isEmpty() || label < 1 || label > sheet_->Count())
        return {};
    // One scale serves both axes because PaperArea kept the aspect ratio.
    const double scale = paper.width() / sheet_->PaperWidthMm;
    const QRectF mm = sheet_->LabelRect(label - 1);
    return QRectF(paper.left() + mm.left() * scale, paper.top() + mm.top() * scale, mm.width() * scale,
        mm.height() * scale);
}

int LabelSheetView::LabelAt(QPoint point) const
{
    if (!sheet_)
        return 0;
    for (int label = 1; label <= sheet_->Count(); ++label)
        if (LabelArea(label).contains(point))
            return label;
    return 0;
}

void LabelSheetView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF paper = PaperArea();
    if (paper.isEmpty())
        return;
    painter.fillRect(paper, Qt::white);
    painter.setPen(QColor(120, 120, 120));
    painter.drawRect(paper);
    for (int label = 1; label <= sheet_->Count(); ++label) {
        const QRectF area = LabelArea(label);
        // Labels before the start are hatched grey as used; the start label has a red outline and
        // fill; the rest are pale blue.
        const bool used = label < start_;
        const bool first = label == start_;
        painter.setPen(first ? QPen(QColor(200, 0, 0), 2) : QPen(QColor(90, 90, 90)));
        painter.setBrush(used ? QBrush(QColor(190, 190, 190), Qt::Dense4Pattern)
                              : first ? QBrush(QColor(255, 220, 220)) : QBrush(QColor(240, 246, 255)));
        painter.drawRect(area);
    }
}

void LabelSheetView::mousePressEvent(QMouseEvent* event)
{
    // Clicks outside every label, and any click while no sheet is set, change nothing.
    const int label = LabelAt(event->position().toPoint());
    if (label > 0) {
        SetStart(label);
        emit StartChosen(label);
    }
}

} // namespace kavrel
