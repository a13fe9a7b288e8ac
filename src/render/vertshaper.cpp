#include "render/vertshaper.h"

#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>

#include <hb.h>

#include <memory>
#include <unordered_map>
#include <vector>

namespace kavrel {

namespace {

// One glyph of a shaped column, in font units, with y growing downwards from the column's top.
struct ShapedGlyph {
    quint32 Glyph = 0;
    double X = 0;        // baseline origin relative to the column's centre line
    double Y = 0;        // baseline origin relative to the column's top
    double Top = 0;      // top of the glyph's cell
    double Advance = 0;  // height of the cell
    int From = 0;        // the characters the glyph stands for
    int Length = 0;
    bool Missing = false;      // the font has no glyph for the characters
    bool Substituted = false;  // a vertical form: the glyph is not the character's own
};

struct ShapedColumn {
    std::vector<ShapedGlyph> Glyphs;
    double Advance = 0;  // font units
    double UnitsPerEm = 1;
};

QString FaceKey(const QRawFont& raw)
{
    return raw.familyName() + QLatin1Char('|') + raw.styleName() + QLatin1Char('|')
        + QString::number(raw.weight()) + QLatin1Char('|') + QString::number(static_cast<int>(raw.style()));
}

// Hands HarfBuzz the tables of the font Qt has chosen.
hb_blob_t* ReferenceTable(hb_face_t*, hb_tag_t tag, void* userData)
{
    const auto* raw = static_cast<const QRawFont*>(userData);
    const char name[5] = {static_cast<char>(tag >> 24), static_cast<char>(tag >> 16), static_cast<char>(tag >> 8),
        static_cast<char>(tag), 0};
    auto* data = new QByteArray(raw->fontTable(name));
    if (data->isEmpty()) {
        delete data;
        return nullptr;
    }
    return hb_blob_create(data->constData(), static_cast<unsigned>(data->size()), HB_MEMORY_MODE_READONLY, data,
        [](void* p) { delete static_cast<QByteArray*>(p); });
}

struct HbFont {
    std::unique_ptr<QRawFont> Raw;  // the table source, alive as long as the face
    hb_face_t* Face = nullptr;
    hb_font_t* Font = nullptr;
};

// Faces live for the whole run: there are only as many as fonts in use.
hb_font_t* HbFontFor(const QRawFont& raw, const QString& key)
{
    static std::unordered_map<QString, HbFont> fonts;
    auto it = fonts.find(key);
    if (it == fonts.end()) {
        HbFont f;
        f.Raw = std::make_unique<QRawFont>(raw);
        f.Face = hb_face_create_for_tables(ReferenceTable, f.Raw.get(), nullptr);
        hb_face_set_upem(f.Face, static_cast<unsigned>(raw.unitsPerEm()));
        f.Font = hb_font_create(f.Face);
        it = fonts.emplace(key, std::move(f)).first;
    }
    return it->second.Font;
}

ShapedColumn Shape(const QRawFont& raw, const QString& key, const QString& column)
{
    ShapedColumn out;
    out.UnitsPerEm = raw.unitsPerEm() > 0 ? raw.unitsPerEm() : 1;
    if (column.isEmpty())
        return out;
    hb_font_t* font = HbFontFor(raw, key);
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(column.utf16()), static_cast<int>(column.size()),
        0, static_cast<int>(column.size()));
    hb_buffer_set_direction(buffer, HB_DIRECTION_TTB);
    hb_buffer_set_script(buffer, HB_SCRIPT_HAN);
    hb_buffer_set_language(buffer, hb_language_from_string("ja", -1));
    hb_buffer_set_cluster_level(buffer, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_CHARACTERS);
    const hb_feature_t features[] = {
        {HB_TAG('v', 'e', 'r', 't'), 1, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
        {HB_TAG('v', 'r', 't', '2'), 1, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
    };
    hb_shape(font, buffer, features, 2);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
    double pen = 0;
    out.Glyphs.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        ShapedGlyph g;
        g.Glyph = info[i].codepoint;
        g.From = static_cast<int>(info[i].cluster);
        const int next = i + 1 < count ? static_cast<int>(info[i + 1].cluster) : static_cast<int>(column.size());
        g.Length = std::max(1, next - g.From);
        // HarfBuzz works with y upwards; the page has it downwards.
        g.X = pos[i].x_offset;
        g.Y = pen - pos[i].y_offset;
        g.Top = pen;
        g.Advance = -pos[i].y_advance;
        g.Missing = g.Glyph == 0;
        if (!g.Missing) {
            const QString chars = column.mid(g.From, g.Length);
            const char32_t code = chars.size() > 0 ? chars.toUcs4().value(0) : 0;
            hb_codepoint_t nominal = 0;
            g.Substituted = !hb_font_get_nominal_glyph(font, code, &nominal) || nominal != g.Glyph;
        }
        pen += g.Advance;
        out.Glyphs.push_back(g);
    }
    out.Advance = pen;
    hb_buffer_destroy(buffer);
    return out;
}

const QRawFont& RawFontFor(const QFont& font)
{
    static QHash<QString, QRawFont> raws;
    const QString key = font.key();
    auto it = raws.find(key);
    if (it == raws.end()) {
        if (raws.size() > 256)
            raws.clear();
        it = raws.insert(key, QRawFont::fromFont(font));
    }
    return *it;
}

// Shaping depends only on the face and the text, not on the size.
const ShapedColumn& ShapedFor(const QRawFont& raw, const QString& column)
{
    static QHash<QString, ShapedColumn> shaped;
    const QString face = FaceKey(raw);
    const QString key = face + QChar(0) + column;
    auto it = shaped.find(key);
    if (it == shaped.end()) {
        if (shaped.size() > 8192)
            shaped.clear();
        it = shaped.insert(key, Shape(raw, face, column));
    }
    return *it;
}

// A column ready to draw at the raw font's pixel size.
struct PreparedColumn {
    QGlyphRun Run;
    struct Extra {
        QString Text;
        QPointF CellTopCentre;
        double CellHeight;
        bool Missing;
    };
    std::vector<Extra> Extras;  // missing glyphs and vertical forms
    double Advance = 0;         // length of the column in pixels
};

const PreparedColumn& PreparedFor(const QRawFont& raw, const QString& column)
{
    static QHash<QString, PreparedColumn> prepared;
    const QString key = FaceKey(raw) + QLatin1Char('|') + QString::number(raw.pixelSize()) + QChar(0) + column;
    auto it = prepared.find(key);
    if (it != prepared.end())
        return *it;
    if (prepared.size() > 4096)
        prepared.clear();
    const ShapedColumn& shaped = ShapedFor(raw, column);
    const double k = raw.pixelSize() / shaped.UnitsPerEm;
    PreparedColumn p;
    QList<quint32> glyphs;
    QList<QPointF> positions;
    for (const ShapedGlyph& g : shaped.Glyphs) {
        if (!g.Missing) {
            glyphs.append(g.Glyph);
            positions.append(QPointF(g.X * k, g.Y * k));
        }
        if (g.Missing || g.Substituted)
            p.Extras.push_back({column.mid(g.From, g.Length), QPointF(0, g.Top * k), g.Advance * k, g.Missing});
    }
    p.Advance = shaped.Advance * k;
    p.Run.setRawFont(raw);
    p.Run.setGlyphIndexes(glyphs);
    p.Run.setPositions(positions);
    return *prepared.insert(key, std::move(p));
}

} // namespace

double ColumnAdvanceEm(const QString& column, const FontSpec& spec)
{
    if (column.isEmpty() || !(spec.PointSize > 0))
        return 0;
    const QRawFont& raw = RawFontFor(FontForDevice(spec, 96).Font);
    if (!raw.isValid())
        return static_cast<double>(column.toUcs4().size());
    const ShapedColumn& shaped = ShapedFor(raw, column);
    return shaped.Advance / shaped.UnitsPerEm;
}

void DrawShapedColumn(QPainter& painter, const DeviceFont& font, QPointF topCentre, const QString& column, QRgb color)
{
    if (column.isEmpty())
        return;
    const QRawFont& raw = RawFontFor(font.Font);
    if (!raw.isValid())
        return;
    const PreparedColumn& p = PreparedFor(raw, column);
    painter.save();
    painter.translate(topCentre);
    painter.scale(font.Scale, font.Scale);
    // A column leans the way a line on its side would: its right side lower.
    if (font.SyntheticItalic)
        painter.shear(0, kSyntheticItalicShear);
    painter.setPen(QColor(color));
    if (!p.Run.glyphIndexes().isEmpty())
        painter.drawGlyphRun(QPointF(0, 0), p.Run);
    const QPaintEngine* engine = painter.paintEngine();
    const bool pdf = engine && engine->type() == QPaintEngine::Pdf;
    QPainterPath bold;
    if (!p.Extras.empty()) {
        painter.setFont(font.Font);
        const QFontMetricsF& m = font.Metrics;
        for (const PreparedColumn::Extra& e : p.Extras) {
            if (!e.Missing && !pdf)
                continue;
            // Upright in the cell, centred on the column; an invisible one only carries the text.
            painter.setPen(e.Missing ? QColor(color) : QColor(0, 0, 0, 0));
            const double x = e.CellTopCentre.x() - m.horizontalAdvance(e.Text) / 2;
            const double baseline = e.CellTopCentre.y() + (e.CellHeight - m.height()) / 2 + m.ascent();
            painter.drawText(QPointF(x, baseline), e.Text);
            if (e.Missing && font.SyntheticBold)
                bold.addText(QPointF(x, baseline), font.Font, e.Text);
        }
    }
    if (font.SyntheticBold) {
        const QList<quint32> glyphs = p.Run.glyphIndexes();
        const QList<QPointF> positions = p.Run.positions();
        for (qsizetype i = 0; i < glyphs.size(); ++i)
            bold.addPath(raw.pathForGlyph(glyphs[i]).translated(positions[i]));
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.strokePath(bold, QPen(QColor(color), font.BoldStroke(), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    }
    if (font.Underline && p.Advance > 0) {
        // Vertical text is underlined on its right, as far out as a line's underline lies below it.
        const double thickness = std::max(font.Metrics.lineWidth(), 1.0 / font.Scale);
        const double x = font.Font.pixelSize() / 2.0 + font.Metrics.underlinePos();
        painter.fillRect(QRectF(x - thickness / 2, 0, thickness, p.Advance), QColor(color));
    }
    painter.restore();
}

} // namespace kavrel
