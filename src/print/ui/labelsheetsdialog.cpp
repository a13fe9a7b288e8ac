/*
 * Edits the user's own label-sheet layouts, held in sheets_ as read from path_. The form's boxes
 * describe one layout. Every edit rebuilds that layout through FormSheet, checks it and redraws
 * the preview. Add, change, delete and import each build a full copy of the list and hand it to
 * Save, which writes the file and replaces sheets_ only on success; FillList then rebuilds the
 * list widget from sheets_. Imports come from a template file, through a chooser in which the user
 * filters the file's sheets and picks them.
 */
#include "print/ui/labelsheetsdialog.h"

#include "common/message.h"
#include "common/ui/messagebox.h"
#include "print/labeltemplates.h"
#include "print/ui/labelsheetview.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace kavrel {

namespace {

// A millimetre box with two decimals, from 0 to 1000. Keyboard tracking makes valueChanged, and
// with it FormChanged, fire on each keystroke, so the preview follows typing.
QDoubleSpinBox* MmBox(QWidget* parent, const QString& name)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(name);
    box->setDecimals(2);
    box->setRange(0, 1000);
    box->setSingleStep(0.1);
    box->setSuffix(QStringLiteral(" mm"));
    box->setKeyboardTracking(true);
    return box;
}

// Columns and rows are each at least 1 and at most kMaxLabelsPerSheet. The box limits each count
// alone, not columns × rows.
QSpinBox* CountBox(QWidget* parent, const QString& name)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(name);
    box->setRange(1, kMaxLabelsPerSheet);
    return box;
}

} // namespace

LabelSheetsDialog::LabelSheetsDialog(QWidget* parent, const QString& path, const std::optional<LabelSheet>& startFrom)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , path_(path)
    , sheets_(ReadUserLabelSheets(path))
{
    setObjectName(QStringLiteral("FormLabelSheets"));
    setWindowTitle(kLabelSheetsCaption);
    setModal(true);
    // Build must run first: FillList and SetForm use the widgets it creates.
    Build();
    // -1 leaves no row selected, so Replace and Delete start disabled and no list entry overwrites
    // the form.
    FillList(-1);
    // Without startFrom the form starts from the built-in sheet at index 1, which needs
    // BuiltInLabelSheets to have at least two entries.
    LabelSheet first = startFrom.value_or(BuiltInLabelSheets()[1]);
    // A layout of the list is a starting point; the user's copy gets a name of its own.
    first.Name.clear();
    SetForm(first);
    // Set after SetForm, because SetForm's FormChanged overwrites problem_ with the form's own
    // problem. A file problem therefore replaces the form's message when the dialog first shows.
    if (!sheets_.Error.isEmpty())
        problem_->setText(sheets_.Error);
    else if (!sheets_.Unreadable.isEmpty())
        problem_->setText(QStringLiteral("読み込めない行が %1 行あります（そのまま残します）").arg(sheets_.Unreadable.size()));
}

LabelSheetsDialog::~LabelSheetsDialog() = default;

