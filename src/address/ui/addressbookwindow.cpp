/*
 * The address book's window places the group list, the record list and the record form side by
 * side in a splitter, under a row of tool buttons and menus, with a bottom dock for checking the
 * book. All panes share one AddressSession, which holds the current group, the current record, the
 * draft and the undo history. The window mostly forwards actions to the panes and turns the
 * session's signals into message boxes, status-bar text and its own DataChanged. Splitter sizes
 * are read from a layout file when the window is built and written back on close, once the session
 * allows the close. The accessors expose the controls to tests, and OpenAddressBookWindow reuses
 * one window for as long as it lives.
 */
#include "address/ui/addressbookwindow.h"

#include "address/ui/addresscheckpane.h"
#include "address/ui/addresstransfer.h"
#include "address/ui/grouplistpane.h"
#include "address/ui/recordform.h"
#include "address/ui/recordlistmodel.h"
#include "address/ui/recordlistpane.h"
#include "common/folders.h"
#include "common/outputfile.h"
#include "common/textfile.h"
#include "common/ui/messagebox.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QUndoStack>
#include <QUrl>
#include <QVBoxLayout>

namespace kavrel {

namespace {

const QString kLayoutFileName = QStringLiteral("addressbook-layout.txt");

// An empty result means there is no data home, which turns off both restoring and saving the
// layout.
QString DefaultLayoutFile()
{
    const QString data = CurrentEnvironment().DataHome;
    return data.isEmpty() ? QString() : data + QStringLiteral("/kavrel/") + kLayoutFileName;
}

// For the end-to-end tests, off unless set: KAVREL_STATE_DUMP=FILE receives, once the window is
// up and after every change, where the window and its named controls are on the screen, which
// record the form shows and what it holds.
void WriteStateDump(const AddressBookWindow& window, const QString& path)
{
    // Each line is a keyword followed by space-separated values; this one gives the window's id,
    // its top-left corner in screen coordinates, and its size.
    QString text = QStringLiteral("window %1 %2 %3 %4 %5\n")
                       .arg(window.winId())
                       .arg(window.mapToGlobal(QPoint(0, 0)).x())
                       .arg(window.mapToGlobal(QPoint(0, 0)).y())
                       .arg(window.width())
                       .arg(window.height());
    // Only named, visible widgets are listed, so tests find controls by their object names.
    for (const QWidget* w : window.findChildren<QWidget*>()) {
        if (w->objectName().isEmpty() || !w->isVisible())
            continue;
        const QPoint at = w->mapToGlobal(QPoint(0, 0));
        text += QStringLiteral("widget %1 %2 %3 %4 %5\n").arg(w->objectName()).arg(at.x()).arg(at.y()).arg(w->width()).arg(w->height());
    }
    const AddressSession* session = window.Session();
    // File names and field texts are percent-encoded so that spaces or line breaks in them cannot
    // break the one-line, space-separated format.
    const auto encoded = [](const QString& s) { return QString::fromLatin1(QUrl::toPercentEncoding(s)); };
    const auto place = [](const QWidget* on, const QRect& r) {
        const QPoint at = on->mapToGlobal(r.topLeft());
        return QStringLiteral("%1 %2 %3 %4").arg(at.x()).arg(at.y()).arg(r.width()).arg(r.height());
    };
    // The rows on the screen: the records by file name, the groups by position.
    const QTableView* view = window.RecordView();
    for (int row = 0; row < window.Records()->rowCount(); ++row) {
        const QRect r = view->visualRect(window.Records()->index(row, RecordListModel::ColumnName));
        // A row is listed only when its centre lies inside the viewport, so rows scrolled out of
        // view are left out.
        if (r.isValid() && view->viewport()->rect().contains(r.center()))
            text += QStringLiteral("row :%1 %2\n").arg(encoded(window.Records()->At(row).FileName), place(view->viewport(), r));
    }
    const QListWidget* groups = window.Groups()->List();
    for (int g = 0; g < groups->count(); ++g)
        text += QStringLiteral("groupitem %1 %2\n").arg(g).arg(place(groups->viewport(), groups->visualItemRect(groups->item(g))));
    text += QStringLiteral("group %1\n").arg(session->CurrentGroup());
    text += QStringLiteral("record :%1\n").arg(encoded(window.CurrentFile()));
    text += QStringLiteral("unsaved %1\n").arg(session->HasUnsavedChanges() ? 1 : 0);
    // Every merge field of the draft, by number: what the form holds, saved or not.
    for (int f = 0; f < kMergeFieldCount; ++f)
        text += QStringLiteral("field %1 :%2\n").arg(f).arg(encoded(session->Draft().Fields[static_cast<size_t>(f)]));
    WriteOutputFile(path, text.toUtf8());
}

} // namespace

AddressBookWindow::AddressBookWindow(const QString& root, QWidget* parent, DictionaryBarcodes* dictionary)
    : QMainWindow(parent)
    , layoutFile_(DefaultLayoutFile())
{
    setWindowTitle(kAddressBookCaption);
    setObjectName(QStringLiteral("AddressBookWindow"));
    // The session is a child of the window and is deleted with it. The session's questions are
    // shown as message boxes over this window.
    session_ = new AddressSession(root, this);
    session_->SetAsker([this](const Message& message) { return ShowMessage(this, message); });

    auto* central = new QWidget(this);
    setCentralWidget(central);
    splitter_ = new QSplitter(central);
    splitter_->setObjectName(QStringLiteral("Panes"));
    groups_ = new GroupListPane(session_, splitter_);
    list_ = new RecordListPane(session_, splitter_);
    form_ = new RecordForm(session_, splitter_);
    form_->Lookup()->UseDictionary(dictionary);
    transfer_ = new AddressTransfer(session_, this);
    splitter_->setChildrenCollapsible(false);
    groups_->setMinimumWidth(90);
    // The form gets the room, the group list the least.
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 2);
    splitter_->setStretchFactor(2, 3);
    splitter_->setSizes({130, 400, 570});

