#include "shell/ui/designer.h"

#include "common/outputfile.h"
#include "editor/ui/canvassurfaces.h"
#include "editor/ui/canvaswidget.h"
#include "common/folders.h"
#include "common/recentfolders.h"
#include "common/ui/messagebox.h"
#include "shell/qttranslation.h"
#include "shell/startup.h"
#include "shell/toolbar.h"
#include "shell/ui/mainwindow.h"
#include "shell/ui/toolbarbutton.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QPixmap>
#include <QScreen>
#include <QTextStream>
#include <QTimer>
#include <QUndoStack>
#include <QUrl>

#include <cstdio>
#include <optional>

namespace kavrel {

namespace {

// Probes for the end-to-end tests and the start-up benchmark, off unless their variable is set:
//   KAVREL_STATE_DUMP=FILE     the editor state (window, buttons, frames with their texts), written
//                              once the window is up, after every step, undo and redo, and at exit
//   KAVREL_SCREENSHOT=FILE     a picture of the window as the screen shows it, taken at the close request
//   KAVREL_EXIT_AFTER_SHOW=1   print the time to the first painted window and close it
class DesignerProbes : public QObject {
public:
    DesignerProbes(MainWindow& window, const QElapsedTimer& clock)
        : window_(window)
        , clock_(clock)
        , dumpPath_(qEnvironmentVariable("KAVREL_STATE_DUMP"))
        , screenshotPath_(qEnvironmentVariable("KAVREL_SCREENSHOT"))
        , exitAfterShow_(!qEnvironmentVariableIsEmpty("KAVREL_EXIT_AFTER_SHOW"))
    {
        if (!dumpPath_.isEmpty() || !screenshotPath_.isEmpty() || exitAfterShow_)
            window_.installEventFilter(this);
        // Written again after every step, undo and redo.
        if (!dumpPath_.isEmpty())
            connect(&window_.Session().History(), &QUndoStack::indexChanged, this, [this] { WriteDump(); });
    }

    void WriteDump() const
    {
        if (dumpPath_.isEmpty())
            return;
        OutputFile file(dumpPath_);
        if (!file.Open())
            return;
        QTextStream out(&file.Device());
        const QPoint origin = window_.mapToGlobal(QPoint(0, 0));
        out << "window " << window_.winId() << ' ' << origin.x() << ' ' << origin.y() << ' ' << window_.width()
            << ' ' << window_.height() << '\n';
        out << "zoom " << window_.Canvas().ZoomStep() << '\n';
        out << "dirty " << (window_.Session().IsDirty() ? 1 : 0) << '\n';
        out << "selected " << window_.Session().SelectedFrame() << '\n';
        out << "paperwidth " << qRound(window_.Doc().PaperWidthMm) << '\n';
        out << "paperheight " << qRound(window_.Doc().PaperHeightMm) << '\n';
        out << "underlay " << (window_.Doc().UnderlayPicture.isNull() ? 0 : 1) << '\n';
        out << "steps " << window_.Session().History().index() << '\n';
        // Buttons by index, where the pointer finds them on the screen.
        for (const MainWindow::ToolbarEntry& entry : MainWindow::ToolbarCommands()) {
            const QWidget* button = window_.Button(entry.Index);
            if (!button)
                continue;
            const QPoint screen = button->mapToGlobal(QPoint(0, 0));
            out << "button " << entry.Index << ' ' << screen.x() << ' ' << screen.y() << ' ' << button->width()
                << ' ' << button->height() << '\n';
        }
        CanvasWidget* view = window_.View();
        for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) {
            const FrameRecord& r = window_.Doc().Frames[slot];
            if (!r.InUse)
                continue;
            const QWidget* surface = view->SurfaceWidget(slot);
            const QPoint screen = surface->mapToGlobal(QPoint(0, 0));
            out << "frame " << slot << ' ' << r.LeftMm << ' ' << r.TopMm << ' ' << r.WidthMm << ' ' << r.HeightMm
                << ' ' << screen.x() << ' ' << screen.y() << ' ' << surface->width() << ' ' << surface->height()
                << '\n';
            // The text in one field: percent-encoded UTF-8 after a colon, so that an empty text
            // still fills it.
            out << "text " << slot << " :" << QString::fromLatin1(QUrl::toPercentEncoding(r.Text)) << '\n';
        }
        out.flush();
        file.Commit();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != &window_)
            return false;
        if (event->type() == QEvent::Paint && !shown_) {
            shown_ = true;
            // After this paint has reached the screen.
            QTimer::singleShot(0, this, [this] { FirstShown(); });
        } else if (event->type() == QEvent::Close && !screenshotPath_.isEmpty() && !grabbed_) {
            grabbed_ = true;
            SaveScreenshot();
        }
        return false;
    }

private:
    void FirstShown()
    {
        WriteDump();
        if (exitAfterShow_) {
            std::fprintf(stderr, "kavrel: window shown after %.1f ms\n", clock_.nsecsElapsed() / 1e6);
            window_.close();
        }
    }

    void SaveScreenshot()
    {
        QPixmap picture;
        if (QScreen* screen = window_.screen())
            picture = screen->grabWindow(window_.winId());
        if (picture.isNull())
            picture = window_.grab();
        const QByteArray format = QFileInfo(screenshotPath_).suffix().toLower().toLatin1();
        OutputFile file(screenshotPath_);
        if (file.Open() && picture.save(&file.Device(), format.isEmpty() ? "PNG" : format.constData()))
            file.Commit();
    }

    MainWindow& window_;
    const QElapsedTimer& clock_;
    QString dumpPath_;
    QString screenshotPath_;
    bool exitAfterShow_ = false;
    bool shown_ = false;
    bool grabbed_ = false;
};

} // namespace

int RunDesigner(int argc, char** argv, const QString& templateFile)
{
    QElapsedTimer clock;
    clock.start();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kavrel"));
    // The desktop entry and icon an installation brings; the desktop matches the window to them.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.kavrel"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("org.example.kavrel")));
    InstallQtTranslation();

    // A first start finds the samples in its template folder.
    const Folders folders = ResolveFolders(CurrentEnvironment());
    const SampleTemplatesOutcome samples =
        InstallSampleTemplates(BundledSamplesFolder() + QStringLiteral("/templates"), folders.TemplateFolder);
    // The file dialogs open where they were left, in the last run too.
    SetRecentFoldersFile(folders.AppDataFolder + QStringLiteral("/recentfolders.txt"));

    MainWindow window;
    std::optional<Message> unreadable;
    if (!templateFile.isEmpty() && !window.OpenTemplateFile(QFileInfo(templateFile).absoluteFilePath()))
        unreadable = Notice(MessageIcon::Warning, kMainWindowCaption, templateFile + QStringLiteral(" は読み込めません"));
    else if (!templateFile.isEmpty())
        unreadable = window.UnreadPicturesNotice();
    DesignerProbes probes(window, clock);
    window.showMaximized();
    // Said over the window, once it is up.
    QTimer::singleShot(0, &window, [&] {
        for (const std::optional<Message>& message : {samples.Notice, unreadable})
            if (message)
                ShowMessage(&window, *message);
    });
    const int status = app.exec();
    probes.WriteDump();
    return status;
}

} // namespace kavrel
