#pragma once

#include <QStringList>
#include <QWidget>

class QLabel;
class QSlider;

namespace kavrel {

// The left panel beside the view area: the buttons of the paper size, the underlay and the new
// frames (placed into it by the main window), their captions, the zoom slider and the position
// and size read-outs. It spans the window's left edge below the top bar, in window pixels, so
// that the button places read as the window's own. The gap between the underlay button and the
// frame buttons is left for the underlay adjustment panel.
class LeftPanel : public QWidget {
    Q_OBJECT
public:
    explicit LeftPanel(QWidget* mainWindow);

    // Lays out captions, slider and read-outs around the buttons' places.
    void Arrange(QRect paperButton, QRect underlayButton, QRect textButton, QRect shapeButton);

    QSlider* ZoomSlider() const { return zoomSlider_; }
    QLabel* PaperSizeLabel() const { return paperSizeLabel_; }
    QLabel* PositionLabel() const { return positionLabel_; }
    QLabel* SizeLabel() const { return sizeLabel_; }
    QLabel* NotesLabel() const { return notesLabel_; }
    // The lines of what cannot be drawn as the frames ask, under the read-outs; none hides them.
    void ShowNotes(const QStringList& lines);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* Caption(const QString& text, QRect place);
    void FitNotes();

    QSlider* zoomSlider_ = nullptr;
    QLabel* paperSizeLabel_ = nullptr;
    QLabel* positionLabel_ = nullptr;
    QLabel* sizeLabel_ = nullptr;
    QLabel* notesLabel_ = nullptr;
};

} // namespace kavrel
