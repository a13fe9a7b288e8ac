#pragma once

#include <QObject>

class QWidget;

namespace kavrel {

class AddressSession;

// Addresses into and out of the group shown: 読み込み… (CSV or vCard, with progress that can be
// stopped for a large file) and 書き出し… (CSV).
class AddressTransfer : public QObject {
    Q_OBJECT
public:
    // Files of more addresses than this show their progress.
    static constexpr int kProgressFrom = 300;

    AddressTransfer(AddressSession* session, QWidget* window);

    void AskImport();
    void AskExport();
    bool Import(const QString& path);
    bool ExportTo(const QString& path);

private:
    void Notify(const QString& text, bool error);

    AddressSession* session_;
    QWidget* window_;
};

} // namespace kavrel