// Creates every widget and layout and wires the signals; the constructor calls it once, before any
// member pointer is used.
void LabelSheetsDialog::Build()
{
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("ListLabelSheets"));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setMinimumWidth(240);

    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("TextSheetName"));
    name_->setPlaceholderText(QStringLiteral("（空なら大きさから付けます）"));
    paperWidth_ = MmBox(this, QStringLiteral("SpinPaperWidth"));
    paperHeight_ = MmBox(this, QStringLiteral("SpinPaperHeight"));
    columns_ = CountBox(this, QStringLiteral("SpinColumns"));
    rows_ = CountBox(this, QStringLiteral("SpinRows"));
    labelWidth_ = MmBox(this, QStringLiteral("SpinLabelWidth"));
    labelHeight_ = MmBox(this, QStringLiteral("SpinLabelHeight"));
    left_ = MmBox(this, QStringLiteral("SpinLeft"));
    top_ = MmBox(this, QStringLiteral("SpinTop"));
    pitchX_ = MmBox(this, QStringLiteral("SpinPitchX"));
    pitchY_ = MmBox(this, QStringLiteral("SpinPitchY"));
    centre_ = new QPushButton(QStringLiteral("用紙の中央に置く"), this);
    centre_->setObjectName(QStringLiteral("CommandCentre"));
    centre_->setAutoDefault(false);
    problem_ = new QLabel(this);
    problem_->setObjectName(QStringLiteral("LabelProblem"));
    problem_->setWordWrap(true);
    problem_->setStyleSheet(QStringLiteral("color: #c00000;"));
    // The preview is for display only. Cursor, tooltip and mouse input are turned off, so clicks
    // cannot move its start label, which FormChanged keeps at 1.
    view_ = new LabelSheetView(this);
    view_->setFixedSize(150, 200);
    view_->setCursor(Qt::ArrowCursor);
    view_->setToolTip(QString());
    view_->setAttribute(Qt::WA_TransparentForMouseEvents);

    // Puts two boxes side by side with a × between them, for the rows that show width × height,
    // columns × rows and left × top.
    const auto pair = [this](QWidget* a, QWidget* b) {
        auto* row = new QHBoxLayout;
        row->addWidget(a);
        row->addWidget(new QLabel(QStringLiteral("×"), this));
        row->addWidget(b);
        row->addStretch();
        return row;
    };
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("名前"), name_);
    form->addRow(QStringLiteral("用紙（幅×高さ）"), pair(paperWidth_, paperHeight_));
    form->addRow(QStringLiteral("面数（列×行）"), pair(columns_, rows_));
    form->addRow(QStringLiteral("ラベル（幅×高さ）"), pair(labelWidth_, labelHeight_));
    form->addRow(QStringLiteral("左上のラベル（左×上）"), pair(left_, top_));
    form->addRow(QStringLiteral("ピッチ（横×縦）"), pair(pitchX_, pitchY_));
    form->addRow(QString(), centre_);

    add_ = new QPushButton(QStringLiteral("追加"), this);
    add_->setObjectName(QStringLiteral("CommandAddSheet"));
    replace_ = new QPushButton(QStringLiteral("変更"), this);
    replace_->setObjectName(QStringLiteral("CommandReplaceSheet"));
    remove_ = new QPushButton(QStringLiteral("削除"), this);
    remove_->setObjectName(QStringLiteral("CommandDeleteSheet"));
    close_ = new QPushButton(QStringLiteral("閉じる"), this);
    close_->setObjectName(QStringLiteral("CommandCloseSheets"));
    import_ = new QPushButton(QStringLiteral("ファイルから読み込む…"), this);
    import_->setObjectName(QStringLiteral("CommandImportSheets"));
    import_->setToolTip(QStringLiteral("gLabels の XML 形式のラベル用紙ファイルから用紙を登録します"));
    for (QPushButton* b : {add_, replace_, remove_, close_, import_})
        b->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add_);
    buttons->addWidget(replace_);
    buttons->addWidget(remove_);
    buttons->addWidget(import_);
    buttons->addStretch();
    buttons->addWidget(close_);

    auto* right = new QVBoxLayout;
    right->addLayout(form);
    right->addWidget(problem_);
    right->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(list_);
    top->addLayout(right, 1);
    top->addWidget(view_, 0, Qt::AlignTop);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("ピッチは、となりのラベルの左端（上端）までの長さです（ラベルの大きさ＋すき間）。"), this));
    layout->addLayout(top);
    layout->addLayout(buttons);
    // With SetFixedSize the dialog takes its layout's size hint, so it grows or shrinks as the
    // wrapped problem text changes.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Selected loads the chosen row into the form; FillList blocks this signal while it rebuilds
    // the list.
    connect(list_, &QListWidget::currentRowChanged, this, &LabelSheetsDialog::Selected);
    for (QDoubleSpinBox* box : {paperWidth_, paperHeight_, labelWidth_, labelHeight_, left_, top_, pitchX_, pitchY_})
        connect(box, &QDoubleSpinBox::valueChanged, this, &LabelSheetsDialog::FormChanged);
    for (QSpinBox* box : {columns_, rows_})
        connect(box, &QSpinBox::valueChanged, this, &LabelSheetsDialog::FormChanged);
    connect(name_, &QLineEdit::textChanged, this, &LabelSheetsDialog::FormChanged);
    // Centring goes through SetForm, so the boxes change with signals blocked and the preview is
    // refreshed once.
    connect(centre_, &QPushButton::clicked, this, [this] { SetForm(CentredOnPaper(FormSheet())); });
    connect(add_, &QPushButton::clicked, this, &LabelSheetsDialog::AddFromForm);
    connect(replace_, &QPushButton::clicked, this, &LabelSheetsDialog::ReplaceFromForm);
    connect(remove_, &QPushButton::clicked, this, &LabelSheetsDialog::DeleteSelected);
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);
    connect(import_, &QPushButton::clicked, this, &LabelSheetsDialog::ImportFromChosenFile);
}

