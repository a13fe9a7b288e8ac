/*
 * Sets up the shared dialog behaviour: window flags and modality on construction, a request to
 * close turned into a hide that MayHide can refuse, and centring on the screen's available area
 * after each show.
 */
#include "common/ui/fixeddialog.h"

#include <QCloseEvent>
#include <QScreen>

namespace kavrel {

FixedDialog::FixedDialog(QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
              | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setModal(true);
    if (mainWindow)
        setWindowIcon(mainWindow->windowIcon());
}

void FixedDialog::closeEvent(QCloseEvent* event)
{
    // Ignored, so Qt never closes the dialog; hiding it is the only outcome.
    event->ignore();
    if (MayHide())
        hide();
}

void FixedDialog::reject() { close(); }

void FixedDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        const QSize outer = frameGeometry().size();
        move(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
    }
}

} // namespace kavrel
