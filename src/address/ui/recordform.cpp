/*
 * Builds the editing pane for the record that AddressSession shows: a line edit for each field
 * before the memo, a plain-text memo, four editable honorific boxes, two extra name edits, a
 * changed-on-disk banner and a save button outside the scroll area. Fill copies the session's
 * draft into these widgets with filling_ set, so the change signals this raises are ignored. After
 * that, every edit, box change or lookup fill calls Typed, which rebuilds the whole record through
 * FormRecord and passes it to UpdateDraft. A PostcodeLookup works on the postcode, first address
 * and company fields. An event filter lets the undo and redo keys reach the window when a field
 * has nothing left to undo or redo.
 */
#include "address/ui/recordform.h"

#include "address/addresssession.h"
#include "address/ui/postcodelookup.h"
#include "common/textfile.h"
#include "document/frametable.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextDocument>
#include <QVBoxLayout>

namespace kavrel {

namespace {

// The printed honorifics with "行" for reply envelopes; none at all is shown as なし.
QStringList Honorifics()
{
    // The empty choice is dropped from the list. HonorificLine turns 様 back into the empty line,
    // and なし stands for the stored "-".
    QStringList list = HonorificChoices();
    list.removeAll(QString());
    list << QStringLiteral("行") << QStringLiteral("なし");
    return list;
}

// Other captions come from MergeFieldCaptions with their first and last characters cut off; for
// example, a six-character caption gives its middle four.
QString Caption(int field)
{
    if (field == FieldIndex)
        return QStringLiteral("Index（よみ）");
    const QString caption = MergeFieldCaptions()[field];
    return caption.mid(1, caption.size() - 2);
}

QString HonorificShownInBox(const QString& line)
{
    // The stored "-" means no honorific and is shown as なし; every other line goes through
    // HonorificShown.
    return line == u"-" ? QStringLiteral("なし") : HonorificShown(line);
}

// The line as stored stays while the choice still means it.
QString HonorificLine(const QComboBox* box, const QString& source)
{
    // When the box has been changed, a blank box or なし is stored as "-", 様 as the empty line, and
    // anything else exactly as typed.
    const QString shown = box->currentText().trimmed();
    if (shown == HonorificShownInBox(source))
        return source;
    if (shown == u"なし" || shown.isEmpty())
        return QStringLiteral("-");
    if (shown == u"様")
        return QString();
    return shown;
}

} // namespace

RecordForm::RecordForm(AddressSession* session, QWidget* parent)
    : QWidget(parent)
    , session_(session)
{
    auto* side = new QVBoxLayout(this);
    side->setContentsMargins(0, 0, 0, 0);

    // The banner sits above the scroll area and stays hidden until ShowChangedOnDisk; Fill hides
    // it again for each record.
    banner_ = new QFrame(this);
    banner_->setObjectName(QStringLiteral("ChangedOnDisk"));
    banner_->setFrameShape(QFrame::StyledPanel);
    auto* bannerLayout = new QHBoxLayout(banner_);
    bannerText_ = new QLabel(banner_);
    bannerText_->setWordWrap(true);
    auto* reload = new QPushButton(QStringLiteral("読み込み直す"), banner_);
    reload->setObjectName(QStringLiteral("ReloadRecord"));
    reload->setAutoDefault(false);
    bannerLayout->addWidget(bannerText_, 1);
    bannerLayout->addWidget(reload);
    banner_->hide();
    side->addWidget(banner_);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    pane_ = new QWidget(scroll);
    auto* form = new QFormLayout(pane_);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    layoutNote_ = new QLabel(pane_);
    layoutNote_->setObjectName(QStringLiteral("LayoutNote"));
    layoutNote_->setWordWrap(true);
    layoutNote_->setText(QStringLiteral("旧形式のデータです。変更して保存すると現在の形式で書き込みます（データ３～10・Index は旧形式にはありません）"));
    layoutNote_->hide();
    form->addRow(layoutNote_);
    for (int f = 0; f < FieldMemo; ++f) {
        auto* edit = new QLineEdit(pane_);
        edit->setObjectName(QStringLiteral("Field%1").arg(f));
        edit->setAccessibleName(Caption(f));
        // Filtered so that eventFilter can pass undo and redo on to the window when this field has
        // nothing left to undo or redo.
        edit->installEventFilter(this);
        edits_[static_cast<size_t>(f)] = edit;
    }
    // An address line of thirty characters fits without scrolling.
    const int thirty = edits_[FieldAddress1]->fontMetrics().horizontalAdvance(QString(30, QChar(0x6F22))) + 16;
    for (const int f : {FieldAddress1, FieldAddress2, FieldCompany})
        edits_[static_cast<size_t>(f)]->setMinimumWidth(thirty);
    // The postcode field is capped at the width of the sample text 〒000-00000 plus 24 pixels, so
    // it does not stretch across the row.
    edits_[FieldPostalCode]->setMaximumWidth(edits_[FieldPostalCode]->fontMetrics().horizontalAdvance(QStringLiteral("〒000-00000")) + 24);
    // The boxes are editable, so any honorific can be typed, not only the listed ones.
    const auto honorificBox = [&](const char* name, const QString& label) {
        auto* box = new QComboBox(pane_);
        box->setObjectName(QLatin1String(name));
        box->setAccessibleName(label);
        box->setEditable(true);
        box->addItems(Honorifics());
        box->setMinimumContentsLength(4);
        return box;
    };
    // Full-width digits number the captions: index i names name i+1, and the extra names use the
    // third and fourth digits.
    const QString digits = QStringLiteral("１２３４");
    for (int i = 0; i < 4; ++i)
        honorifics_[static_cast<size_t>(i)] = honorificBox(QStringLiteral("Honorific%1").arg(i + 1).toLatin1().constData(),
            QStringLiteral("氏名%1の敬称").arg(digits[i]));
    for (int i = 0; i < 2; ++i) {
        auto* edit = new QLineEdit(pane_);
        edit->setObjectName(QStringLiteral("JointName%1").arg(i + 3));
        edit->setAccessibleName(QStringLiteral("氏名%1").arg(digits[i + 2]));
        edit->installEventFilter(this);
        jointNames_[static_cast<size_t>(i)] = edit;
    }

    // The lookup's note sits to the right of the postcode field and takes the spare width; its
    // offer button and status label get rows of their own below.
    lookup_ = new PostcodeLookup(edits_[FieldPostalCode], edits_[FieldAddress1], pane_);
    lookup_->SetCompanyField(edits_[FieldCompany]);
    auto* postcodeRow = new QHBoxLayout;
    postcodeRow->addWidget(edits_[FieldPostalCode]);
    postcodeRow->addWidget(lookup_->Note(), 1);
    const auto addRow = [&](int field, QLayout* row) {
        auto* label = new QLabel(Caption(field), pane_);
        label->setBuddy(edits_[static_cast<size_t>(field)]);
        form->addRow(label, row);
    };
    addRow(FieldPostalCode, postcodeRow);
    form->addRow(QString(), lookup_->Offer());
    form->addRow(QString(), lookup_->Status());
    // A name and its honorific share a row.
    const auto nameRow = [&](QLineEdit* edit, QComboBox* box) {
        auto* row = new QHBoxLayout;
        row->addWidget(edit, 1);
        auto* label = new QLabel(QStringLiteral("敬称"), pane_);
        label->setBuddy(box);
        row->addWidget(label);
        row->addWidget(box);
        return row;
    };
    // Rows follow field order from the first address line. Names 1 and 2 get an honorific box
    // beside them, and the rows for names 3 and 4 go straight after name 2.
    for (int f = FieldAddress1; f < FieldMemo; ++f) {
        if (f == FieldName1 || f == FieldName2) {
            addRow(f, nameRow(edits_[static_cast<size_t>(f)], honorifics_[f == FieldName1 ? 0 : 1]));
            if (f == FieldName2)
                for (int i = 0; i < 2; ++i) {
                    QLineEdit* edit = jointNames_[static_cast<size_t>(i)];
                    auto* label = new QLabel(edit->accessibleName(), pane_);
                    label->setBuddy(edit);
                    form->addRow(label, nameRow(edit, honorifics_[static_cast<size_t>(i + 2)]));
                }
        } else {
            auto* label = new QLabel(Caption(f), pane_);
            label->setBuddy(edits_[static_cast<size_t>(f)]);
            form->addRow(label, edits_[static_cast<size_t>(f)]);
        }
    }
    memo_ = new QPlainTextEdit(pane_);
    memo_->setObjectName(QStringLiteral("Field21"));
    memo_->setAccessibleName(Caption(FieldMemo));
    // Tab moves focus instead of inserting a tab character.
    memo_->setTabChangesFocus(true);
    memo_->setMinimumHeight(90);
    memo_->installEventFilter(this);
    auto* memoLabel = new QLabel(Caption(FieldMemo), pane_);
    memoLabel->setBuddy(memo_);
    form->addRow(memoLabel, memo_);
    scroll->setWidget(pane_);
    side->addWidget(scroll, 1);

    // Saving stays in reach however far the form is scrolled.
    save_ = new QPushButton(QStringLiteral("保存"), this);
    save_->setObjectName(QStringLiteral("SaveRecord"));
    save_->setAccessibleName(QStringLiteral("保存"));
    save_->setToolTip(QStringLiteral("この住所を保存します（Ctrl+S）"));
    save_->setAutoDefault(false);
    side->addWidget(save_, 0, Qt::AlignRight);

    // The whole of edits_ is scanned, and any slot the loop above did not fill is still null.
    for (QLineEdit* edit : edits_)
        if (edit)
            connect(edit, &QLineEdit::textEdited, this, &RecordForm::Typed);
    for (QLineEdit* edit : jointNames_)
        connect(edit, &QLineEdit::textEdited, this, &RecordForm::Typed);
    // The memo uses textChanged, which also fires on setPlainText, so filling_ is what keeps Fill
    // from reaching the draft.
    connect(memo_, &QPlainTextEdit::textChanged, this, &RecordForm::Typed);
    for (QComboBox* box : honorifics_)
        connect(box, &QComboBox::currentTextChanged, this, &RecordForm::Typed);
    // A lookup fill uses setText, which does not emit textEdited, so the lookup's own signal
    // carries the change to the draft.
    connect(lookup_, &PostcodeLookup::FieldsFilled, this, &RecordForm::Typed);
    // An office taken from the postcode is one step: one undo takes it out again.
    connect(lookup_, &PostcodeLookup::OfficeFilled, this, [this] {
        Typed();
        session_->SaveDraft();
    });
    connect(save_, &QPushButton::clicked, session_, &AddressSession::SaveDraft);
    connect(reload, &QPushButton::clicked, this, [this] {
        banner_->hide();
        session_->ReloadShown();
    });
    connect(session_, &AddressSession::CurrentRecordChanged, this, &RecordForm::Fill);
    // The save button follows the session's draft state; Fill also sets it directly for each
    // record.
    connect(session_, &AddressSession::DraftStateChanged, save_, &QPushButton::setEnabled);
    connect(session_, &AddressSession::ShownChangedOnDisk, this, &RecordForm::ShowChangedOnDisk);
    // Filled once now, for whatever record the session already shows.
    Fill();
}

QLineEdit* RecordForm::FieldEdit(int field) const
{
    // Fields out of range give null, and so does the memo.
    return field >= 0 && field < FieldMemo ? edits_[static_cast<size_t>(field)] : nullptr;
}

QComboBox* RecordForm::HonorificBox(int which) const
{
    return which >= 0 && which < 4 ? honorifics_[static_cast<size_t>(which)] : nullptr;
}

QLineEdit* RecordForm::JointNameEdit(int which) const
{
    return which >= 0 && which < 2 ? jointNames_[static_cast<size_t>(which)] : nullptr;
}

void RecordForm::Fill()
{
    // With filling_ set, Typed ignores the signals raised by the setters below, so loading a
    // record never counts as an edit.
    filling_ = true;
    const bool has = session_->HasRecord();
    const AddressRecord& r = session_->Draft();
    // With no record the pane is disabled, every field is blanked and the honorifics show なし.
    pane_->setEnabled(has);
    for (int f = 0; f < FieldMemo; ++f)
        edits_[static_cast<size_t>(f)]->setText(has ? r.Fields[static_cast<size_t>(f)] : QString());
    memo_->setPlainText(has ? r.Fields[FieldMemo] : QString());
    honorifics_[0]->setCurrentText(HonorificShownInBox(has ? r.Honorific1 : QStringLiteral("-")));
    honorifics_[1]->setCurrentText(HonorificShownInBox(has ? r.Honorific2 : QStringLiteral("-")));
    // These pointers let one loop read names 3 and 4 and their honorifics from r.Extra.
    const QString* joint[] = {&r.Extra.Name3, &r.Extra.Name4};
    const QString* jointHonorific[] = {&r.Extra.Honorific3, &r.Extra.Honorific4};
    for (int i = 0; i < 2; ++i) {
        const QString name = has ? *joint[i] : QString();
        jointNames_[static_cast<size_t>(i)]->setText(name);
        // A joint name still to be typed is offered 様.
        const QString line = has && !name.trimmed().isEmpty() ? *jointHonorific[i] : QString();
        honorifics_[static_cast<size_t>(i + 2)]->setCurrentText(HonorificShownInBox(line));
    }
    // The older-layout note shows only for a record in the older layout that also has a non-empty
    // Source.
    layoutNote_->setVisible(has && r.OlderLayout && !r.Source.empty());
    banner_->hide();
    save_->setEnabled(session_->HasUnsavedChanges());
    // Drops any offer made for the previous record and updates the note for this record's code.
    lookup_->Refresh();
    filling_ = false;
}

AddressRecord RecordForm::FormRecord() const
{
    // Starting from the shown record carries over, unchanged, every member that the form does not
    // edit.
    const AddressRecord& shown = session_->Shown();
    AddressRecord r = shown;
    for (int f = 0; f < FieldMemo; ++f)
        r.Fields[static_cast<size_t>(f)] = edits_[static_cast<size_t>(f)]->text();
    // The editor gives LF; the record keeps CR LF between memo lines, as read.
    r.Fields[FieldMemo] = ReplaceLineBreaks(memo_->toPlainText(), QStringLiteral("\r\n"));
    // Each box is compared with the shown record's line, so an untouched box keeps its exact
    // stored text.
    r.Honorific1 = HonorificLine(honorifics_[0], shown.Honorific1);
    r.Honorific2 = HonorificLine(honorifics_[1], shown.Honorific2);
    // The honorific of a joint name no one has typed stays as stored.
    const auto joint = [&](int i, QString& name, QString& honorific, const QString& sourceName, const QString& source) {
        name = jointNames_[static_cast<size_t>(i)]->text();
        if (name.trimmed().isEmpty())
            honorific = source;
        else
            honorific = HonorificLine(honorifics_[static_cast<size_t>(i + 2)],
                sourceName.trimmed().isEmpty() ? QString() : source);
    };
    joint(0, r.Extra.Name3, r.Extra.Honorific3, shown.Extra.Name3, shown.Extra.Honorific3);
    joint(1, r.Extra.Name4, r.Extra.Honorific4, shown.Extra.Name4, shown.Extra.Honorific4);
    return r;
}

void RecordForm::Typed()
{
    // Ignored while Fill is loading and when no record is shown; otherwise the whole form goes to
    // the draft, not just the field that changed.
    if (filling_ || !session_->HasRecord())
        return;
    session_->UpdateDraft(FormRecord());
}

void RecordForm::ShowChangedOnDisk(bool removed)
{
    bannerText_->setText(removed ? QStringLiteral("このデータはほかで削除されました。保存すると、この画面の内容で作り直します。")
                                 : QStringLiteral("このデータはほかで変更されました。保存するときに、どちらを残すか選べます。"));
    banner_->show();
}

bool RecordForm::eventFilter(QObject* watched, QEvent* event)
{
    // Ctrl+Z in a field undoes its typing; with nothing typed to undo, it undoes the last step
    // of the address book, as everywhere else in the window.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)) {
            bool available = true;
            if (auto* edit = qobject_cast<QLineEdit*>(watched))
                available = key->matches(QKeySequence::Undo) ? edit->isUndoAvailable() : edit->isRedoAvailable();
            else if (auto* memo = qobject_cast<QPlainTextEdit*>(watched))
                available = key->matches(QKeySequence::Undo) ? memo->document()->isUndoAvailable()
                                                             : memo->document()->isRedoAvailable();
            if (!available) {
                event->ignore();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kavrel
