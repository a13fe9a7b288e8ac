#pragma once

#include <QWidget>

class QLabel;
class QSlider;

namespace kavrel {

struct Document;

// The four-arrow button (CommandShitajikiCur): reports where it was pressed.
class NudgeButton : public QWidget {
    Q_OBJECT
public:
    explicit NudgeButton(QWidget* parent);

signals:
    void PressedAt(QPoint at, QSize size);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};

// The underlay adjustment panel (PictureS) of the left column: caption, the two size sliders
// with their read-outs and the nudge button. Shown only while the document has an underlay.
class UnderlayPanel : public QWidget {
    Q_OBJECT
public:
    explicit UnderlayPanel(QWidget* parent);

    // Visibility, slider values and read-outs from the document; no signal is sent.
    void Sync(const Document& doc);

    QSlider* WidthSlider() const { return width_; }
    QSlider* HeightSlider() const { return height_; }
    QLabel* WidthReadOut() const { return widthReadOut_; }
    QLabel* HeightReadOut() const { return heightReadOut_; }
    NudgeButton* Nudge() const { return nudge_; }

signals:
    // A slider's value changed, by the user or by code other than Sync.
    void ExtraWidthChanged(int mm);
    void ExtraHeightChanged(int mm);

private:
    QSlider* width_ = nullptr;
    QSlider* height_ = nullptr;
    QLabel* widthReadOut_ = nullptr;
    QLabel* heightReadOut_ = nullptr;
    NudgeButton* nudge_ = nullptr;
};

} // namespace kavrel