    auto* tools = new QHBoxLayout;
    const auto tool = [&](const QString& text, const char* name, const QString& tip) {
        auto* b = new QPushButton(text, central);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(tip);
        b->setAccessibleName(text);
        b->setAutoDefault(false);
        tools->addWidget(b);
        return b;
    };
    QPushButton* importAddresses = tool(QStringLiteral("読み込み…"), "ImportAddresses", QStringLiteral("CSV ファイルか vCard をこのグループに読み込みます"));
    QPushButton* exportAddresses = tool(QStringLiteral("書き出し…"), "ExportAddresses", QStringLiteral("このグループを CSV ファイルに書き出します"));
    QPushButton* importPostcodes = tool(QStringLiteral("郵便番号データの読み込み…"), "ImportPostcodes",
        QStringLiteral("日本郵便の郵便番号データ（KEN_ALL.CSV かその zip）を読み込みます"));
    QPushButton* checkBook = tool(QStringLiteral("住所録の点検…"), "CheckAddresses",
        QStringLiteral("このグループの郵便番号と住所を郵便番号データと照らし合わせ、重複も探します"));
    tools->addStretch(1);
    auto* layout = new QVBoxLayout(central);
    layout->addLayout(tools);
    layout->addWidget(splitter_, 1);

    connect(importAddresses, &QPushButton::clicked, transfer_, &AddressTransfer::AskImport);
    connect(exportAddresses, &QPushButton::clicked, transfer_, &AddressTransfer::AskExport);
    connect(importPostcodes, &QPushButton::clicked, form_->Lookup(), &PostcodeLookup::AskImport);
    // The check pane needs the form's postcode lookup, so it is built after the form. It stays
    // hidden until Start.
    check_ = new AddressCheckPane(session_, form_->Lookup(), this);
    addDockWidget(Qt::BottomDockWidgetArea, check_);
    check_->hide();
    connect(checkBook, &QPushButton::clicked, check_, &AddressCheckPane::Start);
    connect(session_, &AddressSession::Problem, this, [this](const QString& text) { Notify(text, true); });
    connect(session_, &AddressSession::Notice, this, [this](const QString& text) { statusBar()->showMessage(text, 8000); });
    connect(session_, &AddressSession::DataChanged, this, &AddressBookWindow::DataChanged);
    // Importing postcode data counts as a data change too, so listeners on DataChanged hear of it.
    connect(form_->Lookup(), &PostcodeLookup::DataImported, this, &AddressBookWindow::DataChanged);
    BuildMenus();
    // Called after the splitter is filled and its default sizes are set, so any saved sizes
    // replace 130/400/570.
    RestoreLayout();
    resize(1150, 740);

