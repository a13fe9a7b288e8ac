/*
 * Checks the joint-names layout from the text up to the page. JointNamesOfText and SplitPersonName
 * are tested directly. NameCard then builds a postcard whose first name frame holds a merged list
 * of people, PageWords exports it to PDF and reads back each word's box in millimetres, and
 * ExpectAligned checks those boxes: given names start together, honorifics end on one edge, and
 * nothing leaves the frame. The parametrised suite runs every case horizontally and vertically, at
 * the automatic and a fixed size, and with narrowing allowed and turned off.
 */
#include "document/frametable.h"
#include "document/mergetexts.h"
#include "render/jointnames.h"
#include "render/frameoptions.h"
#include "render/pagecomposition.h"
#include "render/pageexport.h"
#include "render/textlayout.h"

#include "pdfwords.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace kavrel {
namespace {

// Slot of the first name field among the merge slots; every test here fills and reads this one
// frame.
constexpr int kNameSlot = kFirstMergeSlot + FieldName1;

TEST(JointNames, NamesOfTextSplitAndHonorifics)
{
    // The text mixes ASCII and full-width spaces with a tab; the expectations show that a trailing
    // word is split off as the honorific only when it is one: "一郎" stays in the name, and of "先生
    // 殿" only "殿" is taken.
    const std::vector<JointName> people = JointNamesOfText(
        QStringLiteral("山田　太郎 様\r\n花子\tちゃん\r\n   \r\n鈴木 一郎\r\n佐藤 先生 殿"));
    ASSERT_EQ(people.size(), 4u) << "a line of only blanks names no one";
    EXPECT_EQ(people[0], (JointName{QStringLiteral("山田　太郎"), QStringLiteral("様")}));
    EXPECT_EQ(people[1], (JointName{QStringLiteral("花子"), QStringLiteral("ちゃん")}));
    EXPECT_EQ(people[2], (JointName{QStringLiteral("鈴木 一郎"), QString()}));
    EXPECT_EQ(people[3], (JointName{QStringLiteral("佐藤 先生"), QStringLiteral("殿")}));

    // Runs of either kind of space, leading or trailing, separate surname from given name; a
    // single unit is all surname with an empty given name.
    const struct {
        const char16_t* name;
        const char16_t* surname;
        const char16_t* given;
    } cases[] = {
        {u"山田 太郎", u"山田", u"太郎"},
        {u"山田　太郎", u"山田", u"太郎"},
        {u"  山田  　太郎 ", u"山田", u"太郎"},
        {u"太郎", u"太郎", u""},      // one unit
        {u"山田 ", u"山田", u""},
    };
    for (const auto& c : cases) {
        const SplitName split = SplitPersonName(QString::fromUtf16(c.name));
        EXPECT_EQ(split.Surname, QString::fromUtf16(c.surname)) << QString::fromUtf16(c.name).toStdString();
        EXPECT_EQ(split.Given, QString::fromUtf16(c.given)) << QString::fromUtf16(c.name).toStdString();
    }
}

// A postcard with frame 35 in the joint-name layout, filled from a merged record.
Document NameCard(int style, const std::vector<JointName>& people, float fontSize)
{
    // The vertical frame is tall (50 x 100 mm) and the horizontal one wide (80 x 50 mm), each well
    // inside the 100 x 148 mm card.
    Document doc;
    doc.PaperWidthMm = 100;
    doc.PaperHeightMm = 148;
    FrameRecord& r = doc.Frames[kNameSlot];
    r.FontName = QStringLiteral("IPAMincho");
    r.FontSize = fontSize;
    r.Style = static_cast<std::int16_t>(style);
    r.InUse = true;
    if (style == LayoutJointNamesVertical) {
        r.LeftMm = 20;
        r.TopMm = 25;
        r.WidthMm = 50;
        r.HeightMm = 100;
    } else {
        r.LeftMm = 10;
        r.TopMm = 50;
        r.WidthMm = 80;
        r.HeightMm = 50;
    }
    // Starts from what the frames already hold, so merge fields other than the joint names keep
    // their values.
    MergeTexts texts = ReadMergeTexts(doc.Frames);
    texts.Joint.Known = true;
    // People are copied in order into the fixed slots of the joint record; slots past the list
    // keep what ReadMergeTexts gave them.
    for (size_t i = 0; i < people.size(); ++i)
        texts.Joint.People[i] = people[i];
    SetMergeTexts(doc.Frames, texts);
    // Composes the name frame's text from the joint record; it runs after SetMergeTexts has
    // written the fields back.
    SetJointNamesFrame(doc.Frames, texts);
    return doc;
}

// One alignment check: the word Text must start where the word Like starts, in its own line or
// column.
struct Expect {
    QString Text;   // a word (horizontal) or first character (vertical) that must start at ...
    QString Like;   // ... the start of this one
};

struct Case {
    const char* what;
    std::vector<JointName> people;
    std::vector<Expect> aligned;   // starts that must agree
    QStringList honorificEnds;     // last characters of the honorifics, all ending on one edge
};

// Each honorificEnds entry is matched against every word, so one entry covers several honorifics:
// "くん" and "ちゃん" both end in "ん", and "先生" is found by "生".
std::vector<Case> Cases()
{
    const auto p = [](const char16_t* name, const char16_t* honorific) {
        return JointName{QString::fromUtf16(name), QString::fromUtf16(honorific)};
    };
    return {
        {"two, one surname", {p(u"山田 太郎", u"様"), p(u"山田 花子", u"様")}, {{"花子", "太郎"}}, {"様"}},
        {"two, other surname", {p(u"山田 太郎", u"様"), p(u"鈴木 花子", u"様")}, {{"鈴木", "山田"}}, {"様"}},
        {"three, one without surname",
            {p(u"山田 太郎", u"様"), p(u"花子", u"様"), p(u"山田 一郎", u"くん")},
            {{"花子", "太郎"}, {"一郎", "太郎"}}, {"様", "ん"}},
        {"four, a family",
            {p(u"山田 太郎", u"様"), p(u"山田 花子", u"様"), p(u"山田 一郎", u"くん"), p(u"山田 桃", u"ちゃん")},
            {{"花子", "太郎"}, {"一郎", "太郎"}, {"桃", "太郎"}}, {"様", "ん"}},
        {"four, mixed surnames",
            {p(u"佐藤 健", u"様"), p(u"美咲", u"様"), p(u"高橋 一郎", u"先生"), p(u"陽菜", u"ちゃん")},
            {{"美咲", "健"}, {"高橋", "佐藤"}, {"陽菜", "健"}}, {"様", "生", "ん"}},
    };
}

// The words of doc's page as exported to PDF.
std::vector<test::PdfWord> PageWords(const Document& doc, const QTemporaryDir& dir)
{
    // Every call writes the same file, so a second export in one directory replaces the first.
    const QString pdf = dir.filePath(QStringLiteral("names.pdf"));
    QString error;
    EXPECT_TRUE(ExportDocument(doc, pdf, 96, &error)) << error.toStdString();
    return test::PdfWords(pdf);
}

// Horizontal: a word by its text; vertical: a character by itself (each its own word).
const test::PdfWord* FindWord(const std::vector<test::PdfWord>& words, const QString& text, bool vertical)
{
    // In vertical text each character is a word of its own, so only the first character of a name
    // can be looked up.
    const QString key = vertical ? text.left(1) : text;
    for (const test::PdfWord& w : words)
        if (w.Text == key)
            return &w;
    return nullptr;
}

// Given names start together, honorifics end on one edge, and all of it stays in the frame.
void ExpectAligned(const Case& c, const Document& doc, const std::vector<test::PdfWord>& words, bool vertical)
{
    // Collected only for failure messages, to show every word the page holds.
    QString all;
    for (const test::PdfWord& w : words)
        all += w.Text + u'|';
    for (const Expect& e : c.aligned) {
        const test::PdfWord* a = FindWord(words, e.Text, vertical);
        const test::PdfWord* b = FindWord(words, e.Like, vertical);
        ASSERT_TRUE(a && b) << e.Text.toStdString() << " / " << e.Like.toStdString() << " in " << all.toStdString();
        // Vertical names start at their top edge and horizontal ones at their left edge; 0.2 mm
        // allows for rounding in the PDF.
        const double start = vertical ? a->YMinMm : a->XMinMm;
        const double like = vertical ? b->YMinMm : b->XMinMm;
        EXPECT_NEAR(start, like, 0.2) << e.Text.toStdString() << " starts with " << e.Like.toStdString();
        // And it stands in its own line or column.
        if (vertical)
            EXPECT_LT(a->XMaxMm, b->XMinMm + 0.01);
        else
            EXPECT_GT(a->YMinMm, b->YMaxMm - 0.01);
    }
    // The count must equal the number of people, so each person needs exactly one honorific word;
    // an honorific drawn twice, missing, or matched by two entries fails here.
    std::vector<double> ends;
    for (const test::PdfWord& w : words)
        for (const QString& h : c.honorificEnds)
            if (vertical ? w.Text == h : w.Text.endsWith(h))
                ends.push_back(vertical ? w.YMaxMm : w.XMaxMm);
    ASSERT_EQ(ends.size(), c.people.size()) << all.toStdString();
    for (double end : ends)
        EXPECT_NEAR(end, ends.front(), 0.2) << "honorifics on one edge";
    // Every word must lie within the frame's box, give or take 0.2 mm on each side.
    const FrameRecord& r = doc.Frames[kNameSlot];
    for (const test::PdfWord& w : words) {
        EXPECT_GE(w.XMinMm, r.LeftMm - 0.2);
        EXPECT_LE(w.XMaxMm, r.LeftMm + r.WidthMm + 0.2);
        EXPECT_GE(w.YMinMm, r.TopMm - 0.2);
        EXPECT_LE(w.YMaxMm, r.TopMm + r.HeightMm + 0.2);
    }
}

// The parameter is the layout style; both joint-name styles are instantiated below.
class JointNamesPdf : public ::testing::TestWithParam<int> {};

TEST_P(JointNamesPdf, GivenNamesAndHonorificsAlignOnPaper)
{
    const int style = GetParam();
    const bool vertical = style == LayoutJointNamesVertical;
    QTemporaryDir dir;
    for (const Case& c : Cases()) {
        // A size of 0 lets the layout choose the size; 16 is a fixed size.
        for (float size : {0.0f, 16.0f}) {
            SCOPED_TRACE(std::string(c.what) + (vertical ? " vertical" : " horizontal") + " size " + std::to_string(size));
            const Document doc = NameCard(style, c.people, size);
            ExpectAligned(c, doc, PageWords(doc, dir), vertical);
        }
    }
}

// A frame too short along its lines for the longest name narrows the names (down to half) before
// it makes them smaller, aligned as ever; with narrowing turned off for the frame, the size goes
// down instead.
TEST_P(JointNamesPdf, LongNamesAreNarrowedBeforeTheyAreMadeSmaller)
{
    const int style = GetParam();
    const bool vertical = style == LayoutJointNamesVertical;
    QTemporaryDir dir;
    for (const Case& c : Cases()) {
        SCOPED_TRACE(std::string(c.what) + (vertical ? " vertical" : " horizontal"));
        // Automatic size, so the layout is free to either narrow the names or make them smaller.
        Document doc = NameCard(style, c.people, 0);
        FrameRecord& r = doc.Frames[kNameSlot];
        // Room across for a generous size, little along the lines.
        if (vertical) {
            r.HeightMm = 30;
            r.WidthMm = 60;
        } else {
            r.WidthMm = 30;
            r.HeightMm = 60;
        }
        const std::vector<test::PdfWord> narrowed = PageWords(doc, dir);
        ExpectAligned(c, doc, narrowed, vertical);
        // Turns narrowing off for this frame; the same card is exported again for comparison.
        r.FlagText = QString::fromUtf16(kOptionNoSqueeze);
        const std::vector<test::PdfWord> shrunk = PageWords(doc, dir);
        ExpectAligned(c, doc, shrunk, vertical);

        // Name 1's given name: across the line it is larger when narrowed, and along the line
        // shorter than its size would give unnarrowed.
        const QString given = SplitPersonName(c.people[0].Name).Given;
        // The first person's given name is compared between the narrowed and the shrunk export.
        const test::PdfWord* a = FindWord(narrowed, given, vertical);
        const test::PdfWord* b = FindWord(shrunk, given, vertical);
        ASSERT_TRUE(a && b);
        const auto across = [&](const test::PdfWord* w) { return vertical ? w->XMaxMm - w->XMinMm : w->YMaxMm - w->YMinMm; };
        const auto along = [&](const test::PdfWord* w) { return vertical ? w->YMaxMm - w->YMinMm : w->XMaxMm - w->XMinMm; };
        // Narrowed glyphs keep a size at least 20% larger across the line, and their length along
        // the line per unit of size is at least 10% smaller.
        EXPECT_GT(across(a), across(b) * 1.2) << "the size stayed up";
        EXPECT_LT(along(a) / across(a), along(b) / across(b) * 0.9) << "the glyphs are narrower";
    }
}

INSTANTIATE_TEST_SUITE_P(BothDirections, JointNamesPdf, ::testing::Values(LayoutJointNames, LayoutJointNamesVertical));

TEST(JointNames, NameTwoInItsOwnFrameStaysThere)
{
    Document doc = NameCard(LayoutJointNames, {}, 0);
    MergeTexts texts = ReadMergeTexts(doc.Frames);
    texts.Joint.Known = true;
    texts.Joint.People[0] = {QStringLiteral("山田 太郎"), QStringLiteral("様")};
    texts.Joint.People[1] = {QStringLiteral("山田 花子"), QStringLiteral("様")};
    texts.Joint.People[2] = {QStringLiteral("山田 一郎"), QString()};
    SetJointNamesFrame(doc.Frames, texts);
    // One person per line, joined by CR LF; a tab separates name and honorific, and a person
    // without one has no tab.
    EXPECT_EQ(doc.Frames[kNameSlot].Text, QStringLiteral("山田 太郎\t様\r\n山田 花子\t様\r\n山田 一郎"));
    // Once the second name frame is in use, the second person is left to it and dropped from the
    // joint frame.
    doc.Frames[kNameSlot + 1].InUse = true;
    SetJointNamesFrame(doc.Frames, texts);
    EXPECT_EQ(doc.Frames[kNameSlot].Text, QStringLiteral("山田 太郎\t様\r\n山田 一郎"));
    // Another layout keeps the frame's own field.
    doc.Frames[kNameSlot].Style = LayoutLeft;
    doc.Frames[kNameSlot].Text = QStringLiteral("山田 太郎 様");
    // With a layout other than joint names, the frame keeps its own text.
    SetJointNamesFrame(doc.Frames, texts);
    EXPECT_EQ(doc.Frames[kNameSlot].Text, QStringLiteral("山田 太郎 様"));
}

} // namespace
} // namespace kavrel
