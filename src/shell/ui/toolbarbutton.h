#pragma once

#include <QPixmap>
#include <QWidget>

namespace kavrel {

// One image button (Image1(index)). Releasing any mouse button over it runs its command; moving
// over it asks for the hover highlight, which is AND-ed over the image in yellow. A disabled button
// (its command is not built yet) shows its drawing greyed and runs nothing.
class ToolbarButtonWidget : public QWidget {
    Q_OBJECT
public:
    ToolbarButtonWidget(int index, const QString& tooltip, const QPixmap& icon, QWidget* parent);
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