void LabelSheetsDialog::FillList(int select)
{
    // Signals are blocked so that selecting select does not call Selected and overwrite what the
    // form holds. -1 selects nothing and disables Replace and Delete.
    const QSignalBlocker block(list_);
    list_->clear();
    for (const LabelSheet& s : sheets_.Sheets)
        list_->addItem(s.Name);
    list_->setCurrentRow(select);
    replace_->setEnabled(select >= 0);
    remove_->setEnabled(select >= 0);
}

void LabelSheetsDialog::Selected(int row)
{
    // Row -1 comes when the selection is cleared; it only disables the buttons and leaves the form
    // as it is.
    replace_->setEnabled(row >= 0);
    remove_->setEnabled(row >= 0);
    if (row >= 0 && row < static_cast<int>(sheets_.Sheets.size()))
        SetForm(sheets_.Sheets[static_cast<size_t>(row)]);
}

LabelSheet LabelSheetsDialog::FormSheet() const
{
    LabelSheet s;
    s.PaperWidthMm = paperWidth_->value();
    s.PaperHeightMm = paperHeight_->value();
    s.Columns = columns_->value();
    s.Rows = rows_->value();
    s.LabelWidthMm = labelWidth_->value();
    s.LabelHeightMm = labelHeight_->value();
    s.LeftMm = left_->value();
    s.TopMm = top_->value();
    s.PitchXMm = pitchX_->value();
    s.PitchYMm = pitchY_->value();
    // An empty or all-blank name is replaced by DescribeLabelSheet of the other fields. The name
    // is filled last because that description is computed from s while its name is still unset.
    const QString name = name_->text().trimmed();
    s.Name = name.isEmpty() ? DescribeLabelSheet(s) : name;
    return s;
}

void LabelSheetsDialog::SetForm(const LabelSheet& s)
{
    {
        // All eleven inputs are set under signal blockers, so FormChanged runs once, after the
        // block ends, on the whole new layout rather than on each half-set one.
        const QSignalBlocker a(paperWidth_), b(paperHeight_), c(columns_), d(rows_), e(labelWidth_), f(labelHeight_),
            g(left_), h(top_), i(pitchX_), j(pitchY_), k(name_);
        paperWidth_->setValue(s.PaperWidthMm);
        paperHeight_->setValue(s.PaperHeightMm);
        columns_->setValue(s.Columns);
        rows_->setValue(s.Rows);
        labelWidth_->setValue(s.LabelWidthMm);
        labelHeight_->setValue(s.LabelHeightMm);
        left_->setValue(s.LeftMm);
        top_->setValue(s.TopMm);
        pitchX_->setValue(s.PitchXMm);
        pitchY_->setValue(s.PitchYMm);
        name_->setText(s.Name);
    }
    // Called outside the block, after the blockers are gone.
    FormChanged();
}

void LabelSheetsDialog::FormChanged()
{
    const LabelSheet s = FormSheet();
    // A layout with a problem is not drawn: the preview is emptied and the problem is shown. A
    // good layout clears the text. The start is reset to 1 because the editor has no used labels
    // to show.
    const auto problem = LabelSheetProblem(s);
    problem_->setText(problem.value_or(QString()));
    view_->SetSheet(problem ? std::nullopt : std::optional<LabelSheet>(s));
    view_->SetStart(1);
}

