/*
 * Carries out the underlay operations on the document. Loading, deleting and turning each go
 * through session.Perform under their own step name, while nudges go through SetUnderlayPlacement.
 * SetUnderlayImage holds the rule for putting in a picture and is shared by loading and turning.
 * The menu state depends only on the document and on whether the turn tool exists.
 */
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

void SetUnderlayImage(Document& doc, const QImage& image)
{
    // The extras are reset even for a null image, but the position is kept then; a new picture
    // always starts at 0,0 with no stretch.
    doc.UnderlayExtraWidthMm = 0;
    doc.UnderlayExtraHeightMm = 0;
    doc.UnderlayPicture = image;
    if (image.isNull())
        return;
    doc.UnderlayLeftMm = 0;
    doc.UnderlayTopMm = 0;
}

std::optional<Message> SetUnderlay(DocumentSession& session, const QString& path)
{
    // SharedPicture is applied to the image that was read before the null test.
    const QImage image = session.SharedPicture(ReadPictureFile(path));
    if (image.isNull()) {
        // The sliders go back to 0 all the same, and an underlay there was goes; whatever that
        // changes is the step.
        session.Perform(step::kLoadUnderlay, [](Document& d) { SetUnderlayImage(d, QImage()); });
        return UnreadablePictureMessage(path);
    }
    session.Perform(step::kLoadUnderlay, [&](Document& d) { SetUnderlayImage(d, image); });
    return std::nullopt;
}

void DeleteUnderlay(DocumentSession& session)
{
    session.Perform(step::kDeleteUnderlay, [](Document& d) {
        d.UnderlayPicture = QImage();
        // One the template had but could not be read goes too: deleting it is what was asked.
        std::erase_if(d.UnreadPictures, [](const UnreadPicture& p) { return p.Slot == 0; });
    });
}

// Compares the offset from the centre on each axis, and a tie goes to the vertical. Example: a 48
// by 48 button pressed at 30,20 gives dx 6 and dy -4, so Right; pressed at 30,18 it gives dx 6 and
// dy -6, a tie, so Up.
NudgeDirection NudgeDirectionAt(QPoint at, QSize button)
{
    const int dx = at.x() - button.width() / 2;
    const int dy = at.y() - button.height() / 2;
    if (std::abs(dx) > std::abs(dy))
        return dx < 0 ? NudgeDirection::Left : NudgeDirection::Right;
    return dy < 0 ? NudgeDirection::Up : NudgeDirection::Down;
}

void NudgeUnderlay(DocumentSession& session, NudgeDirection direction)
{
    const Document& doc = session.Doc();
    std::int16_t left = doc.UnderlayLeftMm;
    std::int16_t top = doc.UnderlayTopMm;
    // A step that would leave the int16 range is dropped, so the value stays at its limit and does
    // not wrap; for example, left at 32767 stays there on Right.
    const auto step = [](std::int16_t& value, int by) {
        const int next = value + by;
        if (next >= INT16_MIN && next <= INT16_MAX)
            value = static_cast<std::int16_t>(next);
    };
    switch (direction) {
    case NudgeDirection::Left: step(left, -1); break;
    case NudgeDirection::Right: step(left, 1); break;
    case NudgeDirection::Up: step(top, -1); break;
    case NudgeDirection::Down: step(top, 1); break;
    }
    // The current extras are passed back unchanged, so only the position moves.
    session.SetUnderlayPlacement(left, top, doc.UnderlayExtraWidthMm, doc.UnderlayExtraHeightMm);
}

std::optional<Message> RotateUnderlay(DocumentSession& session, const QString& appDataFolder)
{
    // Having no underlay is not an error: there is no message and no step.
    if (session.Doc().UnderlayPicture.isNull())
        return std::nullopt;
    const TurnResult turned =
        RunQuarterTurn(session.Doc().UnderlayPicture, appDataFolder + QLatin1Char('/') + kUnderlayHandOverName, true);
    // A failed turn leaves the document untouched and gives only the general turn message,
    // whatever the TurnFailure was.
    if (!turned.Ok())
        return TurnFailedMessage();
    const QImage image = session.SharedPicture(turned.Image);
    session.Perform(step::kTurnUnderlay, [&](Document& d) {
        SetUnderlayImage(d, image);
        // The paper sides are swapped inside the same Perform as the picture, so both form one
        // step; SetUnderlayImage also puts the underlay back at 0,0 with no stretch.
        std::swap(d.PaperWidthMm, d.PaperHeightMm);
    });
    return std::nullopt;
}

} // namespace kavrel
