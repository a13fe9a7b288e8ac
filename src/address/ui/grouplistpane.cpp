/*
 * Keeps a narrow list of the groups in step with the session. Fill rebuilds the list on
 * GroupsChanged, and Follow moves the chosen row on CurrentGroupChanged; both block the list's
 * signals so they do not call back into ChooseGroup. A row the user picks is passed to the
 * session, and if the session refuses, the list returns to the group shown. The buttons act on the
 * session's current group, asking for names or confirmation through dialogs.
 */
#include "address/ui/grouplistpane.h"

#include "address/addressreader.h"
#include "address/addresssession.h"
#include "common/ui/messagebox.h"

#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace kavrel {

GroupListPane::GroupListPane(AddressSession* session, QWidget* parent)
    : QWidget(parent)
    , session_(session)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(QStringLiteral("グループ"), this);
    layout->addWidget(title);
    emptyHint_ = new QLabel(QStringLiteral("グループがありません。「読み込み…」で CSV や vCard（スマートフォンの連絡先）を"
                                           "読み込むか、「追加」か「新規」で始めてください。"),
        this);
    emptyHint_->setObjectName(QStringLiteral("EmptyHint"));
    emptyHint_->setWordWrap(true);
    emptyHint_->hide();
    layout->addWidget(emptyHint_);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("Groups"));
    list_->setAccessibleName(QStringLiteral("グループ"));
    title->setBuddy(list_);
    layout->addWidget(list_, 1);

    auto* buttons = new QHBoxLayout;
    const auto button = [&](const QString& text, const char* name, const QString& tip) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(tip);
        b->setAccessibleName(tip);
        b->setAutoDefault(false);
        // Narrow: the group list leaves the room to the form.
        b->setMinimumWidth(0);
        // The ignored horizontal policy, together with a zero minimum width, lets the buttons
        // shrink below their text width.
        b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        buttons->addWidget(b);
        return b;
    };
    QPushButton* add = button(QStringLiteral("追加"), "AddGroup", QStringLiteral("グループを追加"));
    QPushButton* rename = button(QStringLiteral("名前"), "RenameGroup", QStringLiteral("グループの名前を変更"));
    QPushButton* remove = button(QStringLiteral("削除"), "DeleteGroup", QStringLiteral("グループを削除"));
    QPushButton* up = button(QStringLiteral("▲"), "GroupUp", QStringLiteral("グループを上へ"));
    QPushButton* down = button(QStringLiteral("▼"), "GroupDown", QStringLiteral("グループを下へ"));
    layout->addLayout(buttons);

    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        // Clearing the list reports row -1, and re-choosing the group shown would do nothing, so
        // both are ignored.
        if (row < 0 || row == session_->CurrentGroup())
            return;
        if (!session_->ChooseGroup(row))
            Follow(session_->CurrentGroup());
    });
    connect(add, &QPushButton::clicked, this, &GroupListPane::AskAddGroup);
    connect(rename, &QPushButton::clicked, this, &GroupListPane::AskRenameGroup);
    connect(remove, &QPushButton::clicked, this, [this] { AskDeleteGroup(session_->CurrentGroup()); });
    connect(up, &QPushButton::clicked, this, [this] { session_->MoveGroup(session_->CurrentGroup(), -1); });
    connect(down, &QPushButton::clicked, this, [this] { session_->MoveGroup(session_->CurrentGroup(), 1); });
    connect(session_, &AddressSession::GroupsChanged, this, &GroupListPane::Fill);
    connect(session_, &AddressSession::CurrentGroupChanged, this, &GroupListPane::Follow);
    Fill();
}

void GroupListPane::Fill()
{
    // Without the blocker, clear and setCurrentRow would emit currentRowChanged and call
    // ChooseGroup again.
    const QSignalBlocker block(list_);
    list_->clear();
    const QStringList& names = session_->GroupNames();
    for (int i = 0; i < names.size(); ++i)
        list_->addItem(QStringLiteral("%1  %2").arg(i).arg(names[i]));
    emptyHint_->setVisible(names.isEmpty());
    // With no current group (-1), no row is chosen.
    list_->setCurrentRow(session_->CurrentGroup());
}

void GroupListPane::Follow(int position)
{
    const QSignalBlocker block(list_);
    list_->setCurrentRow(position);
}

void GroupListPane::AskAddGroup()
{
    bool ok = false;
    const QString name = QInputDialog::getText(this, kAddressBookCaption, QStringLiteral("グループの名前"), QLineEdit::Normal,
        QStringLiteral("グループ%1").arg(session_->GroupNames().size() + 1), &ok);
    // Names that are empty or only whitespace are ignored; the trimmed name is stored.
    if (ok && !name.trimmed().isEmpty())
        session_->AddGroup(name.trimmed());
}

void GroupListPane::AskRenameGroup()
{
    const int group = session_->CurrentGroup();
    if (group < 0)
        return;
    bool ok = false;
    const QString name = QInputDialog::getText(this, kAddressBookCaption, QStringLiteral("グループの名前"), QLineEdit::Normal,
        session_->GroupNames().value(group), &ok);
    if (ok && !name.trimmed().isEmpty())
        session_->RenameGroup(group, name.trimmed());
}

bool GroupListPane::AskDeleteGroup(int position)
{
    if (position < 0 || position >= session_->GroupNames().size())
        return false;
    // The records are counted from the group's folder before asking, so the question states how
    // many will go; the default answer is No.
    const qsizetype count = ListAddressRecords(session_->GroupFolderOf(position)).size();
    const Message question = Question(MessageIcon::Question, kAddressBookCaption,
        QStringLiteral("グループ「%1」と、その中のデータ %2 件を削除しますか？\r\n（「元に戻す」で戻せます）")
            .arg(session_->GroupNames()[position])
            .arg(count),
        MessageAnswer::No);
    if (ShowMessage(window(), question) != MessageAnswer::Yes)
        return false;
    return session_->DeleteGroup(position);
}

} // namespace kavrel
