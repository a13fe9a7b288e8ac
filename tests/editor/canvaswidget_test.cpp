#include "editor/ui/canvaswidget.h"

#include "editor/framecommands.h"
#include "editor/ui/canvassurfaces.h"
#include "render/barcodelayout.h"
#include "render/fonts.h"
#include "render/textlayout.h"
#include "support/mouse.h"
#include "support/sessiontesting.h"

#include <QElapsedTimer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kavrel {
namespace {

using test::Click;
using test::MoveTo;
using test::Press;
using test::Release;

// A stand-in for the dictionary: a barcode wherever frame 31 holds seven digits and the second
// address frame does not say there is no address.
class StandInBarcodes : public BarcodeSource {
public:
    PageBarcode Barcode(const FrameTable& frames) const override
    {
        PageBarcode b;
        const QString code = frames[kBarcodePostcodeSlot].Text;
        if (code.size() == 7 && frames[kBarcodeAddressSlot2].Text != QStringLiteral("住所なし"))
            b.Symbols = std::vector<int>(21, 1);
        else
            b.Reason = QStringLiteral("住所がありません");
        return b;
    }
};

// The view area inside a bare window of 800 x 680, so that the view area is 624 x 600 at (168, 72)
// and an A4 page scrolls on both axes,
// with the three frames of a new document: slots 1, 2, 3 at page pixels (30|210|390, 30), 150 x 15.
class CanvasWidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallFontSubstitutions();
        host = std::make_unique<QWidget>();
        view = new CanvasWidget(session, canvas, PageServices{&session.Measurer(), &barcodes}, host.get());
        host->resize(800, 680);
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        canvas.SetWindowVisible(true);
        view->Relayout(host->size());
        ASSERT_EQ(view->geometry(), QRect(168, 72, 624, 600));
        ASSERT_EQ(canvas.PagePosition(), QPoint(50, 50));
    }

    QWidget* Client() const { return view->PageClient(); }
    QWidget* Surface(int slot) const { return view->SurfaceWidget(slot); }

    // Waits for a condition while events run, for at most five seconds.
    template <typename Condition>
    bool WaitFor(Condition condition)
    {
        QElapsedTimer clock;
        clock.start();
        while (!condition() && clock.elapsed() < 5000)
            QTest::qWait(20);
        return condition();
    }

    StandInBarcodes barcodes;
    DocumentSession session{(InstallFontSubstitutions(), DefaultFontFace())};
    const Document& doc = session.Doc();
    CanvasView canvas{session.Doc()};
    std::unique_ptr<QWidget> host;
    CanvasWidget* view = nullptr;
};

TEST_F(CanvasWidgetTest, PressMoveAndReleaseOnAFrameMovesIt)
{
    Press(Surface(1), QPoint(3, 3));
    EXPECT_EQ(session.SelectedFrame(), 1);
    // The pointer travels over the bare page; the frame widget holds the grab.
    MoveTo(Client(), QPoint(60, 50));
    MoveTo(Client(), QPoint(93, 63));
    EXPECT_TRUE(view->Outline()->isVisible());
    EXPECT_EQ(view->Outline()->geometry(), QRect(90, 60, 150, 15));
    EXPECT_EQ(canvas.Markers().PositionText, "( 30 , 20 )");
    EXPECT_EQ(doc.Frames[1].LeftMm, 10) << "the record waits for the drop";

    Release(Client(), QPoint(93, 63));
    EXPECT_EQ(doc.Frames[1].LeftMm, 30);
    EXPECT_EQ(doc.Frames[1].TopMm, 20);
    EXPECT_EQ(Surface(1)->geometry(), QRect(90, 60, 150, 15));
    EXPECT_TRUE(session.IsDirty());
    EXPECT_FALSE(view->Outline()->isVisible());
    EXPECT_TRUE(view->Handle()->isVisible());
    EXPECT_EQ(view->Handle()->geometry(), QRect(240, 75, 6, 6));
}

