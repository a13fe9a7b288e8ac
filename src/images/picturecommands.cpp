#include "images/picturecommands.h"

#include "common/numbers.h"
#include "common/picturefile.h"
#include "editor/framecommands.h"
#include "images/quarterturn.h"
#include "render/framefit.h"

#include <QDir>
#include <QFileInfo>
#include <QImageWriter>

#include <algorithm>
#include <cmath>

namespace kavrel {

namespace {

bool IsSlot(int slot) { return slot >= kFirstSlot && slot <= kLastSlot; }

// Moves frame `slot` the least that puts it inside the page (from the top left corner when it
// is larger than the page).
void KeepInsidePage(Document& doc, int slot)
{
    FrameRecord& r = doc.Frames[slot];
    const auto inside = [](std::int16_t at, std::int16_t size, float paper) {
        const int last = std::max(0, RoundToInt(std::floor(paper)) - size);
        return static_cast<std::int16_t>(std::clamp<int>(at, 0, last));
    };
    r.LeftMm = inside(r.LeftMm, r.WidthMm, doc.PaperWidthMm);
    r.TopMm = inside(r.TopMm, r.HeightMm, doc.PaperHeightMm);
}

// Another picture frame in use at exactly the place of frame `slot`.
bool CoversAnotherPicture(const Document& doc, int slot)
{
    const FrameRecord& r = doc.Frames[slot];
    for (int other = kFirstSlot; other <= kLastSlot; ++other) {
        const FrameRecord& o = doc.Frames[other];
        if (other != slot && o.InUse && o.Text == PictureMarker(other) && o.LeftMm == r.LeftMm && o.TopMm == r.TopMm)
            return true;
    }
    return false;
}

} // namespace

Message UnreadablePictureMessage(const QString& path)
{
    return Notice(MessageIcon::Warning, kMainWindowCaption, TwoLines(path, kUnreadablePictureText));
}

Message ClipboardFailedMessage()
{
    return Notice(MessageIcon::Warning, kMainWindowCaption, kClipboardFailedText);
}

QSize PictureFrameSizeMm(QSize pixels, int canvasScale, double paperWidthMm, double paperHeightMm)
{
    const double s = std::max(1, canvasScale);
    double width = pixels.width();
    double height = pixels.height();
    // A photo of thousands of pixels would otherwise make a frame metres wide, and a surface of
    // gigabytes at the larger zoom steps; the picture itself stays whole for printing.
    const double pageWidth = std::max(1.0, paperWidthMm * s);
    const double pageHeight = std::max(1.0, paperHeightMm * s);
    if (width > pageWidth || height > pageHeight) {
        const double f = std::min(pageWidth / width, pageHeight / height);
        width *= f;
        height *= f;
    }
    const auto mm = [s](double px) { return std::max(1, RoundToInt(RoundHalfEven(px / s))); };
    return {mm(width), mm(height)};
}

void PutFramePicture(Document& doc, const QImage& image, int slot, int canvasScale)
{
    FrameRecord& r = doc.Frames[slot];
    r.Text = PictureMarker(slot);
    const QSize mm = PictureFrameSizeMm(image.size(), canvasScale, doc.PaperWidthMm, doc.PaperHeightMm);
    r.WidthMm = ClampToInt16(mm.width());
    r.HeightMm = ClampToInt16(mm.height());
    doc.Frames.FramePicture(slot) = image;
}

void SetFramePictureImage(DocumentSession& session, const QImage& image, int slot, const QString& stepName)
{
    if (!IsSlot(slot) || image.isNull())
        return;
    const QImage shared = session.SharedPicture(image);
    session.Perform(stepName, [&](Document& doc) { PutFramePicture(doc, shared, slot, session.CanvasScale()); });
}

std::optional<Message> SetFramePicture(DocumentSession& session, const QString& path, int slot)
{
    const QImage image = ReadPictureFile(path);
    if (image.isNull())
        return UnreadablePictureMessage(path);
    SetFramePictureImage(session, image, slot);
    return std::nullopt;
}

std::optional<Message> DropOntoFrame(DocumentSession& session, const QString& path, int slot, bool* taken)
{
    const bool picture = IsSlot(slot) && session.Frame(slot).Text == PictureMarker(slot);
    if (taken)
        *taken = picture && !path.isEmpty();
    if (!picture || path.isEmpty())
        return std::nullopt;
    return SetFramePicture(session, path, slot);
}

void PlaceNewPictureFrame(Document& doc, int slot, int canvasScale, TextMeasurer& measurer)
{
    // Placed at the size the picture settles on.
    ApplyLayoutRule(doc, slot, canvasScale, measurer);
    KeepInsidePage(doc, slot);
    // Each further new picture 5 mm down and right of the one it would cover, while the page has room.
    constexpr std::int16_t kStepMm = 5;
    FrameRecord& r = doc.Frames[slot];
    for (int n = 0; n < kSlotCount && CoversAnotherPicture(doc, slot); ++n) {
        const std::int16_t left = r.LeftMm;
        const std::int16_t top = r.TopMm;
        r.LeftMm = static_cast<std::int16_t>(r.LeftMm + kStepMm);
        r.TopMm = static_cast<std::int16_t>(r.TopMm + kStepMm);
        KeepInsidePage(doc, slot);
        if (r.LeftMm == left && r.TopMm == top)
            break;
    }
}

int AddPictureFrame(DocumentSession& session, const ViewportGeometry& view, const QImage& image)
{
    const int slot = FreeOrdinarySlot(session.Doc());
    if (slot == 0)
        return kNoFreeSlot;
    if (image.isNull())
        return 0;
    const QImage shared = session.SharedPicture(image);
    session.Perform(step::kAddPictureFrame, [&](Document& doc) {
        // Given the picture's size, then centred in view as a free slot is.
        doc.Frames[slot].InUse = true;
        PutFramePicture(doc, shared, slot, session.CanvasScale());
        ApplyLayoutRule(doc, slot, session.CanvasScale(), session.Measurer());
        const FramePosition at = CentreFramePosition(doc, slot, view);
        doc.Frames[slot].LeftMm = at.LeftMm;
        doc.Frames[slot].TopMm = at.TopMm;
        ChangeZOrder(doc, slot, kZOrderTop);
        PlaceNewPictureFrame(doc, slot, session.CanvasScale(), session.Measurer());
    }, slot);
    return slot;
}

bool WriteClipboardHandOver(const QImage& image, const QString& path)
{
    if (image.isNull() || !QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // No extension on the name: the format is given.
    QImageWriter writer(path, "bmp");
    return writer.write(image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_RGB32) : image);
}

std::optional<Message> RotateFramePicture(DocumentSession& session, const QString& appDataFolder)
{
    const int slot = session.SelectedFrame();
    const Document& current = session.Doc();
    if (!IsSlot(slot) || current.Frames[slot].Text != PictureMarker(slot) || current.Frames.FramePicture(slot).isNull())
        return std::nullopt;
    const TurnResult turned =
        RunQuarterTurn(current.Frames.FramePicture(slot), appDataFolder + QLatin1Char('/') + kPictureHandOverName, true);
    if (!turned.Ok())
        return TurnFailedMessage();
    const QImage picture = session.SharedPicture(turned.Image);
    session.Perform(step::kTurnPicture, [&](Document& doc) {
        const std::int16_t w = doc.Frames[slot].WidthMm;
        const std::int16_t h = doc.Frames[slot].HeightMm;
        PutFramePicture(doc, picture, slot, session.CanvasScale());
        // The frame keeps its footprint, turned by a quarter.
        doc.Frames[slot].WidthMm = h;
        doc.Frames[slot].HeightMm = w;
    });
    return std::nullopt;
}

} // namespace kavrel
