/*
 * Paints the toolbar's button pictures as vector drawings on a 48-pixel square. ToolbarIconImage
 * makes a transparent premultiplied ARGB image, opens an antialiased painter on it and hands the
 * painter to one drawing function. Each Draw function paints one button in fixed pixel coordinates
 * for that size, using the shared helpers here. The helpers set the pen and brush they need and
 * leave them set for what follows, and shapes drawn later cover earlier ones.
 */
#include "shell/toolbaricons.h"

#include "shell/toolbar.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace kavrel {

namespace {

// The canvas is as large as a toolbar button, 48 pixels.
constexpr int kIconSize = kToolbarButtonSize;

const QColor kInk(60, 60, 70);
const QColor kPaper(255, 255, 255);

// The outline pen for most shapes, 1.5 pixels wide unless a caller asks for another width, as
// DrawExport does with 1.
QPen Ink(double width = 1.5)
{
    return QPen(kInk, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A sheet of paper with a folded top-right corner.
void Sheet(QPainter& p, const QRectF& r, const QColor& fill = kPaper)
{
    // The fold is 28% of the width, so a 26-pixel sheet gets a 7.28-pixel corner. The outline cuts
    // the corner diagonally, and the light grey ear triangle is painted over it afterwards.
    const double fold = r.width() * 0.28;
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(Ink());
    p.setBrush(fill);
    p.drawPath(path);
    QPainterPath ear;
    ear.moveTo(r.right() - fold, r.top());
    ear.lineTo(r.right() - fold, r.top() + fold);
    ear.lineTo(r.right(), r.top() + fold);
    p.setBrush(QColor(225, 225, 230));
    p.drawPath(ear);
}

// Draws count lines gap pixels apart; the odd-numbered ones stop at 70% of the width, so three
// lines of width 14 are 14, 9.8 and 14 long.
void TextLines(QPainter& p, double left, double top, double width, int count, double gap = 5)
{
    p.setPen(QPen(QColor(150, 150, 165), 1.5, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < count; ++i)
        p.drawLine(QPointF(left, top + i * gap), QPointF(left + width * (i % 2 ? 0.7 : 1.0), top + i * gap));
}

// Ten points alternate between the outer and inner radius, starting straight up at -90 degrees and
// stepping 36 degrees, which gives a five-pointed star.
void Star(QPainter& p, QPointF centre, double outer, double inner, const QColor& fill)
{
    QPainterPath path;
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 ? inner : outer;
        const double a = -M_PI / 2 + i * M_PI / 5;
        const QPointF pt(centre.x() + r * std::cos(a), centre.y() + r * std::sin(a));
        if (i == 0)
            path.moveTo(pt);
        else
            path.lineTo(pt);
    }
    path.closeSubpath();
    p.setPen(QPen(QColor(190, 120, 0), 1.2));
    p.setBrush(fill);
    p.drawPath(path);
}

// A small landscape: sky, hill and sun, inside r.
void Landscape(QPainter& p, const QRectF& r)
{
    p.setPen(Ink());
    p.setBrush(QColor(170, 215, 255));
    p.drawRect(r);
    p.save();
    // The clip is inset by half of the 1.5-pixel border, so the sun and hill fill up to the
    // border's inner edge without painting over it.
    p.setClipRect(r.adjusted(0.75, 0.75, -0.75, -0.75));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 200, 40));
    p.drawEllipse(QPointF(r.right() - r.width() * 0.27, r.top() + r.height() * 0.3), r.width() * 0.12, r.width() * 0.12);
    QPainterPath hill;
    hill.moveTo(r.left(), r.bottom());
    hill.lineTo(r.left() + r.width() * 0.35, r.top() + r.height() * 0.4);
    hill.lineTo(r.left() + r.width() * 0.6, r.top() + r.height() * 0.7);
    hill.lineTo(r.left() + r.width() * 0.75, r.top() + r.height() * 0.55);
    hill.lineTo(r.right(), r.bottom());
    hill.closeSubpath();
    p.setBrush(QColor(70, 160, 80));
    p.drawPath(hill);
    // Restoring brings back the clip, pen and brush saved before the sun, so the caller is left
    // with the border pen and the sky brush.
    p.restore();
}

void Glyph(QPainter& p, const QRectF& r, const QString& text, double pixelSize, const QColor& color, bool bold = true)
{
    // The font is looked up by family name; pixelSize is truncated to whole pixels and the text is
    // centred in r.
    QFont font(QStringLiteral("IPAPGothic"));
    font.setPixelSize(static_cast<int>(pixelSize));
    font.setBold(bold);
    p.setFont(font);
    p.setPen(color);
    p.drawText(r, Qt::AlignCenter, text);
}

void Arrow(QPainter& p, QPointF from, QPointF to)
{
    p.drawLine(from, to);
    const QPointF d = to - from;
    const double len = std::hypot(d.x(), d.y());
    // A zero-length line gets no heads, which avoids dividing by zero.
    if (len <= 0)
        return;
    const QPointF u = d / len;
    const QPointF n(-u.y(), u.x());
    // Both ends get a head: two strokes 5 pixels back along the shaft and 3.5 pixels to either
    // side, so the arrow points both ways in the caller's pen.
    for (const QPointF& tip : {to, from}) {
        const QPointF back = tip == to ? -u : u;
        p.drawLine(tip, tip + back * 5 + n * 3.5);
        p.drawLine(tip, tip + back * 5 - n * 3.5);
    }
}

void DrawFrameBox(QPainter& p, const QColor& fill)
{
    // The dashed box shared by the four frame buttons; DrawTextFrame and DrawMergeFrame centre
    // their glyph in this same rectangle.
    p.setPen(QPen(kInk, 1.2, Qt::DashLine));
    p.setBrush(fill);
    p.drawRect(QRectF(5, 10, 38, 28));
}

} // namespace