    const QString dump = qEnvironmentVariable("KAVREL_STATE_DUMP");
    if (!dump.isEmpty()) {
        const auto write = [this, dump] { WriteStateDump(*this, dump); };
        // The first dump is taken 500 ms after the window is built. Each later change schedules
        // one with a zero-length timer, so the dump sees the state after the change's other
        // handlers have run.
        QTimer::singleShot(500, this, write);
        for (const auto signal : {&AddressSession::CurrentRecordChanged, &AddressSession::RecordsReset, &AddressSession::DataChanged})
            connect(session_, signal, this, [this, write] { QTimer::singleShot(0, this, write); });
        connect(session_, &AddressSession::DraftStateChanged, this, [this, write] { QTimer::singleShot(0, this, write); });
    }
}

AddressBookWindow::~AddressBookWindow() = default;

void AddressBookWindow::BuildMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
    file->addAction(QStringLiteral("読み込み…"), transfer_, &AddressTransfer::AskImport);
    file->addAction(QStringLiteral("書き出し…"), transfer_, &AddressTransfer::AskExport);
    file->addAction(QStringLiteral("郵便番号データの読み込み…"), form_->Lookup(), &PostcodeLookup::AskImport);
    file->addSeparator();
    // Closing goes through closeEvent, so an unsaved draft is settled first.
    QAction* close = file->addAction(QStringLiteral("閉じる"), this, &QWidget::close);
    close->setShortcut(QKeySequence::Close);

    QMenu* edit = menuBar()->addMenu(QStringLiteral("編集(&E)"));
    undo_ = edit->addAction(QStringLiteral("元に戻す"), session_, &AddressSession::Undo);
    undo_->setObjectName(QStringLiteral("UndoAction"));
    undo_->setShortcuts({QKeySequence::Undo});
    redo_ = edit->addAction(QStringLiteral("やり直し"), session_, &AddressSession::Redo);
    redo_->setObjectName(QStringLiteral("RedoAction"));
    redo_->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    edit->addSeparator();
    QAction* save = edit->addAction(QStringLiteral("保存"), session_, &AddressSession::SaveDraft);
    save->setShortcut(QKeySequence::Save);
    QAction* add = edit->addAction(QStringLiteral("新規"), session_, &AddressSession::NewRecord);
    add->setShortcut(QKeySequence::New);
    edit->addAction(QStringLiteral("複製"), session_, &AddressSession::DuplicateRecord);
    edit->addAction(QStringLiteral("削除…"), list_, &RecordListPane::AskDeleteCurrent);
    // This works only when a record with a file name is shown, and it sets the opposite of the
    // mark now shown.
    edit->addAction(QStringLiteral("■を付ける／外す"), this, [this] {
        if (session_->HasRecord() && !session_->CurrentFile().isEmpty())
            session_->SetMarked(session_->CurrentFile(), !session_->IsMarkedShown());
    });
    QMenu* groups = menuBar()->addMenu(QStringLiteral("グループ(&G)"));
    groups->addAction(QStringLiteral("追加…"), groups_, &GroupListPane::AskAddGroup);
    groups->addAction(QStringLiteral("名前の変更…"), groups_, &GroupListPane::AskRenameGroup);
    groups->addAction(QStringLiteral("削除…"), this, [this] { DeleteGroupAt(session_->CurrentGroup()); });
    groups->addAction(QStringLiteral("上へ"), this, [this] { session_->MoveGroup(session_->CurrentGroup(), -1); });
    groups->addAction(QStringLiteral("下へ"), this, [this] { session_->MoveGroup(session_->CurrentGroup(), 1); });
    edit->addSeparator();
    edit->addAction(QStringLiteral("住所録の点検…"), check_, &AddressCheckPane::Start);
    QMenu* view = menuBar()->addMenu(QStringLiteral("表示(&V)"));
    QAction* sort = view->addAction(QStringLiteral("読みの順に並べ直す"), session_, &AddressSession::SortRecords);
    sort->setShortcut(QKeySequence::Refresh);

    // These shortcuts act only while this window is active, not while another window of the
    // application has focus.
    for (QAction* a : {undo_, redo_, save, add, close, sort})
        a->setShortcutContext(Qt::WindowShortcut);
    QUndoStack* history = &session_->History();
    // Both a move in the history and a change in its clean state refresh the texts; the call below
    // sets them before any change happens.
    connect(history, &QUndoStack::indexChanged, this, &AddressBookWindow::UpdateUndoTexts);
    connect(history, &QUndoStack::cleanChanged, this, &AddressBookWindow::UpdateUndoTexts);
    UpdateUndoTexts();
}

