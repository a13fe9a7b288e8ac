/*
 * Lays out and draws several people's names in one frame, one person per line or, in the vertical
 * style, per column from the right. JointNamesOfText parses the text into names and honorifics,
 * and SetPeople decides what stands at the surname place. PlaceJointNames positions the pieces so
 * that given names and honorifics line up. JointNamesSqueeze narrows a block too long for the box,
 * ComputeJointNamesAutoFontSize searches for a fitting size, and DrawJointNames maps the pieces to
 * device pixels and draws them.
 */
#include "render/jointnames.h"

#include "common/widthkana.h"
#include "render/fonts.h"
#include "render/textlayout.h"
#include "render/vertshaper.h"

#include <algorithm>

namespace kavrel {

namespace {

constexpr char16_t kFullBlank = u'\u3000';
// Pixels at 96 dpi per point.
constexpr double kPixelsPerPoint = 96.0 / 72.0;
// Distance of one vertical name's column from the next, in em.
constexpr double kColumnPitchEm = 1.4;

// Tabs are not blanks here, so a tab never splits a surname from a given name; TrimBlanks strips
// tabs only at the ends.
bool IsBlank(QChar c)
{
    return c == u' ' || c == kFullBlank;
}

// Strips half-width and full-width spaces and tabs from both ends only; inner blanks stay.
QString TrimBlanks(const QString& s)
{
    qsizetype from = 0;
    qsizetype to = s.size();
    while (from < to && (IsBlank(s[from]) || s[from] == u'\t'))
        ++from;
    while (to > from && (IsBlank(s[to - 1]) || s[to - 1] == u'\t'))
        --to;
    return s.mid(from, to - from);
}

// One person as set: what stands at the surname's place (nothing for a given name alone), what
// stands at the given name's place, and the honorific.
struct SetPerson {
    QString Lead;      // at name 1's surname
    QString Given;     // at name 1's given name, or after Lead
    QString Honorific;
};

// The first person always shows their surname. A later person with the same surname as a split
// first name shows only the given name. A one-word name sits at the given-name place, and any
// other surname is shown. In vertical layout the text is made full width first, so surname
// comparison sees full-width forms.
std::vector<SetPerson> SetPeople(const std::vector<JointName>& people, bool vertical)
{
    std::vector<SetPerson> set;
    SplitName first;
    for (size_t i = 0; i < people.size(); ++i) {
        QString name = people[i].Name;
        QString honorific = people[i].Honorific;
        if (vertical) {
            name = ToFullWidth(name);
            honorific = ToFullWidth(honorific);
        }
        const SplitName split = SplitPersonName(name);
        SetPerson p;
        p.Honorific = honorific;
        if (i == 0) {
            first = split;
            p.Lead = split.Surname;
            p.Given = split.Given;
        } else if (!split.Split) {
            p.Given = split.Surname;   // a name without a surname
        } else if (first.Split && split.Surname == first.Surname) {
            p.Given = split.Given;
        } else {
            p.Lead = split.Surname;
            p.Given = split.Given;
        }
        set.push_back(p);
    }
    return set;
}

// The lengths a layout works with, measured along the line (horizontal) or the column (vertical).
class Lengths {
public:
    // Vertically, lengths come from the column advance in em times the em in pixels; horizontally,
    // from the measurer's width at the size.
    Lengths(const FrameRecord& record, double size, bool vertical, TextMeasurer& measurer)
        : record_(record)
        , size_(size)
        , vertical_(vertical)
        , measurer_(measurer)
        , font_(FrameFont(record, size))
    {
    }
    double Of(const QString& text) const
    {
        if (text.isEmpty())
            return 0;
        if (vertical_)
            return ColumnAdvanceEm(text, font_) * Em();
        return MeasureText(measurer_, text, record_, size_).width();
    }
    double Em() const { return size_ * kPixelsPerPoint; }
    // The line height is taken from one ideograph's measured height.
    double LineHeight() const { return MeasureText(measurer_, QStringLiteral("国"), record_, size_).height(); }
    // The gap between a surname and a given name is one em in columns, or the width of a
    // full-width blank on a line.
    double Gap() const { return vertical_ ? Em() : Of(QString(kFullBlank)); }

private:
    const FrameRecord& record_;
    double size_;
    bool vertical_;
    TextMeasurer& measurer_;
    FontSpec font_;
};

} // namespace

bool IsJointNamesLayout(int style)
{
    return style == LayoutJointNames || style == LayoutJointNamesVertical;
}

bool IsVerticalJointNames(int style)
{
    return style == LayoutJointNamesVertical;
}

// Splits at the first blank and trims the rest. For example, "A  B" gives surname "A" and given
// name "B". Split is set only when a given name remains, so "A " is an unsplit "A".
SplitName SplitPersonName(const QString& name)
{
    const QString whole = TrimBlanks(name);
    SplitName split;
    const auto blank = std::find_if(whole.begin(), whole.end(), IsBlank);
    if (blank == whole.end()) {
        split.Surname = whole;
        return split;
    }
    const qsizetype at = blank - whole.begin();
    split.Surname = whole.left(at);
    split.Given = TrimBlanks(whole.mid(at + 1));
    split.Split = !split.Given.isEmpty();
    return split;
}

std::vector<JointName> JointNamesOfText(const QString& text)
{
    static const QStringList known = {QStringLiteral("様"), QStringLiteral("殿"), QStringLiteral("くん"),
        QStringLiteral("ちゃん"), QStringLiteral("先生"), QStringLiteral("御中")};
    std::vector<JointName> people;
    for (const QString& line : SplitTextLines(text)) {
        JointName person;
        // A tab separates name and honorific explicitly. Without one, the last blank-separated
        // word counts as the honorific only if it is in the known list, so "A B 様" gives name "A
        // B" with 様, while "A B" stays whole.
        const qsizetype tab = line.indexOf(u'\t');
        if (tab >= 0) {
            person.Name = TrimBlanks(line.left(tab));
            person.Honorific = TrimBlanks(line.mid(tab + 1));
        } else {
            person.Name = TrimBlanks(line);
            qsizetype last = person.Name.size() - 1;
            while (last >= 0 && !IsBlank(person.Name[last]))
                --last;
            if (last > 0 && known.contains(person.Name.mid(last + 1))) {
                person.Honorific = person.Name.mid(last + 1);
                person.Name = TrimBlanks(person.Name.left(last));
            }
        }
        // A line whose name is empty, such as a tab followed by an honorific, is dropped.
        if (!person.Name.isEmpty())
            people.push_back(person);
    }
    return people;
}

// The inverse form: tab-separated honorifics, lines joined by CRLF, and names that are only blanks
// skipped.
QString JointNamesText(const std::vector<JointName>& people)
{
    QStringList lines;
    for (const JointName& person : people)
        if (!TrimBlanks(person.Name).isEmpty())
            lines << (person.Honorific.isEmpty() ? person.Name : person.Name + u'\t' + person.Honorific);
    return lines.join(QStringLiteral("\r\n"));
}

JointLayout PlaceJointNames(const FrameRecord& record, double size, double boxWidth, double boxHeight,
    TextMeasurer& measurer, double squeeze)
{
    JointLayout layout;
    const bool vertical = IsVerticalJointNames(record.Style);
    const std::vector<SetPerson> people = SetPeople(JointNamesOfText(record.Text), vertical);
    // The negated test also rejects a NaN size.
    if (people.empty() || !(size > 0))
        return layout;
    const Lengths len(record, size, vertical, measurer);
    const double gap = len.Gap();

    // Along the line (or column), from the block's start.
    const double lead = people[0].Lead.isEmpty() ? 0 : len.Of(people[0].Lead);
    // The first person's given name starts one gap after their surname, and at 0 when they have no
    // given name.
    const double givenAt = people[0].Given.isEmpty() ? 0 : lead + gap;
    std::vector<double> given(people.size());
    double end = 0;
    double widestHonorific = 0;
    for (size_t i = 0; i < people.size(); ++i) {
        const SetPerson& p = people[i];
        if (p.Lead.isEmpty() || i == 0)
            given[i] = givenAt;
        else
            given[i] = std::max(givenAt, len.Of(p.Lead) + gap);
        const double stop = p.Given.isEmpty() ? len.Of(p.Lead) : given[i] + len.Of(p.Given);
        end = std::max(end, stop);
        widestHonorific = std::max(widestHonorific, len.Of(p.Honorific));
    }
    // Honorifics end at a common edge one gap past the longest line, so each is placed at that
    // edge minus its own length.
    const double honorificEdge = widestHonorific > 0 ? end + gap + widestHonorific : end;
    // Narrowed, every length along the line shrinks alike: the starts and the edge stay aligned.
    const double along = honorificEdge * squeeze;

    // Across: lines one line height apart, or columns one pitch apart from the right.
    const double n = static_cast<double>(people.size());
    // Vertically, one em for the first column plus one pitch for each further column: 3 people at
    // 20 px per em give 20 × (1 + 1.4 × 2) = 76.
    const double across = vertical ? len.Em() * (1 + kColumnPitchEm * (n - 1)) : len.LineHeight() * n;
    layout.Width = vertical ? across : along;
    layout.Height = vertical ? along : across;
    // The block is centred in the box; the offset turns negative when the block is larger than the
    // box.
    const double left = (boxWidth - layout.Width) / 2;
    const double top = (boxHeight - layout.Height) / 2;

    const auto place = [&](int person, JointPiece::Part what, const QString& text, double at) {
        if (text.isEmpty())
            return;
        JointPiece piece{person, what, text, 0, 0};
        if (vertical) {
            // X is the column's centre. Person 0 is the rightmost column, and each next person is
            // one pitch to the left.
            piece.X = left + layout.Width - len.Em() / 2 - person * kColumnPitchEm * len.Em();
            piece.Y = top + at * squeeze;
        } else {
            piece.X = left + at * squeeze;
            piece.Y = top + person * len.LineHeight();
        }
        layout.Pieces.push_back(piece);
    };
    for (size_t i = 0; i < people.size(); ++i) {
        const SetPerson& p = people[i];
        const int person = static_cast<int>(i);
        place(person, JointPiece::Part::Surname, p.Lead, 0);
        place(person, JointPiece::Part::Given, p.Given, given[i]);
        place(person, JointPiece::Part::Honorific, p.Honorific, honorificEdge - len.Of(p.Honorific));
    }
    return layout;
}

double JointNamesSqueeze(const FrameRecord& record, double size, double boxWidth, double boxHeight,
    TextMeasurer& measurer)
{
    if (!NarrowsLongLines(record))
        return 1;
    const JointLayout whole = PlaceJointNames(record, size, boxWidth, boxHeight, measurer);
    const bool vertical = IsVerticalJointNames(record.Style);
    const double along = vertical ? whole.Height : whole.Width;
    const double room = vertical ? boxHeight : boxWidth;
    // The squeeze is the room over the length, floored at kNarrowestLine; for example, 300 along
    // with 240 room gives 0.8.
    return along > room && along > 0 ? std::max(kNarrowestLine, room / along) : 1;
}

float ComputeJointNamesAutoFontSize(TextMeasurer& measurer, const FrameRecord& record, int boxWidth, int boxHeight)
{
    constexpr double estimateSize = 48;
    const JointLayout at48 = PlaceJointNames(record, estimateSize, boxWidth, boxHeight, measurer);
    if (!(at48.Width > 0) || !(at48.Height > 0))
        return static_cast<float>(estimateSize);
    // Names too long for the line are narrowed to half their length before the size goes down.
    const bool vertical = IsVerticalJointNames(record.Style);
    // When narrowing is allowed, the room along the line grows by 1 / kNarrowestLine, since the
    // squeeze can take up that much.
    const double room = NarrowsLongLines(record) ? 1 / kNarrowestLine : 1;
    const double roomWidth = boxWidth * (vertical ? 1 : room);
    const double roomHeight = boxHeight * (vertical ? room : 1);
    const auto fits = [&](double size) {
        const JointLayout l = PlaceJointNames(record, size, boxWidth, boxHeight, measurer);
        return l.Width <= roomWidth && l.Height <= roomHeight;
    };
    // Scales 48 by the tighter ratio. For example, a block of 400 x 100 at 48 in room of 300 x 200
    // gives 48 × 0.75 = 36.
    float s = static_cast<float>(estimateSize * std::min(roomWidth / at48.Width, roomHeight / at48.Height));
    // The block grows with the size, so the estimate is close: the steps take up what rounding leaves.
    while (!fits(s)) {
        // Steps down by 0.1 until the block fits. The size stops at 1, and the next >= s check
        // ends the loop if float rounding stops it from decreasing.
        const float next = static_cast<float>(static_cast<double>(s) - 0.1);
        if (next < 1 || next >= s)
            return next < 1 ? 1.0f : next;
        s = next;
    }
    return s;
}

void DrawJointNames(PaintSink& sink, const FrameRecord& record, int boxWidth, int boxHeight, double measureSize,
    double pointSize, const JointPlacement& at, TextMeasurer& measurer)
{
    // Lines are measured at measureSize in canvas pixels but drawn at pointSize, and piece
    // positions are mapped through unit and then k.
    if (!(pointSize > 0) || !(measureSize > 0))
        return;
    const double squeeze = JointNamesSqueeze(record, measureSize, boxWidth, boxHeight, measurer);
    const JointLayout layout = PlaceJointNames(record, measureSize, boxWidth, boxHeight, measurer, squeeze);
    const FontSpec font = FrameFont(record, pointSize);
    const QRgb color = RgbFromColorValue(record.Color);
    const double unit = at.UnitsPerCanvasPixel;
    const double k = at.DevicePerUnit;
    const bool vertical = IsVerticalJointNames(record.Style);
    // The box in device pixels; it is passed only to the column drawing calls.
    const QRectF clip(at.Left * k, at.Top * k, boxWidth * unit * k, boxHeight * unit * k);
    for (const JointPiece& piece : layout.Pieces) {
        const QPointF p((at.Left + piece.X * unit) * k, (at.Top + piece.Y * unit) * k);
        if (squeeze < 1) {
            if (vertical)
                sink.DrawColumnNarrowed(p, piece.Text, font, color, clip, squeeze);
            else
                sink.DrawTextNarrowed(p, piece.Text, font, color, squeeze);
        } else if (vertical) {
            sink.DrawColumn(p, piece.Text, font, color, clip);
        } else {
            sink.DrawText(p, piece.Text, font, color);
        }
    }
}

} // namespace kavrel
