/*
 * Builds the left panel's captions, zoom slider and read-out labels, each placed relative to the
 * button rectangles the main window passes to Arrange. Arrange has to run after those buttons have
 * their geometry, and only then do the label and slider getters return non-null widgets. The notes
 * label sits below the read-outs and is stretched to the panel's remaining height on every resize;
 * FitNotes and ShowNotes do nothing before Arrange has created it.
 */
#include "shell/ui/leftpanel.h"

#include "editor/canvasview.h"

#include <QLabel>
#include <QResizeEvent>
#include <QSlider>

#include <algorithm>

namespace kavrel {

namespace {

constexpr int kPanelLeft = 8;
// Leaves an equal kPanelLeft margin on both sides of the panel.
constexpr int kPanelWidth = kViewAreaLeft - 2 * kPanelLeft;
// Left edge of the slider and the read-out values, to the right of their short captions.
constexpr int kReadOutLeft = 52;
// Height of one caption line; captions above a button end exactly at the button's top.
constexpr int kLine = 16;

} // namespace

LeftPanel::LeftPanel(QWidget* mainWindow)
    : QWidget(mainWindow)
{
    setObjectName(QStringLiteral("LeftPanel"));
    // The window watches moves over the panel's background: they clear the hover highlight.
    setMouseTracking(true);
}

QLabel* LeftPanel::Caption(const QString& text, QRect place)
{
    auto* label = new QLabel(text, this);
    label->setGeometry(place);
    // Captions are part of the window's background for the pointer.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

void LeftPanel::Arrange(QRect paperButton, QRect underlayButton, QRect textButton, QRect shapeButton)
{
    Caption(QStringLiteral("用紙サイズ(W,H)"), QRect(kPanelLeft, paperButton.top() - kLine, kPanelWidth, kLine));
    paperSizeLabel_ = Caption(QString(), QRect(kPanelLeft, paperButton.bottom() + 2, kPanelWidth, kLine));
    paperSizeLabel_->setObjectName(QStringLiteral("LabelpaperSize"));

    // Just below the paper-size label, which ends at paperButton.bottom() + 2 + kLine, with a
    // 4-pixel gap.
    const int zoomTop = paperButton.bottom() + 2 + kLine + 4;
    Caption(QStringLiteral("ズーム"), QRect(kPanelLeft, zoomTop, kReadOutLeft - kPanelLeft, 20));
    zoomSlider_ = new QSlider(Qt::Horizontal, this);
    zoomSlider_->setObjectName(QStringLiteral("HScroll2"));
    zoomSlider_->setRange(kMinZoomStep, kMaxZoomStep);
    // Steps of one, so each key press or click on the groove moves a single zoom step.
    zoomSlider_->setSingleStep(1);
    zoomSlider_->setPageStep(1);
    zoomSlider_->setTickPosition(QSlider::TicksBelow);
    zoomSlider_->setTickInterval(1);
    // Set before the main window connects valueChanged, so this initial value does not reach the
    // view.
    zoomSlider_->setValue(kMinZoomStep);
    zoomSlider_->setGeometry(kReadOutLeft, zoomTop - 2, kViewAreaLeft - kReadOutLeft - kPanelLeft - 8, 24);

    Caption(QStringLiteral("下敷画像"), QRect(kPanelLeft, underlayButton.top() - kLine, kPanelWidth, kLine));
    Caption(QStringLiteral("枠の追加"), QRect(kPanelLeft, textButton.top() - kLine, kPanelWidth, kLine));

    // The read-outs start 12 pixels below the shape button.
    const int readOutTop = shapeButton.bottom() + 12;
    Caption(QStringLiteral("位置"), QRect(kPanelLeft, readOutTop, kReadOutLeft - kPanelLeft, kLine));
    positionLabel_ = Caption(QString(), QRect(kReadOutLeft, readOutTop, kPanelWidth - kReadOutLeft, kLine));
    positionLabel_->setObjectName(QStringLiteral("LabeltrgPos"));
    Caption(QStringLiteral("サイズ"), QRect(kPanelLeft, readOutTop + kLine + 4, kReadOutLeft - kPanelLeft, kLine));
    sizeLabel_ = Caption(QString(), QRect(kReadOutLeft, readOutTop + kLine + 4, kPanelWidth - kReadOutLeft, kLine));
    sizeLabel_->setObjectName(QStringLiteral("LabeltrgSize"));

    // Below the two read-out rows, each kLine + 4 high, plus 8 pixels.
    notesLabel_ = Caption(QString(), QRect(kPanelLeft, readOutTop + 2 * (kLine + 4) + 8, kPanelWidth, kLine));
    notesLabel_->setObjectName(QStringLiteral("LabelNotes"));
    notesLabel_->setWordWrap(true);
    notesLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    notesLabel_->setStyleSheet(QStringLiteral("color: #c00000;"));
    // Its tooltip shows what a short window cuts off.
    notesLabel_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    notesLabel_->setMouseTracking(true);
    notesLabel_->hide();
    FitNotes();
}

void LeftPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FitNotes();
}

void LeftPanel::FitNotes()
{
    // The notes take what the panel has below the read-outs.
    if (notesLabel_)
        notesLabel_->resize(kPanelWidth, std::max(kLine, height() - notesLabel_->y() - 4));
}

void LeftPanel::ShowNotes(const QStringList& lines)
{
    if (!notesLabel_)
        return;
    notesLabel_->setText(lines.join(u'\n'));
    // A short window cuts them: they show whole where the pointer rests on them.
    notesLabel_->setToolTip(notesLabel_->text());
    // An empty list hides the label, so no blank red area remains.
    notesLabel_->setVisible(!lines.isEmpty());
}

} // namespace kavrel
