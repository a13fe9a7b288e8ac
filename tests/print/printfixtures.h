#pragma once

#include "document/frametable.h"
#include "render/textlayout.h"
#include "support/framefixtures.h"

#include <QString>

#include <cstdint>

// Small documents for the printing tests.
namespace kavrel::test {

inline constexpr std::uint32_t kRed = 0x0000FF;

// A filled rectangle in slot, keeping the slot's ZOrder.
inline void PutBox(Document& doc, int slot, int left, int top, int width, int height, std::uint32_t color = kRed)
{
    FrameRecord r = FilledBox(slot, left, top, width, height, color);
    r.ZOrder = doc.Frames[slot].ZOrder;
    doc.Frames[slot] = r;
}

// One line of flush-left text at a fixed size, keeping the slot's ZOrder.
inline void PutText(Document& doc, int slot, const QString& text, int left, int top, float size = 12)
{
    FrameRecord& r = doc.Frames[slot];
    r.Text = text;
    r.FontName = QStringLiteral("IPAPGothic");
    r.FontSize = size;
    r.Style = LayoutLeft;
    r.Color = 0;
    r.LeftMm = static_cast<std::int16_t>(left);
    r.TopMm = static_cast<std::int16_t>(top);
    r.WidthMm = 60;
    r.HeightMm = 10;
    r.InUse = true;
}

// A document with no frame in use, at the given paper size.
inline Document EmptyPage(float width = 210, float height = 297)
{
    Document doc;
    doc.PaperWidthMm = width;
    doc.PaperHeightMm = height;
    return doc;
}

} // namespace kavrel::test