bool LabelSheetsDialog::Save(const UserLabelSheets& next)
{
    QString error;
    // next is written whole. sheets_ changes only when the write succeeded, so after a failure
    // sheets_ and the list still hold what they held before.
    if (!WriteUserLabelSheets(path_, next, &error)) {
        ShowMessage(this, Notice(MessageIcon::Warning, kLabelSheetsCaption,
                              TwoLines(QStringLiteral("ラベル用紙を保存できませんでした"), path_ + QStringLiteral(": ") + error)));
        return false;
    }
    sheets_ = next;
    return true;
}

bool LabelSheetsDialog::AddFromForm()
{
    const LabelSheet s = FormSheet();
    // The form is checked against the current list before anything is written.
    if (const auto problem = UserLabelSheetProblem(s, sheets_.Sheets)) {
        ShowMessage(this, Notice(MessageIcon::Warning, kLabelSheetsCaption, *problem));
        return false;
    }
    UserLabelSheets next = sheets_;
    next.Sheets.push_back(s);
    if (!Save(next))
        return false;
    // The new sheet was appended, so size − 1 selects it. Selection is blocked inside FillList, so
    // the form keeps its values.
    FillList(static_cast<int>(sheets_.Sheets.size()) - 1);
    return true;
}

bool LabelSheetsDialog::ReplaceFromForm()
{
    const int row = list_->currentRow();
    if (row < 0)
        return false;
    const LabelSheet s = FormSheet();
    // The current row is passed as well, and a refused change leaves the file and the list
    // untouched.
    if (const auto problem = UserLabelSheetProblem(s, sheets_.Sheets, row)) {
        ShowMessage(this, Notice(MessageIcon::Warning, kLabelSheetsCaption, *problem));
        return false;
    }
    UserLabelSheets next = sheets_;
    // What the form does not show stays: the corners and part numbers of an imported sheet.
    LabelSheet replaced = s;
    replaced.CornerMm = sheets_.Sheets[static_cast<size_t>(row)].CornerMm;
    replaced.Parts = sheets_.Sheets[static_cast<size_t>(row)].Parts;
    // If the kept CornerMm makes the changed layout fail LabelSheetProblem, the corner is reset to
    // 0 so the change can still be saved; Parts are kept as they are.
    if (LabelSheetProblem(replaced))
        replaced.CornerMm = 0;
    next.Sheets[static_cast<size_t>(row)] = replaced;
    if (!Save(next))
        return false;
    FillList(row);
    return true;
}

bool LabelSheetsDialog::DeleteSelected()
{
    const int row = list_->currentRow();
    if (row < 0)
        return false;
    const QString name = sheets_.Sheets[static_cast<size_t>(row)].Name;
    // No is the default answer; only an explicit Yes removes the row.
    if (ShowMessage(this, Question(MessageIcon::Question, kLabelSheetsCaption,
                              QStringLiteral("「%1」を削除しますか？").arg(name), MessageAnswer::No))
        != MessageAnswer::Yes)
        return false;
    UserLabelSheets next = sheets_;
    next.Sheets.erase(next.Sheets.begin() + row);
    if (!Save(next))
        return false;
    // Nothing is selected afterwards, so the form still holds the deleted sheet's values and could
    // add it again.
    FillList(-1);
    return true;
}

