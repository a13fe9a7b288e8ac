#pragma once

#include "address/addressrecord.h"

#include <QWidget>

#include <array>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace kavrel {

class AddressSession;
class PostcodeLookup;

// The fields of the record the session shows. What the user types goes to the session as the
// draft at once; the form fills itself whenever the session shows another record. The postcode
// is shown as "123-4567" and stored as typed: a field left alone keeps its line in the file.
class RecordForm : public QWidget {
    Q_OBJECT
public:
    explicit RecordForm(AddressSession* session, QWidget* parent = nullptr);

    QLineEdit* FieldEdit(int field) const;   // fields other than the memo
    QPlainTextEdit* MemoEdit() const { return memo_; }
    QComboBox* HonorificBox(int which) const;   // 0..3: names 1 to 4
    QLineEdit* JointNameEdit(int which) const;   // 0: name 3, 1: name 4
    QPushButton* SaveButton() const { return save_; }
    PostcodeLookup* Lookup() const { return lookup_; }
    // Shown while the record on disk was changed by another program and the form holds text.
    QFrame* ChangedBanner() const { return banner_; }

    // The record as the form holds it.
    AddressRecord FormRecord() const;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Fill();
    void Typed();
    void ShowChangedOnDisk(bool removed);

    AddressSession* session_;
    std::array<QLineEdit*, 21> edits_{};
    QPlainTextEdit* memo_ = nullptr;
    std::array<QComboBox*, 4> honorifics_{};
    std::array<QLineEdit*, 2> jointNames_{};
    QLabel* layoutNote_ = nullptr;
    QFrame* banner_ = nullptr;
    QLabel* bannerText_ = nullptr;
    QPushButton* save_ = nullptr;
    QWidget* pane_ = nullptr;
    PostcodeLookup* lookup_ = nullptr;
    bool filling_ = false;
};

} // namespace kavrel
