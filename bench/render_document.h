#pragma once

// The page the rendering benchmarks draw: all 52 slots in use on A4, text frames with automatic
// and fixed sizes in every layout, shapes of every type, filled and not, and pictures.

#include "document/frametable.h"
#include "render/fonts.h"
#include "editor/framesurface.h"
#include "render/framerenderer.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <array>

namespace kavrel::bench {

inline QImage BenchPicture()
{
    QImage image(400, 300, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(image.rect(), QColor(30, 120, 200));
    p.fillRect(QRect(50, 40, 300, 200), QColor(240, 200, 40));
    return image;
}

inline Document BenchDocument()
{
    Document doc;
    const QString faces[] = {QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("ＭＳ 明朝"), DefaultFontFace()};
    const QString shapes[] = {kShapeRectangle, kShapeRoundedRectangle, kShapeEllipse, kShapeDiamond};
    const QImage picture = BenchPicture();
    for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) {
        FrameRecord& r = doc.Frames[slot];
        const int i = slot - 1;
        r.InUse = true;
        r.LeftMm = static_cast<std::int16_t>(5 + (i % 4) * 50);
        r.TopMm = static_cast<std::int16_t>(5 + (i / 4) * 22);
        r.WidthMm = 45;
        r.HeightMm = 18;
        r.FontName = faces[i % 3];
        r.Color = 0x202020;
        if (slot <= 8) {
            r.Text = ShapeMarkerText(slot, 3.0);
            r.FontName = shapes[i % 4];
            r.FontSize = (i % 3) * 0.5f;
            r.Style = static_cast<std::int16_t>(i / 4);
        } else if (slot <= 10) {
            r.Text = PictureMarker(slot);
            doc.Frames.FramePicture(slot) = picture;
        } else {
            // Ten kinds of text frame repeat: five layouts, automatic and fixed size.
            const int kind = (slot - 11) % 10;
            r.Style = static_cast<std::int16_t>(kind % 5);
            r.FontSize = kind < 5 ? 0.0f : 9.0f + static_cast<float>(slot % 4);
            r.Bold = slot % 3 == 0;
            switch (r.Style) {
            case 4:
                r.Text = QStringLiteral("１２３－４５６７");
                break;
            case 3:
                r.Text = QStringLiteral("山田　太郎\r\n山田　花子");
                break;
            default:
                r.Text = QStringLiteral("東京都千代田区千代田１－１\r\nテキスト") + QString::number(slot);
                break;
            }
        }
    }
    return doc;
}

using Surfaces = std::array<FrameSurface, kLastSlot + 1>;

// A surface for every slot, in the back colour its frame would get.
inline Surfaces SurfacesFor(const Document& doc)
{
    Surfaces surfaces;
    for (int slot = kFirstSlot; slot <= kLastSlot; ++slot)
        surfaces[slot].BackColor = FrameBackColor(doc.Frames[slot], slot);
    return surfaces;
}

// Every frame redrawn on its own surface, as a zoom change does.
inline void RedrawAll(Document& doc, Surfaces& surfaces, int canvasScale)
{
    for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) {
        const QImage& picture = doc.Frames.FramePicture(slot);
        CanvasContext canvas{canvasScale, &picture, nullptr, nullptr};
        int w = 0;
        int h = 0;
        ApplyFrameLayout(doc.Frames[slot], RenderFrame(surfaces[slot], slot, doc.Frames[slot], slot, canvas, w, h));
    }
}

} // namespace kavrel::bench

// Fonts need a GUI application; benchmarks run on the offscreen platform.
#define KAVREL_BENCHMARK_MAIN()                                         \
    int main(int argc, char** argv)                                     \
    {                                                                   \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))             \
            qputenv("QT_QPA_PLATFORM", "offscreen");                    \
        QGuiApplication app(argc, argv);                                \
        kavrel::InstallFontSubstitutions();                             \
        ::benchmark::Initialize(&argc, argv);                           \
        ::benchmark::RunSpecifiedBenchmarks();                          \
        ::benchmark::Shutdown();                                        \
        return 0;                                                       \
    }
