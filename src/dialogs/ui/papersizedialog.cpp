/*
 * The page size dialog: choosing a standard size fills the two fields, and every field change
 * redraws the scaled preview. A close request is refused with a warning until CheckPaperSize
 * accepts both fields. The caller fills the fields, shows the dialog and reads the rounded values
 * back.
 */
#include "dialogs/ui/papersizedialog.h"

#include "common/ui/messagebox.h"
#include "dialogs/papersize.h"
#include "common/numbers.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>

namespace kavrel {

namespace {

constexpr int kAreaSize = 140;   // preview area; an A3 page is 85 x 120 pixels in it

} // namespace

PaperSizeDialog::PaperSizeDialog(QWidget* mainWindow)
    : FixedDialog(mainWindow)
{
    setWindowTitle(kPaperSizeCaption);
    setFixedSize(262, 196);

    combo1_ = new QComboBox(this);
    combo1_->setObjectName(QStringLiteral("Combo1"));
    QFont fixed(kPaperListFontName);
    // The list relies on fixed columns, so the hint asks for a fixed-pitch fallback if the named
    // font is missing.
    fixed.setStyleHint(QFont::TypeWriter);
    fixed.setPointSizeF(9);
    combo1_->setFont(fixed);
    combo1_->setGeometry(8, 8, 246, 24);
    combo1_->addItems(PaperListEntries());
    // 21 rows show the heading and all 20 sizes without scrolling.
    combo1_->setMaxVisibleItems(21);
    combo1_->setCurrentIndex(0);

    auto* widthLabel = new QLabel(QStringLiteral("横"), this);
    widthLabel->setGeometry(8, 48, 20, 24);
    widthField_ = new QLineEdit(this);
    widthField_->setObjectName(QStringLiteral("Text1_0"));
    widthField_->setGeometry(28, 48, 64, 24);
    auto* heightLabel = new QLabel(QStringLiteral("縦"), this);
    heightLabel->setGeometry(8, 80, 20, 24);
    heightField_ = new QLineEdit(this);
    heightField_->setObjectName(QStringLiteral("Text1_1"));
    heightField_->setGeometry(28, 80, 64, 24);

    picture1_ = new QFrame(this);
    picture1_->setObjectName(QStringLiteral("Picture1"));
    picture1_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    picture1_->setLineWidth(1);
    const int border = picture1_->frameWidth();
    // The frame border is added on each side, so the inner contents rectangle is exactly kAreaSize
    // square, the area PaperPreviewRect centres in.
    picture1_->setGeometry(106, 44, kAreaSize + 2 * border, kAreaSize + 2 * border);
    picture1_->setBackgroundRole(QPalette::Mid);
    picture1_->setAutoFillBackground(true);

    label1_ = new QFrame(picture1_);
    label1_->setObjectName(QStringLiteral("Label1"));
    label1_->setFrameStyle(QFrame::Box | QFrame::Plain);
    label1_->setLineWidth(1);
    label1_->setBackgroundRole(QPalette::Window);
    label1_->setAutoFillBackground(true);

    // activated fires for every user choice, even of the entry already shown, so choosing it again
    // refills edited fields.
    connect(combo1_, &QComboBox::activated, this, &PaperSizeDialog::ChooseEntry);
    connect(widthField_, &QLineEdit::textChanged, this, &PaperSizeDialog::UpdatePreview);
    connect(heightField_, &QLineEdit::textChanged, this, &PaperSizeDialog::UpdatePreview);
    UpdatePreview();
}

void PaperSizeDialog::SetPaperSize(float widthMm, float heightMm)
{
    widthField_->setText(ShortestFloat(widthMm));
    heightField_->setText(ShortestFloat(heightMm));
}

void PaperSizeDialog::ShowModal() { exec(); }

int PaperSizeDialog::PaperWidthValue() const { return PaperFieldValue(widthField_->text()); }
int PaperSizeDialog::PaperHeightValue() const { return PaperFieldValue(heightField_->text()); }

void PaperSizeDialog::ChooseEntry(int index)
{
    QString width;
    QString height;
    // The heading entry leaves the fields as typed. On a size entry, setText emits textChanged,
    // which redraws the preview.
    if (!PaperEntryTexts(PaperListEntries(), index, width, height))
        return;
    widthField_->setText(width);
    heightField_->setText(height);
}

void PaperSizeDialog::UpdatePreview()
{
    const QRect inner = picture1_->contentsRect();
    // Passing the previous rectangle lets a negative size keep the last drawn size. The result is
    // in inner pixels, so it is shifted by the contents' top-left into picture1_'s coordinates,
    // which include the border.
    preview_ = PaperPreviewRect(widthField_->text(), heightField_->text(), inner.size(), preview_);
    label1_->setGeometry(preview_.translated(inner.topLeft()));
}

// The dialog hides only with a valid size.
bool PaperSizeDialog::MayHide()
{
    if (const std::optional<Message> refusal = CheckPaperSize(widthField_->text(), heightField_->text())) {
        // The warning is shown over this dialog, and false keeps it open with the fields as typed.
        ShowMessage(this, *refusal);
        return false;
    }
    return true;
}

} // namespace kavrel