TEST_F(CanvasWidgetTest, DropOnAnotherFrameCountsAndDropOffThePageDoesNot)
{
    // Released over frame 3: its pixels are turned into page pixels.
    Press(Surface(1), QPoint(0, 0));
    MoveTo(Surface(3), QPoint(9, 6));
    Release(Surface(3), QPoint(9, 6));
    EXPECT_EQ(doc.Frames[1].LeftMm, 133);
    EXPECT_EQ(doc.Frames[1].TopMm, 12);

    // Released over the horizontal ruler, which lies over the page: outside the page.
    session.MarkSaved(QString());
    Press(Surface(2), QPoint(0, 0));
    MoveTo(view->HorizontalRuler(), QPoint(300, 8));
    Release(view->HorizontalRuler(), QPoint(300, 8));
    EXPECT_EQ(doc.Frames[2].LeftMm, 70);
    EXPECT_EQ(doc.Frames[2].TopMm, 10);
    EXPECT_FALSE(session.IsDirty());
    EXPECT_FALSE(view->Outline()->isVisible());
}

TEST_F(CanvasWidgetTest, DraggingTheHandleResizesThroughTheGhost)
{
    Click(Surface(1), QPoint(1, 1));
    ASSERT_EQ(view->Handle()->pos(), QPoint(180, 45));
    const int rendersBefore = view->RenderCount();

    Press(view->Handle(), QPoint(0, 0));
    EXPECT_TRUE(view->SurfaceWidget(kGhostSurface)->isVisible());
    MoveTo(Client(), QPoint(210, 60));
    EXPECT_EQ(view->SurfaceWidget(kGhostSurface)->geometry(), QRect(30, 30, 180, 30));
    EXPECT_EQ(canvas.Markers().SizeText, "( 60 , 10 )");
    Release(Client(), QPoint(210, 60));

    EXPECT_EQ(doc.Frames[1].WidthMm, 60);
    EXPECT_EQ(doc.Frames[1].HeightMm, 10);
    EXPECT_EQ(Surface(1)->geometry(), QRect(30, 30, 180, 30));
    EXPECT_FALSE(view->SurfaceWidget(kGhostSurface)->isVisible());
    EXPECT_EQ(view->Handle()->pos(), QPoint(210, 60));
    EXPECT_GT(view->RenderCount(), rendersBefore);
}

TEST_F(CanvasWidgetTest, OtherButtonsAskForTheContextMenuAndTheBarePageKeepsTheSelection)
{
    QSignalSpy menus(view, &CanvasWidget::ContextMenuRequested);
    Press(Surface(2), QPoint(5, 5), Qt::RightButton);
    Release(Surface(2), QPoint(5, 5), Qt::RightButton);
    ASSERT_EQ(menus.count(), 1);
    EXPECT_EQ(menus.at(0).at(0).toInt(), 2);
    EXPECT_EQ(session.SelectedFrame(), 2);
    EXPECT_EQ(doc.Frames[2].LeftMm, 70);
    EXPECT_FALSE(session.IsDirty());
    EXPECT_TRUE(view->Handle()->isVisible());

    Click(Client(), QPoint(300, 300));
    EXPECT_EQ(session.SelectedFrame(), 2);
    EXPECT_TRUE(view->Handle()->isVisible());
}

TEST_F(CanvasWidgetTest, APointerRestingAtTheBottomEdgeKeepsScrolling)
{
    ASSERT_TRUE(canvas.VerticalBar().Enabled);
    Press(Surface(1), QPoint(0, 0));
    // Bare page, inside the bottom zone (page y above 455 with the bar at 0).
    const QPoint resting = Client()->mapTo(host.get(), QPoint(100, 480));
    MoveTo(host.get(), resting);
    const int firstStep = canvas.VerticalBar().Value;
    EXPECT_EQ(firstStep, 1);
    EXPECT_TRUE(WaitFor([&] { return canvas.VerticalBar().Value >= 4; }));
    EXPECT_EQ(view->VerticalScrollBar()->value(), canvas.VerticalBar().Value);
    EXPECT_EQ(view->Page()->y(), 50 - canvas.VerticalBar().Value);

    const int atRelease = canvas.VerticalBar().Value;
    Release(host.get(), resting);
    QTest::qWait(200);
    EXPECT_LE(canvas.VerticalBar().Value, atRelease + 1) << "scrolling stops with the drop";
}

