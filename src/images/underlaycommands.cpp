#include "images/underlaycommands.h"

#include "common/picturefile.h"
#include "images/picturecommands.h"
#include "images/quarterturn.h"

#include <cstdlib>
#include <utility>

namespace kavrel {

UnderlayMenuState PrepareUnderlayMenu(const Document& doc, bool turnPresent)
{
    if (doc.UnderlayPicture.isNull())
        return {};
    return {true, turnPresent};
}

void SetUnderlayImage(Document& doc, const QImage& image, int& dirty)
{
    doc.UnderlayExtraWidthMm = 0;
    doc.UnderlayExtraHeightMm = 0;
    doc.UnderlayPicture = image;
    if (image.isNull())
        return;
    dirty = 1;
    doc.UnderlayLeftMm = 0;
    doc.UnderlayTopMm = 0;
}

std::optional<Message> SetUnderlay(Document& doc, const QString& path, int& dirty)
{
    const QImage image = ReadPictureFile(path);
    SetUnderlayImage(doc, image, dirty);
    if (image.isNull())
        return UnreadablePictureMessage(path);
    return std::nullopt;
}

void DeleteUnderlay(Document& doc, int& dirty)
{
    dirty = 1;
    doc.UnderlayPicture = QImage();
}

NudgeDirection NudgeDirectionAt(QPoint at, QSize button)
{
    const int dx = at.x() - button.width() / 2;
    const int dy = at.y() - button.height() / 2;
    if (std::abs(dx) > std::abs(dy))
        return dx < 0 ? NudgeDirection::Left : NudgeDirection::Right;
    return dy < 0 ? NudgeDirection::Up : NudgeDirection::Down;
}

void NudgeUnderlay(Document& doc, NudgeDirection direction)
{
    const auto step = [](std::int16_t& value, int by) {
        const int next = value + by;
        if (next >= INT16_MIN && next <= INT16_MAX)
            value = static_cast<std::int16_t>(next);
    };
    switch (direction) {
    case NudgeDirection::Left: step(doc.UnderlayLeftMm, -1); break;
    case NudgeDirection::Right: step(doc.UnderlayLeftMm, 1); break;
    case NudgeDirection::Up: step(doc.UnderlayTopMm, -1); break;
    case NudgeDirection::Down: step(doc.UnderlayTopMm, 1); break;
    }
}

std::optional<Message> RotateUnderlay(Document& doc, int& dirty, const QString& appDataFolder)
{
    if (doc.UnderlayPicture.isNull())
        return std::nullopt;
    const TurnResult turned =
        RunQuarterTurn(doc.UnderlayPicture, appDataFolder + QLatin1Char('/') + kUnderlayHandOverName, true);
    if (!turned.Ok())
        return TurnFailedMessage();
    SetUnderlayImage(doc, turned.Image, dirty);
    std::swap(doc.PaperWidthMm, doc.PaperHeightMm);
    return std::nullopt;
}

} // namespace kavrel
