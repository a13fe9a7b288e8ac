#include "shell/ui/mainwindow.h"

#include "document/templatefile.h"
#include "editor/ui/canvaswidget.h"
#include "support/overflowpage.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// Zooming only shows: whatever the zoom, the document is the one that was opened.
namespace kavrel {
namespace {

QByteArray SavedBytes(const Document& doc, const QString& path)
{
    EXPECT_TRUE(WriteTemplateFile(path, doc).Ok) << path.toStdString();
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The bundled samples and a page of overflowing text frames, each opened in the real window and
// zoomed through every step and back: the document stays as read, nothing asks to be saved, and
// saving writes the bytes it would have written before.
TEST(ZoomSweep, EveryZoomStepAndBackLeavesTheDocumentAsItWas)
{
    QApplication::setQuitOnLastWindowClosed(false);
    QTemporaryDir dir;
    QStringList templates;
    const QDir samples(QStringLiteral(KAVREL_SOURCE_DIR "/samples/templates"));
    for (const QString& name : samples.entryList(QDir::Files))
        templates << samples.filePath(name);
    ASSERT_GE(templates.size(), 4);
    const QString overflow = dir.filePath(QStringLiteral("はみ出し"));
    ASSERT_TRUE(WriteTemplateFile(overflow, test::OverflowingPage()).Ok);
    templates << overflow;

    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QSlider* zoom = window.ZoomSlider();
    for (const QString& path : templates) {
        SCOPED_TRACE(path.toStdString());
        ASSERT_TRUE(window.OpenTemplateFile(path));
        const Document opened = window.Doc();
        Document read;
        ASSERT_TRUE(ReadTemplateFile(path, read).Ok);
        EXPECT_TRUE(opened.Frames == read.Frames) << "opening changes nothing";
        const QByteArray before = SavedBytes(opened, dir.filePath(QStringLiteral("before")));
        const int first = window.View()->RenderCount();
        for (int step : {2, 3, 4, 3, 2, 1, 4, 1}) {
            zoom->setValue(step);
            QCoreApplication::processEvents();
            ASSERT_EQ(window.Canvas().ZoomStep(), step);
            EXPECT_TRUE(window.Doc().Frames == opened.Frames) << "at zoom " << step;
            EXPECT_FALSE(window.Session().IsDirty()) << "at zoom " << step;
        }
        EXPECT_GT(window.View()->RenderCount(), first) << "the frames were drawn at each zoom";
        EXPECT_EQ(window.Session().History().count(), 0);
        EXPECT_EQ(SavedBytes(window.Doc(), dir.filePath(QStringLiteral("after"))), before);
    }
    // The overflowing page, whose frames were written too small, still has them so.
    EXPECT_EQ(window.Doc().Frames[1].WidthMm, 20);
}

} // namespace
} // namespace kavrel
