#include "images/picturecommands.h"

#include "common/numbers.h"
#include "common/picturefile.h"
#include "images/quarterturn.h"

#include <QDir>
#include <QFileInfo>
#include <QImageWriter>

#include <algorithm>

namespace kavrel {

namespace {

bool IsSlot(int slot) { return slot >= kFirstSlot && slot <= kLastSlot; }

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

void SetFramePictureImage(Document& doc, const QImage& image, int slot, int selectedFrame, int& dirty,
    int canvasScale, FrameView* view)
{
    if (!IsSlot(slot) || image.isNull())
        return;
    dirty = 1;
    FrameRecord& r = doc.Frames[slot];
    r.Text = PictureMarker(slot);
    const QSize mm = PictureFrameSizeMm(image.size(), canvasScale, doc.PaperWidthMm, doc.PaperHeightMm);
    r.WidthMm = ClampToInt16(mm.width());
    r.HeightMm = ClampToInt16(mm.height());
    doc.Frames.FramePicture(slot) = image;
    if (view) {
        view->SetFrameBackColor(slot, FrameBackColor(r, slot));
        view->RenderFrame(slot, slot, 0, 0);
        view->LoadWorkPicture(slot);
        view->PlaceResizeHandle(selectedFrame);
    }
}

std::optional<Message> SetFramePicture(Document& doc, const QString& path, int slot, int selectedFrame,
    int& dirty, int canvasScale, FrameView* view)
{
    const QImage image = ReadPictureFile(path);
    if (image.isNull())
        return UnreadablePictureMessage(path);
    SetFramePictureImage(doc, image, slot, selectedFrame, dirty, canvasScale, view);
    return std::nullopt;
}

std::optional<Message> DropOntoFrame(Document& doc, const QString& path, int slot, int selectedFrame,
    int& dirty, int canvasScale, FrameView* view, bool* taken)
{
    const bool picture = IsSlot(slot) && doc.Frames[slot].Text == PictureMarker(slot);
    if (taken)
        *taken = picture && !path.isEmpty();
    if (!picture || path.isEmpty())
        return std::nullopt;
    return SetFramePicture(doc, path, slot, selectedFrame, dirty, canvasScale, view);
}

bool WriteClipboardHandOver(const QImage& image, const QString& path)
{
    if (image.isNull() || !QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // No extension on the name: the format is given.
    QImageWriter writer(path, "bmp");
    return writer.write(image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_RGB32) : image);
}

std::optional<Message> RotateFramePicture(Document& doc, int selectedFrame, int& dirty, int canvasScale,
    const QString& appDataFolder, FrameView* view)
{
    const int slot = selectedFrame;
    if (!IsSlot(slot) || doc.Frames[slot].Text != PictureMarker(slot) || doc.Frames.FramePicture(slot).isNull())
        return std::nullopt;
    const std::int16_t w = doc.Frames[slot].WidthMm;
    const std::int16_t h = doc.Frames[slot].HeightMm;
    const TurnResult turned =
        RunQuarterTurn(doc.Frames.FramePicture(slot), appDataFolder + QLatin1Char('/') + kPictureHandOverName, true);
    if (!turned.Ok())
        return TurnFailedMessage();
    SetFramePictureImage(doc, turned.Image, slot, selectedFrame, dirty, canvasScale, nullptr);
    // The frame keeps its footprint, turned by a quarter.
    doc.Frames[slot].WidthMm = h;
    doc.Frames[slot].HeightMm = w;
    if (view) {
        // The resize as a picture frame takes it: drawn at the record's size, no ghost.
        view->RenderFrame(slot, slot, 0, 0);
        view->SetGhostVisible(false);
        view->LoadWorkPicture(slot);
        view->PlaceResizeHandle(slot);
    }
    return std::nullopt;
}

} // namespace kavrel