void AddressBookWindow::UpdateUndoTexts()
{
    const QUndoStack& history = session_->History();
    undo_->setEnabled(history.canUndo());
    redo_->setEnabled(history.canRedo());
    undo_->setText(history.canUndo() ? QStringLiteral("元に戻す: %1").arg(history.undoText()) : QStringLiteral("元に戻す"));
    redo_->setText(history.canRedo() ? QStringLiteral("やり直し: %1").arg(history.redoText()) : QStringLiteral("やり直し"));
}

void AddressBookWindow::Notify(const QString& text, bool error)
{
    ShowMessage(this, Notice(error ? MessageIcon::Warning : MessageIcon::Information, kAddressBookCaption, text));
}

PostcodeLookup* AddressBookWindow::Lookup() const
{
    return form_->Lookup();
}

bool AddressBookWindow::DeleteGroupAt(int position)
{
    return groups_->AskDeleteGroup(position);
}

QLabel* AddressBookWindow::EmptyHint() const
{
    return groups_->EmptyHint();
}

RecordListModel* AddressBookWindow::Records() const
{
    return list_->Model();
}

QTableView* AddressBookWindow::RecordView() const
{
    return list_->View();
}

bool AddressBookWindow::ChooseRecord(const QString& fileName)
{
    // Selecting the row asks the list pane to make that record current through the session. The
    // return value tells whether the switch took place, since the session may not have moved to
    // it.
    const int row = list_->Model()->RowOf(fileName);
    if (row < 0)
        return false;
    list_->View()->setCurrentIndex(list_->Model()->index(row, RecordListModel::ColumnName));
    return session_->CurrentFile() == fileName;
}

bool AddressBookWindow::DeleteCurrentRecord()
{
    return list_->AskDeleteCurrent();
}

QLineEdit* AddressBookWindow::FieldEdit(int field) const
{
    return form_->FieldEdit(field);
}

QPlainTextEdit* AddressBookWindow::MemoEdit() const
{
    return form_->MemoEdit();
}

QComboBox* AddressBookWindow::HonorificBox(int which) const
{
    return form_->HonorificBox(which);
}

QPushButton* AddressBookWindow::PostcodeOffer() const
{
    return form_->Lookup()->Offer();
}

