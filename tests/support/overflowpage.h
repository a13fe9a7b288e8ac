#pragma once

#include "document/frametable.h"
#include "document/mergetexts.h"
#include "render/textlayout.h"

#include <QString>

#include <cstdint>

// A postcard whose text frames are all too small for their texts: every layout, horizontal and
// vertical, fixed and automatic sizes, a frame running off the paper's edge, and merge frames
// (postal code, address, names) that a record fills with texts too long for them.
namespace kavrel::test {

inline Document OverflowingPage()
{
    Document doc;
    NewDocument(doc, QStringLiteral("ＭＳ 明朝"));
    doc.PaperWidthMm = 100;
    doc.PaperHeightMm = 148;
    for (int slot = kFirstSlot; slot <= kLastSlot; ++slot)
        doc.Frames[slot].InUse = false;
    const auto put = [&doc](int slot, int style, float size, int left, int top, int width, int height,
                         const QString& text) {
        FrameRecord& r = doc.Frames[slot];
        r.Text = text;
        r.FontName = slot % 2 ? QStringLiteral("ＭＳ 明朝") : QStringLiteral("ＭＳ Ｐゴシック");
        r.FontSize = size;
        r.Style = static_cast<std::int16_t>(style);
        r.LeftMm = static_cast<std::int16_t>(left);
        r.TopMm = static_cast<std::int16_t>(top);
        r.WidthMm = static_cast<std::int16_t>(width);
        r.HeightMm = static_cast<std::int16_t>(height);
        r.Color = 0x000000;
        r.InUse = true;
    };
    const QString longLine = QStringLiteral("この一行は枠の幅よりずっと長い文字です");
    const QString twoLines = QStringLiteral("一行目も長めの文字\r\n二行目はもっと長い文字です");
    put(1, LayoutLeft, 12, 4, 4, 20, 4, longLine);
    put(2, LayoutCenter, 11, 4, 12, 24, 4, twoLines);
    put(3, LayoutRight, 10.5f, 4, 22, 18, 3, longLine);
    put(4, LayoutDistributed, 14, 4, 30, 30, 5, twoLines);
    put(5, LayoutPostalCode, 16, 44, 4, 20, 6, QStringLiteral("１２３－４５６７"));
    put(6, LayoutVertical, 12, 80, 20, 8, 30, QStringLiteral("縦書きの長い行は枠の下にはみ出します"));
    put(7, LayoutVerticalKanji, 11, 68, 20, 8, 25, QStringLiteral("東京都千代田区千代田１－２－３")); 
    put(8, LayoutLeft, 0, 4, 40, 2, 2, longLine);           // automatic: cannot fit at any size
    put(9, LayoutCenter, 0, 30, 40, 40, 6, twoLines);       // automatic, fits by shrinking
    put(10, LayoutRight, 14, 85, 50, 30, 6, longLine);      // runs off the paper's right edge
    put(11, LayoutVertical, 0, 90, 60, 6, 40, longLine);    // automatic vertical
    // The merge frames of an address side.
    put(31, LayoutPostalCode, 14, 44, 12, 48, 8, MergeFieldCaptions()[FieldPostalCode]);
    put(32, LayoutLeft, 12, 10, 60, 40, 5, MergeFieldCaptions()[FieldAddress1]);
    put(33, LayoutLeft, 12, 10, 67, 40, 5, MergeFieldCaptions()[FieldAddress2]);
    put(35, LayoutCenter, 20, 20, 90, 40, 8, MergeFieldCaptions()[FieldName1]);
    put(36, LayoutVertical, 18, 40, 100, 9, 20, MergeFieldCaptions()[FieldName2]);
    return doc;
}

} // namespace kavrel::test
