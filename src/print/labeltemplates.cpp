/*
 * Reads gLabels template XML into label sheet layouts. ParseLabelTemplates streams the XML once.
 * It builds a Template for each Template element at depth 2, fills its Shape from a Label-*
 * element at depth 3, and fills the grid from a Layout element at depth 4. A template without a
 * shape then borrows one through its equiv part, and SheetOf turns each template into a checked
 * LabelSheet or a reason to skip it. Problems are stored as text instead of stopping the parse, so
 * one bad template is skipped while the rest still load.
 */
#include "print/labeltemplates.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>

#include <cmath>
#include <optional>

namespace kavrel {

namespace {

// A length as the format writes it: a number and a unit (pt, in, mm, cm, pc); no unit is points.
std::optional<double> LengthMm(const QString& text)
{
    QString t = text.trimmed();
    // A number with no unit is taken as points.
    double perUnit = 25.4 / 72;
    const struct {
        const char* unit;
        double mm;
    } units[] = {{"pt", 25.4 / 72}, {"in", 25.4}, {"mm", 1}, {"cm", 10}, {"pc", 25.4 / 6}};
    for (const auto& u : units) {
        if (t.endsWith(QLatin1String(u.unit), Qt::CaseInsensitive)) {
            // Every unit here is two letters long, so chopping two characters removes it: "3.5in"
            // becomes 3.5 × 25.4 = 88.9 mm.
            t.chop(2);
            perUnit = u.mm;
            break;
        }
    }
    bool ok = false;
    // The second trim allows a blank between the number and the unit, as in "1 in".
    const double value = t.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value * perUnit;
}

// The paper names the format uses for the common sizes.
std::optional<QSizeF> NamedPaper(const QString& id)
{
    static const QHash<QString, QSizeF> papers = {
        {QStringLiteral("a3"), {297, 420}},
        {QStringLiteral("a4"), {210, 297}},
        {QStringLiteral("a5"), {148, 210}},
        {QStringLiteral("a6"), {105, 148}},
        {QStringLiteral("b5"), {176, 250}},
        {QStringLiteral("us-letter"), {215.9, 279.4}},
        {QStringLiteral("us-legal"), {215.9, 355.6}},
    };
    // The lookup ignores case and surrounding blanks, so "A4" and " a4 " both match.
    const auto it = papers.find(id.trimmed().toLower());
    if (it == papers.end())
        return std::nullopt;
    return *it;
}

struct Shape {
    // Present records that a Label-* element was seen, and Layouts counts Layout elements. Length
    // and ReadLayout keep only the first Problem they meet.
    bool Present = false;
    QString Kind;
    double Width = 0;
    double Height = 0;
    double Corner = 0;
    int Layouts = 0;
    int Columns = 0;
    int Rows = 0;
    double X0 = 0;
    double Y0 = 0;
    double Dx = 0;
    double Dy = 0;
    QString Problem;
};

struct Template {
    QString Brand;
    QString Part;
    QString Description;
    QString Equiv;
    // For each template, exactly one of Paper and PaperProblem is set. SheetOf relies on this when
    // it reads Paper after checking PaperProblem.
    std::optional<QSizeF> Paper;
    QString PaperProblem;
    Shape Label;
};

QString Attribute(const QXmlStreamAttributes& a, const char* name)
{
    return a.value(QLatin1String(name)).toString();
}

// A required length; on failure the shape's problem names the attribute.
double Length(const QXmlStreamAttributes& a, const char* name, Shape& shape, bool required = true)
{
    const QString text = Attribute(a, name);
    // An optional attribute that is absent gives 0: a Layout without x0 starts at the paper's left
    // edge.
    if (text.isEmpty()) {
        if (required && shape.Problem.isEmpty())
            shape.Problem = QStringLiteral("%1 がありません").arg(QLatin1String(name));
        return 0;
    }
    const auto mm = LengthMm(text);
    if (!mm) {
        if (shape.Problem.isEmpty())
            shape.Problem = QStringLiteral("%1「%2」が長さではありません").arg(QLatin1String(name), text);
        return 0;
    }
    return *mm;
}

void ReadShape(const QXmlStreamReader& xml, Shape& shape)
{
    const QXmlStreamAttributes a = xml.attributes();
    const QString kind = xml.name().toString();
    if (shape.Present) {
        shape.Problem = QStringLiteral("ラベルの形が二つ以上あります");
        return;
    }
    shape.Present = true;
    shape.Kind = kind;
    if (kind == QLatin1String("Label-rectangle")) {
        shape.Width = Length(a, "width", shape);
        shape.Height = Length(a, "height", shape);
        shape.Corner = Length(a, "round", shape, false);
    } else if (kind == QLatin1String("Label-round") || kind == QLatin1String("Label-cd")) {
        const double radius = Length(a, "radius", shape);
        // Round and CD labels take the circle's bounding square: radius 20 gives 40×40.
        shape.Width = shape.Height = 2 * radius;
        shape.Corner = radius;
    } else if (kind == QLatin1String("Label-ellipse")) {
        shape.Width = Length(a, "width", shape);
        shape.Height = Length(a, "height", shape);
        shape.Corner = std::min(shape.Width, shape.Height) / 2;
    } else {
        shape.Problem = QStringLiteral("%1 の用紙は読み込めません").arg(kind);
    }
}

void ReadLayout(const QXmlStreamReader& xml, Shape& shape)
{
    const QXmlStreamAttributes a = xml.attributes();
    // Every Layout is counted but only the first is read, since a LabelSheet holds one grid.
    if (++shape.Layouts > 1) {
        if (shape.Problem.isEmpty())
            shape.Problem = QStringLiteral("ラベルの並びが一つの格子ではありません");
        return;
    }
    bool okX = false;
    bool okY = false;
    shape.Columns = Attribute(a, "nx").toInt(&okX);
    shape.Rows = Attribute(a, "ny").toInt(&okY);
    if ((!okX || !okY) && shape.Problem.isEmpty())
        shape.Problem = QStringLiteral("nx, ny が整数ではありません");
    shape.X0 = Length(a, "x0", shape, false);
    shape.Y0 = Length(a, "y0", shape, false);
    shape.Dx = Length(a, "dx", shape, false);
    shape.Dy = Length(a, "dy", shape, false);
}

std::optional<LabelSheet> SheetOf(const Template& t, const Shape& shape, QString& problem)
{
    if (!t.PaperProblem.isEmpty()) {
        problem = t.PaperProblem;
        return std::nullopt;
    }
    if (!shape.Present) {
        problem = QStringLiteral("ラベルの形がありません");
        return std::nullopt;
    }
    if (!shape.Problem.isEmpty()) {
        problem = shape.Problem;
        return std::nullopt;
    }
    if (shape.Layouts == 0) {
        problem = QStringLiteral("ラベルの並び（Layout）がありません");
        return std::nullopt;
    }
    LabelSheet s;
    // Trimming avoids a leading blank when the brand is empty.
    s.Name = (t.Brand + u' ' + t.Part).trimmed();
    s.Parts = QStringList{t.Part};
    s.PaperWidthMm = t.Paper->width();
    s.PaperHeightMm = t.Paper->height();
    s.Columns = shape.Columns;
    s.Rows = shape.Rows;
    s.LabelWidthMm = shape.Width;
    s.LabelHeightMm = shape.Height;
    s.LeftMm = shape.X0;
    s.TopMm = shape.Y0;
    // A single column or row has no pitch of its own.
    s.PitchXMm = shape.Columns > 1 ? shape.Dx : shape.Width;
    s.PitchYMm = shape.Rows > 1 ? shape.Dy : shape.Height;
    s.CornerMm = shape.Corner;
    if (const auto bad = LabelSheetProblem(s)) {
        problem = *bad;
        return std::nullopt;
    }
    return s;
}

} // namespace

LabelTemplates ParseLabelTemplates(const QByteArray& bytes)
{
    LabelTemplates result;
    if (bytes.size() > kLabelTemplateFileLimit) {
        result.Error = QStringLiteral("ファイルが大きすぎます（%1 MB まで）").arg(kLabelTemplateFileLimit / (1024 * 1024));
        return result;
    }
    QXmlStreamReader xml(bytes);
    std::vector<Template> templates;
    std::optional<Template> current;
    bool root = false;
    int depth = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference) {
            // Entities could make a small file huge; the format needs none.
            result.Error = QStringLiteral("DTD や実体参照のあるファイルは読み込みません");
            return result;
        }
        if (token == QXmlStreamReader::EndElement) {
            --depth;
            if (xml.name() == QLatin1String("Template") && current) {
                templates.push_back(*current);
                current.reset();
            }
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        ++depth;
        // Depth is capped at 16, so deeply nested input stops the parse with an error.
        if (depth > 16) {
            result.Error = QStringLiteral("入れ子が深すぎます");
            return result;
        }
        const QStringView name = xml.name();
        // The root element must be Glabels-templates, or nothing is read.
        if (depth == 1) {
            if (name != QLatin1String("Glabels-templates")) {
                result.Error = QStringLiteral("gLabels のテンプレートのファイルではありません（%1）").arg(name.toString());
                return result;
            }
            root = true;
            continue;
        }
        // Only Template elements directly under the root start a template. Elements at other
        // depths are ignored.
        if (name == QLatin1String("Template") && depth == 2) {
            Template t;
            const QXmlStreamAttributes a = xml.attributes();
            t.Brand = Attribute(a, "brand").trimmed();
            t.Part = Attribute(a, "part").trimmed();
            if (t.Brand.isEmpty() && t.Part.isEmpty()) {
                // The older form names a template as a whole: "Avery 5160".
                const QString whole = Attribute(a, "name").trimmed();
                // "Avery 5160" splits into brand "Avery" and part "5160".
                t.Brand = whole.section(u' ', 0, 0);
                t.Part = whole.section(u' ', 1);
            }
            t.Description = Attribute(a, "description").trimmed();
            t.Equiv = Attribute(a, "equiv").trimmed();
            const QString size = Attribute(a, "size").trimmed();
            // For "Other" or no size at all, the paper comes from the template's own width and
            // height attributes.
            if (size.compare(QLatin1String("Other"), Qt::CaseInsensitive) == 0 || size.isEmpty()) {
                const auto w = LengthMm(Attribute(a, "width"));
                const auto h = LengthMm(Attribute(a, "height"));
                if (w && h)
                    t.Paper = QSizeF(*w, *h);
                else
                    t.PaperProblem = QStringLiteral("用紙の大きさがありません");
            } else {
                t.Paper = NamedPaper(size);
                if (!t.Paper)
                    t.PaperProblem = QStringLiteral("用紙「%1」を知りません").arg(size);
            }
            current = t;
        } else if (current && depth == 3 && name.startsWith(QLatin1String("Label-"))) {
            ReadShape(xml, current->Label);
        } else if (current && depth == 4 && name == QLatin1String("Layout")) {
            ReadLayout(xml, current->Label);
        }
    }
    // A malformed document ends the loop through atEnd, so the error is checked here.
    if (xml.hasError()) {
        result.Error = QStringLiteral("XML として読めません（%1 行目: %2）").arg(xml.lineNumber()).arg(xml.errorString());
        return result;
    }
    if (!root) {
        result.Error = QStringLiteral("gLabels のテンプレートのファイルではありません");
        return result;
    }
    // The NUL between brand and part keeps "A B"+"C" apart from "A"+"B C". Only templates that
    // have their own shape are indexed, so equiv goes one step. For repeated parts the later
    // template wins. The pointers stay valid because templates is not changed after this point.
    QHash<QString, const Template*> byPart;
    for (const Template& t : templates)
        if (t.Label.Present)
            byPart.insert(t.Brand + QChar(0) + t.Part, &t);
    for (const Template& t : templates) {
        const QString title = (t.Brand + u' ' + t.Part).trimmed();
        const Shape* shape = &t.Label;
        // An equivalent names another part of the same maker whose sheet it is.
        if (!t.Label.Present && !t.Equiv.isEmpty()) {
            const Template* other = byPart.value(t.Brand + QChar(0) + t.Equiv);
            if (!other) {
                result.Skipped << QStringLiteral("%1: 同じ用紙の %2 がありません").arg(title, t.Equiv);
                continue;
            }
            shape = &other->Label;
        }
        QString problem;
        if (const auto sheet = SheetOf(t, *shape, problem))
            result.Sheets.push_back(*sheet);
        else
            result.Skipped << QStringLiteral("%1: %2").arg(title, problem);
    }
    // Ok means the file was read, even when every template was skipped.
    result.Ok = true;
    return result;
}

LabelTemplates ReadLabelTemplateFile(const QString& path)
{
    LabelTemplates result;
    QFile file(path);
    // The isFile check turns away directories and missing paths before opening.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        result.Error = QStringLiteral("%1: 開けません").arg(path);
        return result;
    }
    // One byte over the limit is enough to know it is too large.
    const QByteArray bytes = file.read(kLabelTemplateFileLimit + 1);
    // The parse result replaces the whole result; only the error gains the path.
    result = ParseLabelTemplates(bytes);
    if (!result.Ok)
        result.Error = path + QStringLiteral(": ") + result.Error;
    return result;
}

QStringList SystemLabelTemplateFolders()
{
    QStringList found;
    // Fixed install folders are checked in this order, and only those that exist are returned.
    for (const QString& folder : {QStringLiteral("/usr/share/glabels-qt/templates"), QStringLiteral("/usr/share/glabels/templates"),
             QStringLiteral("/usr/local/share/glabels-qt/templates"), QStringLiteral("/usr/local/share/glabels/templates")})
        if (QFileInfo(folder).isDir())
            found << folder;
    return found;
}

} // namespace kavrel