void AddressBookWindow::SetPostcodeIndexPath(const QString& path)
{
    form_->Lookup()->SetIndexPath(path);
}

const PostcodeDictionary& AddressBookWindow::Dictionary() const
{
    return form_->Lookup()->Dictionary();
}

void AddressBookWindow::SetAreaPicker(PostcodeLookup::AreaPicker picker)
{
    form_->Lookup()->SetAreaPicker(std::move(picker));
}

bool AddressBookWindow::ImportPostcodeData(const QString& path)
{
    return form_->Lookup()->ImportData(path);
}

bool AddressBookWindow::ImportAddressFile(const QString& path)
{
    return transfer_->Import(path);
}

bool AddressBookWindow::ExportGroupTo(const QString& path)
{
    return transfer_->ExportTo(path);
}

void AddressBookWindow::SetLayoutFile(const QString& path)
{
    layoutFile_ = path;
    RestoreLayout();
}

void AddressBookWindow::RestoreLayout()
{
    if (layoutFile_.isEmpty())
        return;
    const TextFileResult read = ReadTextFile(layoutFile_);
    if (!read.Ok)
        return;
    // Only "splitter=" lines are used, and other lines are skipped. mid(9) cuts off that
    // 9-character prefix.
    for (const QString& line : read.Lines) {
        if (!line.startsWith(QStringLiteral("splitter=")))
            continue;
        QList<int> sizes;
        for (const QString& part : line.mid(9).split(u',')) {
            bool ok = false;
            const int size = part.toInt(&ok);
            // One part that is not a number or lies outside 0 to 100000 stops the whole restore,
            // leaving the current sizes as they are.
            if (!ok || size < 0 || size > 100000)
                return;
            sizes << size;
        }
        // Only a set of exactly three sizes, one per pane, is applied; "splitter=130,400,570"
        // restores all three.
        if (sizes.size() == 3)
            splitter_->setSizes(sizes);
    }
}

void AddressBookWindow::SaveLayout()
{
    if (layoutFile_.isEmpty())
        return;
    QStringList sizes;
    for (const int size : splitter_->sizes())
        sizes << QString::number(size);
    // The file is rewritten as this single line, and the write's result is not checked.
    WriteTextFile(layoutFile_, {QStringLiteral("splitter=") + sizes.join(u',')});
}

void AddressBookWindow::closeEvent(QCloseEvent* event)
{
    // When the session does not settle, the window stays open and the layout is not saved.
    if (!session_->Settle()) {
        event->ignore();
        return;
    }
    SaveLayout();
    event->accept();
}

AddressSession* OpenAddressBookWindow(QWidget* parent, std::function<void()> changed, DictionaryBarcodes* dictionary)
{
    // The QPointer clears itself when the window is deleted, which WA_DeleteOnClose does on close,
    // so the next call builds a new window.
    static QPointer<AddressBookWindow> window;
    if (!window) {
        window = new AddressBookWindow(AddressBookRoot(), parent, dictionary);
        window->setWindowFlag(Qt::Window);
        window->setAttribute(Qt::WA_DeleteOnClose);
    } else if (window->parentWidget() != parent) {
        // A modal dialog that opens it must be its parent, or the window would take no input.
        window->setParent(parent, Qt::Window);
    }
    // The callback runs in the context of the parent, or of the window when there is no parent,
    // and its connection ends when that object is deleted. Each call adds another connection.
    if (changed)
        QObject::connect(window, &AddressBookWindow::DataChanged, parent ? static_cast<QObject*>(parent) : window.data(),
            std::move(changed));
    window->show();
    window->raise();
    window->activateWindow();
    return window->Session();
}

int RunAddressBook(int argc, char** argv)
{
    QApplication app(argc, argv);
    // A standalone run keeps the window on the stack with no parent and without WA_DeleteOnClose,
    // so it lives until exec returns.
    AddressBookWindow window(AddressBookRoot());
    window.show();
    return QApplication::exec();
}

} // namespace kavrel
