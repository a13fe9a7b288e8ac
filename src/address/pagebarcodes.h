#pragma once

#include "address/postcodedictionary.h"
#include "render/pagecomposition.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The postcode dictionary as a run uses it: opened once, when the first page asks for a barcode
// or the address book for a lookup, and shared by every output and window of the run. Drawing
// asks it and never opens a file.
namespace kavrel {

class DictionaryBarcodes : public BarcodeSource {
public:
    // indexPath: the index written by the postcode import (DefaultPostcodeIndexPath()).
    explicit DictionaryBarcodes(QString indexPath);

    PageBarcode Barcode(const FrameTable& frames) const override;
    qsizetype PlaceNameLength(const QString& postcode, const QString& address) const override;

    // The dictionary, opened now if it was not yet.
    const PostcodeDictionary& Dictionary() const;

    // Opens the index again when its file is not the one read (an import wrote it since), or was
    // not opened yet. Called between runs, never while a page is drawn. True when it was read anew.
    bool Refresh();

    QString Path() const { return path_; }
    // How many times the index was opened: who drew with an earlier opening draws again.
    int Openings() const { return openings_; }

private:
    struct Stamp {
        bool Exists = false;
        qint64 Size = -1;
        QDateTime Modified;
        bool operator==(const Stamp&) const = default;
    };
    Stamp StampNow() const;

    QString path_;
    mutable std::optional<PostcodeDictionary> dictionary_;
    mutable Stamp read_;
    mutable int openings_ = 0;
};

} // namespace kavrel
