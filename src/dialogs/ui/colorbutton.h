#pragma once

#include <QColor>
#include <QPushButton>

#include <cstdint>
#include <functional>
#include <optional>

namespace kavrel {

// The colour choice of the editors: the system colour dialog, preset to the given colour.
// Returns the chosen colour, or nothing when the user cancelled.
using ColorChooser = std::function<std::optional<QColor>(QWidget* parent, const QColor& initial)>;

// Test seam: while set, the colour buttons ask this chooser instead of opening QColorDialog.
// Returns the chooser that was set before.
ColorChooser SetColorChooser(ColorChooser chooser);

// A caption-less button whose face shows a colour. Pressing it opens the colour dialog preset
// to the colour last chosen through this button during the run (black the first time); a
// confirmed choice becomes the face colour, a cancelled one changes nothing.
class ColorButton : public QPushButton {
    Q_OBJECT
public:
    explicit ColorButton(QWidget* parent = nullptr);

    std::uint32_t FaceColor() const { return face_; }   // 0xBBGGRR
    void SetFaceColor(std::uint32_t color);
    std::uint32_t LastChosenColor() const { return lastChosen_; }

    static QColor ToQColor(std::uint32_t color);
    static std::uint32_t FromQColor(const QColor& color);

private:
    void Choose();

    std::uint32_t face_ = 0;
    std::uint32_t lastChosen_ = 0;
};

} // namespace kavrel
