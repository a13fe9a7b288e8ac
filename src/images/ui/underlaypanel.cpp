/*
 * Lays out and draws the underlay adjustment panel at a fixed size: two sliders for the extra
 * width and height, each with a label that mirrors its value, and the nudge button. A slider
 * change sends the matching signal and updates its read-out. Sync sets the sliders with their
 * signals blocked, so bringing the panel into line with the document never sends a change back. It
 * then sets the read-outs itself and shows the panel only while the document has an underlay
 * picture.
 */
#include "images/ui/underlaypanel.h"

#include "document/frametable.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QSlider>

namespace kavrel {

namespace {

constexpr int kPanelWidth = 152;
constexpr int kPanelHeight = 128;
constexpr int kNudgeSize = 48;

QSlider* ExtraSlider(Qt::Orientation orientation, const QString& name, QWidget* parent)
{
    auto* slider = new QSlider(orientation, parent);
    slider->setObjectName(name);
    // The range comes from the document's limits; QSlider clamps any value outside it, and Sync
    // reads its read-outs back from the slider, so they show the clamped value.
    slider->setRange(kUnderlayExtraMin, kUnderlayExtraMax);
    slider->setSingleStep(1);
    slider->setPageStep(5);
    slider->setValue(0);
    // Up is smaller, as on a scroll bar.
    if (orientation == Qt::Vertical)
        slider->setInvertedAppearance(true);
    return slider;
}

} // namespace

NudgeButton::NudgeButton(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("CommandShitajikiCur"));
    setFixedSize(kNudgeSize, kNudgeSize);
    setCursor(Qt::PointingHandCursor);
}

void NudgeButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    painter.setPen(QPen(palette().color(QPalette::Mid), 1));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    const QPointF c(width() / 2.0, height() / 2.0);
    // The radius leaves a 4-pixel margin. Each arrow head is built pointing up at distance r from
    // the centre and then turned by 0, 90, 180 and 270 degrees. Example: a 48-pixel button gives
    // centre 24,24 and r 20, so the tip of the top arrow is at 24,4.
    const double r = width() / 2.0 - 4;
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(QPalette::ButtonText));
    // One arrow head per triangle of the button.
    for (int quarter = 0; quarter < 4; ++quarter) {
        QPainterPath arrow;
        arrow.moveTo(0, -r);
        arrow.lineTo(-7, -r + 9);
        arrow.lineTo(7, -r + 9);
        arrow.closeSubpath();
        QTransform turn;
        turn.translate(c.x(), c.y());
        turn.rotate(90.0 * quarter);
        painter.drawPath(turn.map(arrow));
    }
    painter.drawEllipse(c, 2.5, 2.5);
}

void NudgeButton::mousePressEvent(QMouseEvent* event)
{
    // Only the position and the size are reported; NudgeDirectionAt turns them into a direction,
    // so the button knows nothing of the underlay.
    emit PressedAt(event->position().toPoint(), size());
}

UnderlayPanel::UnderlayPanel(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PictureS"));
    resize(kPanelWidth, kPanelHeight);
    auto* caption = new QLabel(QStringLiteral("位置・サイズ調整"), this);
    caption->setGeometry(0, 0, kPanelWidth, 16);

    widthReadOut_ = new QLabel(QStringLiteral("0"), this);
    widthReadOut_->setObjectName(QStringLiteral("LabelShitajiki0"));
    widthReadOut_->setAlignment(Qt::AlignCenter);
    widthReadOut_->setGeometry(60, 18, 60, 14);
    width_ = ExtraSlider(Qt::Horizontal, QStringLiteral("HScrollShitajiki"), this);
    width_->setGeometry(40, 34, 108, 20);

    heightReadOut_ = new QLabel(QStringLiteral("0"), this);
    heightReadOut_->setObjectName(QStringLiteral("LabelShitajiki1"));
    heightReadOut_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    heightReadOut_->setGeometry(0, 72, 20, 14);
    height_ = ExtraSlider(Qt::Vertical, QStringLiteral("VScrollShitajiki"), this);
    height_->setGeometry(22, 34, 16, 92);

    nudge_ = new NudgeButton(this);
    nudge_->move(72, 64);

    // The signal goes out before the read-out changes; both happen for user moves and for any
    // setValue call outside Sync.
    connect(width_, &QSlider::valueChanged, this, [this](int v) {
        emit ExtraWidthChanged(v);
        widthReadOut_->setText(QString::number(v));
    });
    connect(height_, &QSlider::valueChanged, this, [this](int v) {
        emit ExtraHeightChanged(v);
        heightReadOut_->setText(QString::number(v));
    });
    // Starts hidden; Sync shows the panel once the document has an underlay.
    hide();
}

void UnderlayPanel::Sync(const Document& doc)
{
    {
        // The blockers last only to the end of this block, so the read-outs below are set directly
        // and not through the slots.
        const QSignalBlocker blockWidth(width_);
        const QSignalBlocker blockHeight(height_);
        width_->setValue(doc.UnderlayExtraWidthMm);
        height_->setValue(doc.UnderlayExtraHeightMm);
    }
    widthReadOut_->setText(QString::number(width_->value()));
    heightReadOut_->setText(QString::number(height_->value()));
    setVisible(!doc.UnderlayPicture.isNull());
}

} // namespace kavrel
