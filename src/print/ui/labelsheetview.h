#pragma once

#include "print/labelsheet.h"

#include <QWidget>

#include <optional>

namespace kavrel {

// A small picture of a label sheet: the paper and its labels, the labels before the start label
// greyed as used, the start label marked. A click on a label makes it the start, so a part-used
// sheet is matched by pointing at its first free label.
class LabelSheetView : public QWidget {
    Q_OBJECT
public:
    explicit LabelSheetView(QWidget* parent = nullptr);

    void SetSheet(const std::optional<LabelSheet>& sheet);
    void SetStart(int start);
    int Start() const { return start_; }
    // The label (1-based) under a point of the widget, 0 for none.
    int LabelAt(QPoint point) const;
    // Where label index (1-based) is drawn.
    QRectF LabelArea(int label) const;

    QSize sizeHint() const override;

signals:
    void StartChosen(int start);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QRectF PaperArea() const;

    std::optional<LabelSheet> sheet_;
    int start_ = 1;
};

} // namespace kavrel
