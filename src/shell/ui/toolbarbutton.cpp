/*
 * Draws one toolbar image button and turns mouse input into signals carrying its index: movement
 * emits Hovered, and a release inside the button emits Activated. Its owner sets the highlight
 * through SetTinted; painting draws the icon, greyed by the style when disabled, then ANDs pale
 * yellow over it when tinted.
 */
#include "shell/ui/toolbarbutton.h"

#include "editor/ui/canvassurfaces.h"
#include "shell/toolbar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace kavrel {

ToolbarButtonWidget::ToolbarButtonWidget(int index, const QString& tooltip, const QPixmap& icon, QWidget* parent)
    : QWidget(parent)
    , index_(index)
    , icon_(icon)
{
    setToolTip(tooltip);
    setMouseTracking(true);
    resize(kToolbarButtonSize, kToolbarButtonSize);
}

void ToolbarButtonWidget::SetTinted(bool tinted)
{
    // Unchanged tints are skipped, so repeated hover calls cause no repaints.
    if (tinted == tinted_)
        return;
    tinted_ = tinted;
    update();
}

void ToolbarButtonWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (isEnabled()) {
        painter.drawPixmap(0, 0, icon_);
    } else {
        QStyleOption option;
        option.initFrom(this);
        painter.drawPixmap(0, 0, style()->generatedIconPixmap(QIcon::Disabled, icon_, &option));
    }
    if (tinted_)
        FillAnded(painter, rect(), QColor(255, 255, 128));
}

void ToolbarButtonWidget::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void ToolbarButtonWidget::mouseMoveEvent(QMouseEvent*)
{
    emit Hovered(index_);
}

void ToolbarButtonWidget::mouseReleaseEvent(QMouseEvent* event)
{
    // Outside the button's rect the release does nothing.
    if (rect().contains(event->position().toPoint()))
        emit Activated(index_);
}

} // namespace kavrel
