#pragma once

#include <QPixmap>
#include <QWidget>

namespace kavrel {

// The drawing of toolbar button `index`, 48 x 48 pixels.
QPixmap ToolbarIcon(int index);

// One image button (Image1(index)). Releasing any mouse button over it runs its command; moving
// over it asks for the hover highlight, which is AND-ed over the image in yellow.
class ToolbarButtonWidget : public QWidget {
    Q_OBJECT
public:
    ToolbarButtonWidget(int index, const QString& tooltip, QWidget* parent);
    int Index() const { return index_; }
    void SetTinted(bool tinted);
    bool Tinted() const { return tinted_; }

signals:
    void Hovered(int index);
    void Activated(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int index_;
    QPixmap icon_;
    bool tinted_ = false;
};

} // namespace kavrel
