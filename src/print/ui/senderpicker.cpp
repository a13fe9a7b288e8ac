/*
 * Shows the sender as two combo boxes, a group list whose first entry means no sender and the
 * records of the chosen group, plus a note for a remembered sender that can no longer be used.
 * SetAddressDataRoot fills the groups and restores the choice stored at memoryPath_. A pick in
 * either box, or a call to Choose, goes through Chosen, which stores the new choice and emits
 * Changed. Outside this file a group number is the box index minus one, so -1 means no sender.
 */
#include "print/ui/senderpicker.h"

#include "address/addressreader.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace kavrel {

namespace {

const QString kNoSender = QStringLiteral("なし");

} // namespace

SenderPicker::SenderPicker(QWidget* parent, QString memoryPath)
    : QWidget(parent)
    , memoryPath_(std::move(memoryPath))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("差出人"), this);
    groups_ = new QComboBox(this);
    groups_->setObjectName(QStringLiteral("SenderGroup"));
    groups_->setAccessibleName(QStringLiteral("差出人のグループ"));
    records_ = new QComboBox(this);
    records_->setObjectName(QStringLiteral("SenderRecord"));
    records_->setAccessibleName(QStringLiteral("差出人のデータ"));
    records_->setMinimumContentsLength(12);
    label->setBuddy(groups_);
    row->addWidget(label);
    row->addWidget(groups_);
    row->addWidget(records_, 1);
    column->addLayout(row);
    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("SenderNote"));
    note_->setWordWrap(true);
    note_->hide();
    column->addWidget(note_);

    // Picking a group lists its records with no record to keep, so its first record becomes the
    // choice.
    connect(groups_, &QComboBox::activated, this, [this] {
        ListRecords(groups_->currentIndex() - 1, QString());
        Chosen();
    });
    connect(records_, &QComboBox::activated, this, &SenderPicker::Chosen);
}

void SenderPicker::SetAddressDataRoot(const QString& root)
{
    root_ = root;
    // While filling_ is set, Chosen neither stores the choice nor emits Changed.
    filling_ = true;
    {
        const QSignalBlocker block(groups_);
        groups_->clear();
        groups_->addItem(kNoSender);
        if (!root_.isEmpty())
            groups_->addItems(LoadAddressGroups(root_).Names);
    }
    const SenderChoice remembered = RememberedSender(memoryPath_, root_);
    note_->hide();
    int group = -1;
    if (remembered.IsSet()) {
        QString error;
        MergeTexts texts;
        // The remembered group must be one of those just listed, and its record must still read.
        // With groups なし, A and B the count is 3, so group 1 passes and group 2 fails.
        if (!root_.isEmpty() && remembered.Group < groups_->count() - 1 && ReadSender(remembered, texts, &error)) {
            group = remembered.Group;
        } else {
            note_->setText(root_.isEmpty() ? QStringLiteral("差出人のデータ「%1」は住所録のデータがないため使いません").arg(remembered.Record)
                                           : QStringLiteral("差出人のデータ「%1」は削除されたため使いません").arg(remembered.Record));
            note_->show();
        }
    }
    // Index 0 (none) is shown when nothing usable was remembered.
    groups_->setCurrentIndex(group + 1);
    ListRecords(group, group >= 0 ? remembered.Record : QString());
    filling_ = false;
}

void SenderPicker::ListRecords(int group, const QString& keep)
{
    const QSignalBlocker block(records_);
    records_->clear();
    records_->setEnabled(group >= 0);
    if (group < 0)
        return;
    records_->addItems(ListAddressRecords(GroupFolder(root_, group)));
    const int at = records_->findText(keep);
    // A kept record that is no longer listed falls back to the group's first record.
    records_->setCurrentIndex(at >= 0 ? at : 0);
}

void SenderPicker::Choose(int group, const QString& record)
{
    // Out-of-range groups are clamped: with three entries, group 5 selects index 2 and group -4
    // selects none.
    groups_->setCurrentIndex(std::clamp(group + 1, 0, groups_->count() - 1));
    ListRecords(groups_->currentIndex() - 1, record);
    Chosen();
}

SenderChoice SenderPicker::Choice() const
{
    SenderChoice choice;
    choice.Root = root_;
    choice.Group = groups_->currentIndex() - 1;
    if (choice.Group >= 0)
        choice.Record = records_->currentText();
    // A choice that does not count as set is reported as group -1, so callers see no sender.
    if (!choice.IsSet())
        choice.Group = -1;
    return choice;
}

bool SenderPicker::Texts(std::optional<MergeTexts>& texts, QString* error) const
{
    // Reset first, so a false return or no sender leaves no earlier fields behind.
    texts.reset();
    const SenderChoice choice = Choice();
    if (!choice.IsSet())
        return true;
    MergeTexts sender;
    if (!ReadSender(choice, sender, error))
        return false;
    texts = sender;
    return true;
}

void SenderPicker::Chosen()
{
    if (filling_)
        return;
    // The user has chosen again, so a note about a dropped remembered sender no longer applies.
    note_->hide();
    RememberSender(memoryPath_, Choice());
    emit Changed();
}

} // namespace kavrel