int LabelSheetsDialog::ImportFromFile(const QString& path, const QStringList& names)
{
    // Rereads the file at path. Only sheets whose names are in names are considered. Each is
    // checked against next, which grows as sheets are taken, so a sheet is also checked against
    // those taken before it in the same import.
    const LabelTemplates read = ReadLabelTemplateFile(path);
    if (!read.Ok) {
        ShowMessage(this, Notice(MessageIcon::Warning, kLabelSheetsCaption,
                              TwoLines(QStringLiteral("ラベル用紙を読み込めません"), read.Error)));
        return 0;
    }
    UserLabelSheets next = sheets_;
    QStringList refused;
    int added = 0;
    for (const LabelSheet& sheet : read.Sheets) {
        if (!names.contains(sheet.Name))
            continue;
        if (const auto problem = UserLabelSheetProblem(sheet, next.Sheets)) {
            refused << *problem;
            continue;
        }
        next.Sheets.push_back(sheet);
        ++added;
    }
    // Every accepted sheet is written in one Save. If that fails, none are added and 0 is
    // returned; the message has already been shown by Save.
    if (added > 0) {
        if (!Save(next))
            return 0;
        FillList(static_cast<int>(sheets_.Sheets.size()) - 1);
    }
    // The summary appears only when something was refused. It gives the count added and one reason
    // per refused sheet, each on its own line. An import with nothing refused shows no message.
    if (!refused.isEmpty())
        ShowMessage(this, Notice(MessageIcon::Information, kLabelSheetsCaption,
                              TwoLines(QStringLiteral("%1件を登録しました").arg(added), refused.join(QStringLiteral("\r\n")))));
    return added;
}

void LabelSheetsDialog::ImportFromChosenFile()
{
    // The file dialog opens in the first system template folder, or in the home folder when there
    // is none. A cancelled dialog gives an empty path and ends here.
    const QStringList system = SystemLabelTemplateFolders();
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("ラベル用紙ファイル"),
        system.isEmpty() ? QDir::homePath() : system.front(), QStringLiteral("ラベル用紙 (*.xml *.template);;すべて (*)"));
    if (path.isEmpty())
        return;
    const LabelTemplates read = ReadLabelTemplateFile(path);
    // A readable file with no usable sheet is refused here with its own text, since the chooser
    // would be empty.
    if (!read.Ok || read.Sheets.empty()) {
        ShowMessage(this, Notice(MessageIcon::Warning, kLabelSheetsCaption,
                              TwoLines(QStringLiteral("ラベル用紙を読み込めません"),
                                  read.Ok ? QStringLiteral("一つの格子に並ぶ用紙がありません") : read.Error)));
        return;
    }
    // The sheets to take, found by part number or size.
    QDialog chooser(this);
    chooser.setWindowTitle(QStringLiteral("読み込むラベル用紙"));
    auto* search = new QLineEdit(&chooser);
    search->setObjectName(QStringLiteral("TextSearchSheets"));
    search->setPlaceholderText(QStringLiteral("品番・面数・大きさで検索"));
    auto* list = new QListWidget(&chooser);
    list->setObjectName(QStringLiteral("ListImportSheets"));
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (const LabelSheet& s : read.Sheets)
        list->addItem(QStringLiteral("%1（%2）").arg(s.Name, DescribeLabelSheet(s)));
    // Hides each row whose sheet is not among SearchLabelSheets' results, comparing by name. Rows
    // were added in the order of read.Sheets, so row i is read.Sheets[i]. read is captured by
    // reference; chooser.exec() runs inside this function, so read outlives the connection's use.
    const auto filter = [&, list](const QString& query) {
        const std::vector<LabelSheet> found = SearchLabelSheets(query, read.Sheets);
        for (int i = 0; i < list->count(); ++i) {
            const QString name = read.Sheets[static_cast<size_t>(i)].Name;
            list->item(i)->setHidden(std::none_of(found.begin(), found.end(), [&](const LabelSheet& s) { return s.Name == name; }));
        }
    };
    connect(search, &QLineEdit::textChanged, &chooser, filter);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &chooser);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("登録"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
    connect(buttons, &QDialogButtonBox::accepted, &chooser, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &chooser, &QDialog::reject);
    auto* layout = new QVBoxLayout(&chooser);
    layout->addWidget(search);
    layout->addWidget(list, 1);
    layout->addWidget(buttons);
    chooser.resize(480, 420);
    if (chooser.exec() != QDialog::Accepted)
        return;
    // Names, not rows, reach ImportFromFile, so every sheet in the file that bears a chosen name
    // is considered there.
    QStringList names;
    for (const QListWidgetItem* item : list->selectedItems())
        names << read.Sheets[static_cast<size_t>(list->row(item))].Name;
    ImportFromFile(path, names);
}

} // namespace kavrel