TEST_F(CanvasWidgetTest, ThePageShowsAMillimetreGridAndFollowsTheZoom)
{
    const struct { int step; int x; QColor color; } cases[] = {
        {1, 30, QColor(224, 224, 224)}, {1, 31, QColor(255, 255, 255)}, {1, 150, QColor(192, 192, 192)},
        {1, 627, QColor(224, 224, 224)}, {4, 12, QColor(224, 224, 224)}, {4, 600, QColor(192, 192, 192)},
        {4, 606, QColor(255, 255, 255)},
    };
    for (const auto& c : cases) {
        view->SetZoomStep(c.step);
        const QImage& grid = view->PageClient()->Image();
        ASSERT_EQ(grid.size(), QSize(210 * 3 * c.step, 297 * 3 * c.step));
        // A row between two horizontal lines, and the whole column down the page.
        EXPECT_EQ(grid.pixelColor(c.x, 3 * c.step + 1), c.color) << c.step << " " << c.x;
        EXPECT_EQ(grid.pixelColor(c.x, grid.height() - 2), c.color) << c.step << " " << c.x;
    }
    // Horizontal lines run across the page, the fiftieth millimetre darker.
    EXPECT_EQ(view->PageClient()->Image().pixelColor(601, 12 * 50), QColor(192, 192, 192));
    EXPECT_EQ(view->PageClient()->Image().pixelColor(601, 12 * 49), QColor(224, 224, 224));
}

// The page draws only the piece a paint asks for: every piece must look as it does in the whole
// background, grid and underlay, wherever it starts.
TEST_F(CanvasWidgetTest, ThePagePaintsEachPieceAsTheWholeBackgroundHasIt)
{
    QImage scan(50, 70, QImage::Format_RGB32);
    for (int y = 0; y < scan.height(); ++y)
        for (int x = 0; x < scan.width(); ++x)
            scan.setPixel(x, y, qRgb(x * 5, y * 3, 128));
    test::Given(session, [&](Document& d) { d.UnderlayPicture = scan; });
    session.SetUnderlayPlacement(20, 30, -60, -100);
    for (const int step : {1, 3}) {
        view->SetZoomStep(step);
        const int s = canvas.CanvasScale();
        const QImage whole = view->PageClient()->Image();
        ASSERT_EQ(whole.size(), QSize(210 * s, 297 * s));
        // The underlay's top-left pixel lies 20 mm across and 30 mm down, the grid over it.
        ASSERT_EQ(whole.pixel(20 * s + 1, 30 * s + 1) & 0xFFFFFF, qRgb(0, 0, 128) & 0xFFFFFF) << step;
        ASSERT_EQ(whole.pixel(20 * s + 1, 20 * s + 1) & 0xFFFFFF, 0xFFFFFFu) << step;
        const QRect pieces[] = {
            {0, 0, 40, 30},                                   // the corner, grid only
            {20 * s - 7, 30 * s - 5, 33, 41},                 // across the underlay's corner
            {30 * s, 40 * s, 17, 9},                          // inside the underlay
            {20 * s + 150 * s - 12, 90 * s, 25, 30},          // across its right edge
            {50 * s, 50 * s, 1, 1},                           // one pixel on a fifty-millimetre line
            {whole.width() - 10, whole.height() - 8, 10, 8},  // the far corner
        };
        for (const QRect& piece : pieces) {
            QImage painted(piece.size(), QImage::Format_RGB32);
            painted.fill(Qt::black);
            view->PageClient()->render(&painted, QPoint(0, 0), QRegion(piece), QWidget::DrawWindowBackground);
            EXPECT_EQ(painted, whole.copy(piece)) << "zoom " << step << ", piece at " << piece.x() << "," << piece.y();
        }
    }
}

