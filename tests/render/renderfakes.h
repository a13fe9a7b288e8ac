/*
 * Test doubles for the render code that need no real fonts or device. FakeMeasurer implements
 * TextMeasurer with arithmetic widths and logs each call. RecordingSink implements PaintSink by
 * storing each drawing call's arguments in a vector per kind, and it answers metric queries with
 * the same per-point arithmetic. Tests set the public fields before rendering and read Calls or
 * the vectors afterwards. Both classes default to 0.5 and 1.25 per point, so measured and drawn
 * sizes agree unless a test changes one side.
 */
#pragma once

#include "render/paintsink.h"
#include "render/textmeasure.h"

#include <QHash>
#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <vector>

namespace kavrel::test {

// Exact, font-free measuring: every character is WidthPerPoint x size wide, every line
// HeightPerPoint x size high, unless a line's width is given explicitly (at any size).
// Records every call.
class FakeMeasurer : public TextMeasurer {
public:
    double WidthPerPoint = 0.5;
    double HeightPerPoint = 1.25;
    QHash<QString, double> LineWidths;                     // fixed widths for whole lines
    // Receives only the text and the point size; face and style never reach it.
    std::function<QSizeF(const QString&, double)> Override; // replaces everything when set

    struct Call {
        QString Text;
        double Size;
    };
    std::vector<Call> Calls;

    QSizeF Measure(const QString& text, const FontSpec& font) override
    {
        // The call is logged before Override is consulted, so overridden measurements are recorded
        // too.
        Calls.push_back({text, font.PointSize});
        if (Override)
            return Override(text, font.PointSize);
        // Only CRLF splits lines; a lone newline stays inside its line and counts as a character.
        // Empty text is one empty line: width 0, height 1.25 × size.
        const QStringList lines = text.split(QStringLiteral("\r\n"));
        double widest = 0;
        for (const QString& line : lines) {
            // A LineWidths entry must match a whole line's text exactly; a multi-line text has no
            // entry of its own.
            const double w = LineWidths.contains(line) ? LineWidths.value(line)
                                                       : line.size() * WidthPerPoint * font.PointSize;
            widest = std::max(widest, w);
        }
        // Example: "ab\r\nc" at 10 points gives 10 wide (2 × 0.5 × 10) and 25 high (2 lines × 1.25
        // × 10).
        return {widest, lines.size() * HeightPerPoint * font.PointSize};
    }
};

// Records the drawing calls of a renderer; the device font is as exact as FakeMeasurer's.
class RecordingSink : public PaintSink {
public:
    // These are kept apart from FakeMeasurer's fields; a test that changes one side must change
    // the other to keep them in step.
    double WidthPerPoint = 0.5;
    double HeightPerPoint = 1.25;

    struct Text {
        QPointF At;
        QString String;
        FontSpec Font;
        QRgb Color;
    };
    struct Column {
        QPointF TopCentre;
        QString String;
        FontSpec Font;
        QRectF Clip;
    };
    struct Box {
        QPointF From, To;
        ShapePen Pen;
    };
    struct RoundBox {
        int Left, Top, Right, Bottom, CornerWidth, CornerHeight;
        ShapePen Pen;
    };
    struct Ellipse {
        QPointF Centre;
        double RadiusX, RadiusY;
        ShapePen Pen;
    };
    struct Polygon {
        std::array<QPoint, 4> Points;
        ShapePen Pen;
    };
    struct Picture {
        QSize Size;
        QRectF Target;
    };
    std::vector<Text> Texts;
    std::vector<Column> Columns;
    std::vector<Box> Boxes;
    std::vector<RoundBox> RoundBoxes;
    std::vector<Ellipse> Ellipses;
    std::vector<Polygon> Polygons;
    std::vector<Picture> Pictures;
    struct Fill {
        QRectF Rect;
        QRgb Color;
    };
    std::vector<Fill> Fills;

    // Non-empty strings only, in drawing order.
    std::vector<Text> VisibleTexts() const
    {
        std::vector<Text> out;
        for (const Text& t : Texts)
            if (!t.String.isEmpty())
                out.push_back(t);
        return out;
    }
    // Pictures, fills, texts and columns are not counted.
    std::size_t ShapeCount() const
    {
        return Boxes.size() + RoundBoxes.size() + Ellipses.size() + Polygons.size();
    }

    double LineHeight(const FontSpec& font) override { return HeightPerPoint * font.PointSize; }
    double TextWidth(const QString& text, const FontSpec& font) override
    {
        // Counts UTF-16 units of the whole string and does not split lines.
        return text.size() * WidthPerPoint * font.PointSize;
    }
    void DrawText(QPointF topLeft, const QString& text, const FontSpec& font, QRgb color) override
    {
        Texts.push_back({topLeft, text, font, color});
    }
    // The colour is not kept for columns.
    void DrawColumn(QPointF topCentre, const QString& column, const FontSpec& font, QRgb, const QRectF& clip) override
    {
        Columns.push_back({topCentre, column, font, clip});
    }
    void DrawBox(QPointF from, QPointF to, const ShapePen& pen) override { Boxes.push_back({from, to, pen}); }
    void DrawRoundBox(int left, int top, int right, int bottom, int cw, int ch, const ShapePen& pen) override
    {
        RoundBoxes.push_back({left, top, right, bottom, cw, ch, pen});
    }
    void DrawEllipse(QPointF centre, double rx, double ry, const ShapePen& pen) override
    {
        Ellipses.push_back({centre, rx, ry, pen});
    }
    void DrawPolygon(const std::array<QPoint, 4>& points, const ShapePen& pen) override
    {
        Polygons.push_back({points, pen});
    }
    void DrawPicture(const QImage& picture, const QRectF& target) override
    {
        // Only the image's size is kept; its pixels are not.
        Pictures.push_back({picture.size(), target});
    }
    void FillRect(const QRectF& rect, QRgb color) override { Fills.push_back({rect, color}); }
};

} // namespace kavrel::test
