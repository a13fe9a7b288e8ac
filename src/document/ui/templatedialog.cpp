/*
 * Builds the fixed-size template dialog (a list of the template folder's files, a name box, a
 * search box and four buttons) and wires it so that picking, double-clicking, pressing Enter or
 * browsing all end in RunAction. Prepare or Run sets the mode's captions and resets the result
 * before the dialog shows, and showEvent re-reads the folder each time it appears. RunAction
 * passes the name box and the document to RunTemplateAction with message-box prompts, keeps the
 * result code and path, then hides the dialog. doc_ is set only between Prepare and the end of
 * Run, and RunAction does nothing while it is null.
 */
#include "document/ui/templatedialog.h"

#include "common/ui/messagebox.h"
#include "document/templatestore.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace kavrel {

// True only when ShowMessage reports Yes; any other answer, closing the box included, counts as a
// refusal.
bool MessageBoxTemplatePrompts::ConfirmOverwrite(const QString& question)
{
    return ShowMessage(parent_, Question(MessageIcon::Warning, title_, question, MessageAnswer::Yes))
        == MessageAnswer::Yes;
}

// All three notices show the same warning box titled with the action caption and differ only in
// the message passed in.
void MessageBoxTemplatePrompts::ShowMissing(const QString& message)
{
    ShowMessage(parent_, Notice(MessageIcon::Warning, title_, message));
}

void MessageBoxTemplatePrompts::ShowUnreadable(const QString& message)
{
    ShowMessage(parent_, Notice(MessageIcon::Warning, title_, message));
}

void MessageBoxTemplatePrompts::ShowSaveFailure(const QString& message)
{
    ShowMessage(parent_, Notice(MessageIcon::Warning, title_, message));
}

namespace {

// 6915 x 4710 twips; controls placed in twips / 15.
constexpr int kWidth = 461;
constexpr int kHeight = 314;

QFont ListFont()
{
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPointSizeF(14.25);
    return font;
}

// autoDefault is off so that Enter never presses these buttons; only the action button gets it
// back.
QPushButton* Button(QWidget* parent, const QString& name, const QString& caption, int x, int y)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    button->setGeometry(x, y, 81, 33);
    return button;
}

} // namespace

// The folder is not read here; showEvent reads it on every showing.
TemplateDialog::TemplateDialog(QWidget* mainWindow, const QString& templateFolder)
    : FixedDialog(mainWindow)
    , folder_(templateFolder)
{
    setFixedSize(kWidth, kHeight);

    (new QLabel(QStringLiteral("ファイル一覧"), this))->setGeometry(8, 6, 200, 16);
    file1_ = new QListWidget(this);
    file1_->setObjectName(QStringLiteral("File1"));
    file1_->setFont(ListFont());
    file1_->setGeometry(8, 24, 353, 215);
    file1_->setSelectionMode(QAbstractItemView::SingleSelection);

    (new QLabel(QStringLiteral("ファイル名"), this))->setGeometry(8, 262, 200, 16);
    textFile_ = new QLineEdit(this);
    textFile_->setObjectName(QStringLiteral("TextFile"));
    textFile_->setFont(ListFont());
    textFile_->setGeometry(8, 280, 353, 27);

    deleteButton_ = Button(this, QStringLiteral("CommandFile_1"), kDeleteCaption, 368, 24);
    textKensaku_ = new QLineEdit(this);
    textKensaku_->setObjectName(QStringLiteral("TextKensaku"));
    textKensaku_->setFont(ListFont());
    textKensaku_->setGeometry(368, 112, 81, 27);
    commandKensaku_ = Button(this, QStringLiteral("CommandKensaku"), kSearchCaption, 368, 144);
    browseButton_ = Button(this, QStringLiteral("CommandBrowse"), kBrowseCaption, 368, 232);
    actionButton_ = Button(this, QStringLiteral("CommandFile_0"), kOpenActionCaption, 368, 272);
    // A click on an entry puts the focus here so that Enter acts; only while it has the focus.
    actionButton_->setAutoDefault(true);

    // The title stays the open caption until Prepare sets the caption for the mode.
    setWindowTitle(kOpenCaption);

    // currentRowChanged covers keyboard moves and Search's setCurrentRow, while itemClicked also
    // covers a click on the row that is already current, which changes no row and emits nothing.
    connect(file1_, &QListWidget::currentRowChanged, this, &TemplateDialog::PickEntry);
    connect(file1_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { PickEntry(file1_->row(item)); });
    // As in every file dialog, a double-click on an entry opens (or saves) it.
    connect(file1_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        // PickEntry runs first so that the name box holds the entry before the click starts
        // RunAction.
        PickEntry(file1_->row(item));
        actionButton_->click();
    });
    connect(textFile_, &QLineEdit::returnPressed, actionButton_, &QPushButton::click);
    connect(actionButton_, &QPushButton::clicked, this, &TemplateDialog::RunAction);
    connect(deleteButton_, &QPushButton::clicked, this, &TemplateDialog::DeleteSelected);
    connect(commandKensaku_, &QPushButton::clicked, this, &TemplateDialog::Search);
    connect(browseButton_, &QPushButton::clicked, this, &TemplateDialog::Browse);
}

void TemplateDialog::SetTemplateFolder(const QString& folder)
{
    folder_ = folder;
    ReadFolder();
}