QImage ToolbarIconImage(ToolbarIconDrawing draw)
{
    QImage image(kIconSize, kIconSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // A null drawing function gives a fully transparent image.
    if (draw)
        draw(p);
    p.end();
    return image;
}

void DrawNew(QPainter& p)
{
    Sheet(p, QRectF(10, 6, 26, 36));
    TextLines(p, 15, 22, 14, 3);
    // The star is placed over the sheet's folded corner.
    Star(p, QPointF(35, 13), 10, 4.5, QColor(255, 225, 60));
}

void DrawOpen(QPainter& p)
{
    p.setPen(Ink());
    p.setBrush(QColor(230, 180, 60));
    QPainterPath back;
    back.moveTo(5, 12);
    back.lineTo(17, 12);
    back.lineTo(20, 16);
    back.lineTo(38, 16);
    back.lineTo(38, 38);
    back.lineTo(5, 38);
    back.closeSubpath();
    p.drawPath(back);
    // The sheet is drawn between the folder's back and its front flap, so the flap hides the
    // sheet's lower part.
    Sheet(p, QRectF(12, 9, 20, 22));
    QPainterPath flap;
    flap.moveTo(5, 38);
    flap.lineTo(11, 22);
    flap.lineTo(44, 22);
    flap.lineTo(38, 38);
    flap.closeSubpath();
    p.setPen(Ink());
    p.setBrush(QColor(250, 210, 90));
    p.drawPath(flap);
}

void DrawSave(QPainter& p)
{
    p.setPen(Ink());
    p.setBrush(QColor(60, 100, 190));
    QPainterPath disk;
    disk.moveTo(7, 7);
    disk.lineTo(36, 7);
    disk.lineTo(41, 12);
    disk.lineTo(41, 41);
    disk.lineTo(7, 41);
    disk.closeSubpath();
    p.drawPath(disk);
    p.setBrush(QColor(225, 230, 240));
    // The light rectangle with the darker slot inside it forms the shutter; the white label below
    // carries two text lines.
    p.drawRect(QRectF(14, 7, 18, 12));
    p.setBrush(QColor(60, 100, 190));
    p.drawRect(QRectF(26, 9, 4, 8));
    p.setBrush(kPaper);
    p.drawRect(QRectF(12, 25, 24, 16));
    TextLines(p, 15, 30, 17, 2);
}

void DrawPrint(QPainter& p)
{
    p.setPen(Ink());
    p.setBrush(kPaper);
    // The input sheet is drawn first so the printer body covers its lower edge; the output sheet
    // is drawn last, in front of the body.
    p.drawRect(QRectF(14, 5, 20, 16));
    p.setBrush(QColor(170, 175, 185));
    p.drawRoundedRect(QRectF(5, 18, 38, 16), 3, 3);
    p.setBrush(QColor(120, 200, 90));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(37, 23), 1.8, 1.8);
    p.setPen(Ink());
    p.setBrush(kPaper);
    p.drawRect(QRectF(12, 29, 24, 14));
    TextLines(p, 15, 34, 17, 2, 4.5);
}

