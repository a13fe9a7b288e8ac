/*
 * A push button that shows a 0xBBGGRR colour on its face and replaces it through the colour
 * dialog, or through a chooser installed for tests. The chooser lives in one static slot that all
 * buttons share.
 */
#include "dialogs/ui/colorbutton.h"

#include <QColorDialog>

namespace kavrel {

namespace {

ColorChooser& Chooser()
{
    static ColorChooser chooser;
    return chooser;
}

} // namespace

ColorChooser SetColorChooser(ColorChooser chooser)
{
    ColorChooser previous = std::move(Chooser());
    Chooser() = std::move(chooser);
    return previous;
}

ColorButton::ColorButton(QWidget* parent)
    : QPushButton(parent)
{
    // Not auto-default, so Return in the dialog does not press this button while it has focus.
    setAutoDefault(false);
    SetFaceColor(0);
    connect(this, &QPushButton::clicked, this, &ColorButton::Choose);
}

QColor ColorButton::ToQColor(std::uint32_t color)
{
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
        static_cast<int>((color >> 16) & 0xFF));
}

std::uint32_t ColorButton::FromQColor(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return static_cast<std::uint32_t>(rgb.red()) | (static_cast<std::uint32_t>(rgb.green()) << 8)
        | (static_cast<std::uint32_t>(rgb.blue()) << 16);
}

void ColorButton::SetFaceColor(std::uint32_t color)
{
    face_ = color & 0xFFFFFF;
    setStyleSheet(QStringLiteral("QPushButton { background-color: %1; border: 1px solid #808080; }")
                      .arg(ToQColor(face_).name()));
}

void ColorButton::Choose()
{
    // The dialog starts from the last colour chosen here, not from the face colour a caller may
    // have set.
    const QColor initial = ToQColor(lastChosen_);
    std::optional<QColor> chosen;
    if (Chooser()) {
        chosen = Chooser()(window(), initial);
    } else {
        const QColor c = QColorDialog::getColor(initial, window());
        if (c.isValid())
            chosen = c;
    }
    // A cancelled or invalid choice returns before either colour is changed.
    if (!chosen || !chosen->isValid())
        return;
    lastChosen_ = FromQColor(*chosen);
    SetFaceColor(lastChosen_);
}

} // namespace kavrel