// The result goes back to kResultClosed, so a dialog closed without an action reports neither
// opened nor saved.
void TemplateDialog::Prepare(TemplateDialogMode mode, Document& doc)
{
    doc_ = &doc;
    mode_ = mode;
    setWindowTitle(DialogCaption(mode));
    actionButton_->setText(ActionCaption(mode));
    result_ = kResultClosed;
}

QString TemplateDialog::Run(TemplateDialogMode mode, Document& doc)
{
    Prepare(mode, doc);
    exec();
    // Cleared so that a RunAction reached outside Run returns early.
    doc_ = nullptr;
    return ResultCode();
}

QString TemplateDialog::ResultCode() const { return result_; }

void TemplateDialog::ReadFolder()
{
    // The selection survives a re-read when its entry is still there.
    const QString selected = file1_->currentItem() ? file1_->currentItem()->text() : QString();
    // Without the blocker, clear and setCurrentItem would emit currentRowChanged, and PickEntry
    // would overwrite what the user typed in the name box.
    const QSignalBlocker quiet(file1_);
    file1_->clear();
    file1_->addItems(ListTemplateFiles(folder_));
    // Matching is exact; with no earlier selection, nothing is looked up.
    const QList<QListWidgetItem*> same = selected.isEmpty() ? QList<QListWidgetItem*>()
                                                            : file1_->findItems(selected, Qt::MatchExactly);
    if (!same.isEmpty())
        file1_->setCurrentItem(same.first());
    else
        file1_->setCurrentRow(-1);
}

void TemplateDialog::PickEntry(int row)
{
    // item returns null for row -1 or a row past the end, and the name box is then left as it is.
    QListWidgetItem* item = file1_->item(row);
    if (!item)
        return;
    textFile_->setText(item->text());
    // With the focus on the auto-default action button, Enter runs the action.
    actionButton_->setFocus(Qt::OtherFocusReason);
}

void TemplateDialog::RunAction()
{
    // The caption set by Prepare chooses the action and titles the prompts.
    const QString action = actionButton_->text();
    if (!doc_)
        return;
    MessageBoxTemplatePrompts prompts(this, action);
    const TemplateActionOutcome outcome = RunTemplateAction(action, folder_, textFile_->text(), *doc_, prompts);
    // Even on a refusal, the name box shows the name the outcome reports.
    textFile_->setText(outcome.Name);
    // A refusal keeps the dialog open with the result and path unchanged.
    if (outcome.Refusal) {
        ShowMessage(this, *outcome.Refusal);
        return;
    }
    result_ = outcome.Result;
    // The path changes only when something was opened or saved.
    if (result_ != kResultClosed)
        path_ = TemplatePath(folder_, outcome.Name);
    // Hiding ends exec; the re-read afterwards makes a newly saved file appear in the list.
    hide();
    ReadFolder();
}

void TemplateDialog::SetName(const QString& name)
{
    textFile_->setText(name);
}

void TemplateDialog::Browse()
{
    // From the folder of the file in the name box, when it names one anywhere.
    const QString typed = textFile_->text();
    // The start is the typed path only when it is a full path whose folder exists, and otherwise
    // the template folder.
    const QString start = IsFullTemplatePath(typed) && QFileInfo(QFileInfo(typed).absolutePath()).isDir()
        ? typed
        : folder_;
    const QString filter = QStringLiteral("すべてのファイル (*)");
    const QString path = mode_ == TemplateDialogMode::Open
        ? QFileDialog::getOpenFileName(this, windowTitle(), start, filter)
        : QFileDialog::getSaveFileName(this, windowTitle(), start, filter, nullptr, QFileDialog::DontConfirmOverwrite);
    // Cancelling returns an empty path and leaves everything unchanged.
    if (path.isEmpty())
        return;
    // As if typed: replacing a file is asked by the save, as for any name.
    textFile_->setText(path);
    RunAction();
}

void TemplateDialog::DeleteSelected()
{
    QListWidgetItem* item = file1_->currentItem();
    if (!item || file1_->currentRow() < 0) {
        ShowMessage(this, NothingToDeleteMessage(windowTitle()));
        return;
    }
    const QString name = item->text();
    // Any answer but Yes keeps the template.
    if (ShowMessage(this, ConfirmDeleteMessage(name)) != MessageAnswer::Yes)
        return;
    DeleteTemplate(folder_, name);
    // The deleted entry has gone from the list, so the re-read leaves no selection.
    ReadFolder();
}

void TemplateDialog::Search()
{
    if (file1_->count() == 0)
        return;
    // setCurrentRow emits currentRowChanged, so PickEntry fills the name box.
    if (file1_->currentRow() < 0)
        file1_->setCurrentRow(file1_->count() - 1);   // as a click: the name goes to the name box
    QStringList entries;
    for (int k = 0; k < file1_->count(); ++k)
        entries << file1_->item(k)->text();
    const int match = FindTemplateEntry(entries, file1_->currentRow(), textKensaku_->text());
    if (match < 0) {
        ShowMessage(this, SearchFailedMessage());
        return;
    }
    // Setting the current row again would emit nothing, so PickEntry is called directly to fill
    // the name box and move the focus.
    if (match == file1_->currentRow())
        PickEntry(match);
    else
        file1_->setCurrentRow(match);
}

// A re-read on every showing picks up files added or removed while the dialog was hidden.
void TemplateDialog::showEvent(QShowEvent* event)
{
    FixedDialog::showEvent(event);
    ReadFolder();
    textFile_->setFocus(Qt::OtherFocusReason);
}

} // namespace kavrel