TEST_F(CanvasWidgetTest, MarkersTintTheRulersAndDrawGuidesOnThePage)
{
    QSignalSpy readOuts(view, &CanvasWidget::ReadOutsChanged);
    MoveTo(Surface(2), QPoint(10, 5));
    ASSERT_GE(readOuts.count(), 1);
    EXPECT_EQ(readOuts.last().at(0).toString(), "( 70 , 10 )");
    EXPECT_EQ(readOuts.last().at(1).toString(), "( 50 , 5 )");

    // The band is AND-ed over the ruler: its grey turns (224, 128, 128) where nothing else is drawn.
    const QImage ruler = view->HorizontalRuler()->grab().toImage();
    const QColor inBand = ruler.pixelColor(212 + 40, 2);
    const QColor outside = ruler.pixelColor(30 + 40 + 2, 2);
    EXPECT_EQ(inBand, QColor(224, 128, 128));
    EXPECT_EQ(outside, QColor(224, 224, 224));

    // The guide lines along frame 2's left edge are red dots AND-ed with the page.
    const QImage page = Client()->grab().toImage();
    // The edge lies on a grid line, so the red is the grid's grey AND-ed with red.
    int red = 0;
    for (int y = 100; y < 140; ++y) {
        const QColor c = page.pixelColor(210, y);
        red += c.red() >= 192 && c.green() == 0 && c.blue() == 0 ? 1 : 0;
    }
    EXPECT_GE(red, 15);
    EXPECT_LE(red, 25) << "dotted, not solid";
}

TEST_F(CanvasWidgetTest, BarcodeFramesFollowThePostalCodeAndAddressFramesAndSayWhyThereAreNoBars)
{
    // Bars are black; a frame without them shows its caption and, in red, the reason.
    const auto pixels = [this](int slot, bool red) {
        const QImage& image = view->Surface(slot).Image;
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                count += red ? (c.red() > 150 && c.green() < 90 && c.blue() < 90) : qGray(c.rgb()) < 60;
            }
        return count;
    };
    QStringList told;
    QObject::connect(view, &CanvasWidget::NotesChanged, view, [&](const QStringList& lines) { told = lines; });
    // Each step changes one frame, so only the follow-up can redraw the barcode frame.
    const auto change = [this](const std::function<void(Document&)>& what) {
        session.Perform(QStringLiteral("test"), what);
    };
    change([](Document& d) {
        d.Frames[2].Style = LayoutCustomerBarcode;
        d.Frames[2].FontSize = 10;
        d.Frames[2].WidthMm = 90;
        d.Frames[2].HeightMm = 10;
    });
    EXPECT_GT(pixels(2, true), 0) << "the caption of frame 31 is no postal code: the reason shows";
    EXPECT_EQ(view->NoteLines(), QStringList{QStringLiteral("枠2: 住所がありません")});
    EXPECT_EQ(told, view->NoteLines());
    EXPECT_EQ(view->SurfaceWidget(2)->toolTip(), QStringLiteral("住所がありません"));

    change([](Document& d) { d.Frames[kBarcodePostcodeSlot].Text = QStringLiteral("1000013"); });
    EXPECT_GT(pixels(2, false), 200) << "redrawing frame 31 redrew the barcode frame";
    EXPECT_EQ(pixels(2, true), 0);
    EXPECT_TRUE(told.isEmpty());
    EXPECT_TRUE(view->SurfaceWidget(2)->toolTip().isEmpty());

    change([](Document& d) { d.Frames[kBarcodeAddressSlot2].Text = QStringLiteral("住所なし"); });
    EXPECT_GT(pixels(2, true), 0);
    EXPECT_EQ(told, QStringList{QStringLiteral("枠2: 住所がありません")});
}

} // namespace
} // namespace kavrel
