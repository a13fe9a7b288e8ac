#pragma once

#include <QDialog>

namespace kavrel {

// What the program's dialogs share: fixed size, a caption with only the close box, modal, the
// main window's icon, centred on the screen whenever shown. A request to close (close box,
// Escape) hides the dialog once MayHide agrees; closing never destroys it, so that it keeps
// what it shows for the next time.
class FixedDialog : public QDialog {
    Q_OBJECT
protected:
    explicit FixedDialog(QWidget* mainWindow);

    // Runs on every request to close; false keeps the dialog open.
    virtual bool MayHide() { return true; }

    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void showEvent(QShowEvent* event) override;
};

} // namespace kavrel
