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

const QStringList kHonorifics = {QStringLiteral("様"), QStringLiteral("御中"), QStringLiteral("先生"),
    QStringLiteral("殿"), QStringLiteral("行"), QStringLiteral("なし")};

QString Caption(int field)
{
    if (field == FieldIndex)
        return QStringLiteral("Index（よみ）");
    const QString caption = MergeFieldCaptions()[field];
    return caption.mid(1, caption.size() - 2);
}

QString HonorificShownInBox(const QString& line)
{
    return line == u"-" ? QStringLiteral("なし") : HonorificShown(line);
}

// The line as stored stays while the choice still means it.
QString HonorificLine(const QComboBox* box, const QString& source)
{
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
        edit->installEventFilter(this);
        edits_[static_cast<size_t>(f)] = edit;
    }
    // An address line of thirty characters fits without scrolling.
    const int thirty = edits_[FieldAddress1]->fontMetrics().horizontalAdvance(QString(30, QChar(0x6F22))) + 16;
    for (const int f : {FieldAddress1, FieldAddress2, FieldCompany})
        edits_[static_cast<size_t>(f)]->setMinimumWidth(thirty);
    edits_[FieldPostalCode]->setMaximumWidth(edits_[FieldPostalCode]->fontMetrics().horizontalAdvance(QStringLiteral("〒000-00000")) + 24);
    const auto honorificBox = [&](const char* name, const QString& label) {
        auto* box = new QComboBox(pane_);
        box->setObjectName(QLatin1String(name));
        box->setAccessibleName(label);
        box->setEditable(true);
        box->addItems(kHonorifics);
        box->setMinimumContentsLength(4);
        return box;
    };
    honorific1_ = honorificBox("Honorific1", QStringLiteral("氏名１の敬称"));
    honorific2_ = honorificBox("Honorific2", QStringLiteral("氏名２の敬称"));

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
    for (int f = FieldAddress1; f < FieldMemo; ++f) {
        if (f == FieldName1 || f == FieldName2) {
            auto* row = new QHBoxLayout;
            row->addWidget(edits_[static_cast<size_t>(f)], 1);
            auto* label = new QLabel(QStringLiteral("敬称"), pane_);
            QComboBox* box = f == FieldName1 ? honorific1_ : honorific2_;
            label->setBuddy(box);
            row->addWidget(label);
            row->addWidget(box);
            addRow(f, row);
        } else {
            auto* label = new QLabel(Caption(f), pane_);
            label->setBuddy(edits_[static_cast<size_t>(f)]);
            form->addRow(label, edits_[static_cast<size_t>(f)]);
        }
    }
    memo_ = new QPlainTextEdit(pane_);
    memo_->setObjectName(QStringLiteral("Field21"));
    memo_->setAccessibleName(Caption(FieldMemo));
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

    for (QLineEdit* edit : edits_)
        if (edit)
            connect(edit, &QLineEdit::textEdited, this, &RecordForm::Typed);
    connect(memo_, &QPlainTextEdit::textChanged, this, &RecordForm::Typed);
    for (QComboBox* box : {honorific1_, honorific2_})
        connect(box, &QComboBox::currentTextChanged, this, &RecordForm::Typed);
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
    connect(session_, &AddressSession::DraftStateChanged, save_, &QPushButton::setEnabled);
    connect(session_, &AddressSession::ShownChangedOnDisk, this, &RecordForm::ShowChangedOnDisk);
    Fill();
}

QLineEdit* RecordForm::FieldEdit(int field) const
{
    return field >= 0 && field < FieldMemo ? edits_[static_cast<size_t>(field)] : nullptr;
}

QComboBox* RecordForm::HonorificBox(int which) const
{
    return which == 0 ? honorific1_ : honorific2_;
}

void RecordForm::Fill()
{
    filling_ = true;
    const bool has = session_->HasRecord();
    const AddressRecord& r = session_->Draft();
    pane_->setEnabled(has);
    for (int f = 0; f < FieldMemo; ++f)
        edits_[static_cast<size_t>(f)]->setText(has ? r.Fields[static_cast<size_t>(f)] : QString());
    memo_->setPlainText(has ? r.Fields[FieldMemo] : QString());
    honorific1_->setCurrentText(HonorificShownInBox(has ? r.Honorific1 : QStringLiteral("-")));
    honorific2_->setCurrentText(HonorificShownInBox(has ? r.Honorific2 : QStringLiteral("-")));
    layoutNote_->setVisible(has && r.OlderLayout && !r.Source.empty());
    banner_->hide();
    save_->setEnabled(session_->HasUnsavedChanges());
    lookup_->Refresh();
    filling_ = false;
}

AddressRecord RecordForm::FormRecord() const
{
    const AddressRecord& shown = session_->Shown();
    AddressRecord r = shown;
    for (int f = 0; f < FieldMemo; ++f)
        r.Fields[static_cast<size_t>(f)] = edits_[static_cast<size_t>(f)]->text();
    // The editor gives LF; the record keeps CR LF between memo lines, as read.
    r.Fields[FieldMemo] = ReplaceLineBreaks(memo_->toPlainText(), QStringLiteral("\r\n"));
    r.Honorific1 = HonorificLine(honorific1_, shown.Honorific1);
    r.Honorific2 = HonorificLine(honorific2_, shown.Honorific2);
    return r;
}

void RecordForm::Typed()
{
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