void DrawExport(QPainter& p)
{
    Landscape(p, QRectF(5, 8, 32, 26));
    // A brush laid across the corner.
    p.setPen(QPen(QColor(150, 95, 40), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(44, 20), QPointF(30, 36));
    p.setPen(Ink(1));
    p.setBrush(QColor(200, 60, 60));
    QPainterPath tip;
    tip.moveTo(30, 33);
    tip.lineTo(33, 37);
    tip.quadTo(26, 45, 22, 43);
    tip.quadTo(24, 38, 30, 33);
    p.drawPath(tip);
}

void DrawMergePrint(QPainter& p)
{
    // An address card with a person on it.
    p.setPen(Ink());
    p.setBrush(QColor(235, 225, 200));
    p.drawRoundedRect(QRectF(4, 9, 40, 30), 3, 3);
    p.setBrush(QColor(90, 130, 200));
    p.drawEllipse(QPointF(15, 20), 4.5, 4.5);
    QPainterPath body;
    body.moveTo(7, 34);
    body.quadTo(15, 22, 23, 34);
    body.closeSubpath();
    p.drawPath(body);
    TextLines(p, 27, 17, 13, 4);
}

void DrawWebPage(QPainter& p)
{
    const QPointF c(24, 24);
    p.setPen(Ink());
    p.setBrush(QColor(90, 160, 230));
    // The globe is followed by a narrow meridian ellipse and four light lines: the two axes and
    // two parallels.
    p.drawEllipse(c, 18, 18);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(235, 245, 255), 1.4));
    p.drawEllipse(c, 8, 18);
    p.drawLine(QPointF(24, 6), QPointF(24, 42));
    p.drawLine(QPointF(6, 24), QPointF(42, 24));
    p.drawLine(QPointF(9, 15), QPointF(39, 15));
    p.drawLine(QPointF(9, 33), QPointF(39, 33));
}

void DrawManual(QPainter& p)
{
    p.setPen(Ink());
    p.setBrush(QColor(200, 70, 60));
    p.drawRoundedRect(QRectF(9, 5, 30, 38), 2, 2);
    p.setBrush(kPaper);
    p.drawRect(QRectF(13, 37, 26, 6));
    // The question mark is centred in the upper 32 pixels of the cover, above the white page edge
    // at the bottom.
    Glyph(p, QRectF(9, 5, 30, 32), QStringLiteral("?"), 26, kPaper);
}

void DrawPaperSize(QPainter& p)
{
    Sheet(p, QRectF(12, 4, 24, 32));
    p.setPen(QPen(QColor(200, 40, 40), 2, Qt::SolidLine, Qt::RoundCap));
    // The arrows sit below and to the right of the sheet, one for its width and one for its
    // height, in the red pen set just before.
    Arrow(p, QPointF(8, 42), QPointF(40, 42));
    Arrow(p, QPointF(42, 8), QPointF(42, 36));
}

void DrawUnderlay(QPainter& p)
{
    Landscape(p, QRectF(4, 4, 30, 26));
    // The sheet is drawn at 85% opacity so the landscape shows through where they overlap; opacity
    // is reset before the text lines.
    p.setOpacity(0.85);
    Sheet(p, QRectF(16, 14, 26, 30));
    p.setOpacity(1);
    TextLines(p, 20, 28, 14, 3);
}

void DrawTextFrame(QPainter& p)
{
    DrawFrameBox(p, QColor(255, 255, 192));
    Glyph(p, QRectF(5, 10, 38, 28), QStringLiteral("あ"), 22, kInk);
}

void DrawMergeFrame(QPainter& p)
{
    DrawFrameBox(p, QColor(192, 255, 192));
    Glyph(p, QRectF(5, 10, 38, 28), QStringLiteral("〒"), 22, QColor(200, 40, 40));
}

void DrawShapeFrame(QPainter& p)
{
    DrawFrameBox(p, QColor(255, 255, 240));
    p.setPen(Ink());
    p.setBrush(QColor(120, 170, 230));
    p.drawRect(QRectF(9, 15, 13, 13));
    p.setBrush(QColor(240, 150, 90));
    p.drawEllipse(QRectF(24, 21, 15, 13));
}

void DrawPictureFrame(QPainter& p)
{
    DrawFrameBox(p, QColor(255, 255, 240));
    Landscape(p, QRectF(10, 14, 28, 20));
}

void DrawAddressBook(QPainter& p)
{
    // A bound address book with index tabs and the postal mark on its cover.
    p.setPen(Ink());
    p.setBrush(QColor(200, 120, 90));
    p.drawRoundedRect(QRectF(9, 5, 28, 38), 2.5, 2.5);
    p.setBrush(QColor(120, 70, 55));
    p.drawRect(QRectF(9, 5, 5, 38));
    const QColor tabs[] = {QColor(90, 130, 200), QColor(110, 170, 110), QColor(230, 190, 80)};
    // Three tabs, each 8 pixels tall, step 10 pixels down from y 9 and stick out past the cover's
    // right edge at 37.
    for (int i = 0; i < 3; ++i) {
        p.setBrush(tabs[i]);
        p.drawRoundedRect(QRectF(36, 9 + i * 10, 6, 8), 1.5, 1.5);
    }
    // 〒: two bars and a stem.
    p.setPen(QPen(kPaper, 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(18, 16), QPointF(32, 16));
    p.drawLine(QPointF(18, 21), QPointF(32, 21));
    p.drawLine(QPointF(25, 21), QPointF(25, 33));
}

} // namespace kavrel
