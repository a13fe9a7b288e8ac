/*
 * Builds the text-frame editing dialog and moves one frame's values between a Document slot and
 * its widgets. FillTextFrameEditor sets the paper size and passes the slot's record through
 * FillTextFrameValues to SetValues. StoreTextFrameEditor writes Values back into the same slot.
 * SetValues remembers what it filled: the raw text, the text as the box shows it, the layout code
 * and the flag text. Values can then return each untouched part exactly as it came. A font name
 * the system does not list is kept as an extra first entry, tracked by foreignFont_ and
 * hasForeignFont_.
 */
#include "dialogs/ui/textframeeditor.h"

#include "dialogs/fontnames.h"
#include "dialogs/ui/colorbutton.h"
#include "dialogs/ui/editoricons.h"
#include "render/fonts.h"
#include "render/frameoptions.h"

#include <QAction>
#include <QButtonGroup>
#include <QMenu>
#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QToolButton>

namespace kavrel {

namespace {

// Takes every family from Qt's font database except private ones, and FontListEntries then builds
// the list entries using the Japanese names.
QStringList ScreenFonts(const QHash<QString, QString>& japaneseNames)
{
    QStringList families;
    for (const QString& family : QFontDatabase::families()) {
        if (!QFontDatabase::isPrivateFamily(family))
            families << family;
    }
    return FontListEntries(families, japaneseNames);
}

// The text box shows line feeds; the record keeps CR LF.
QString ToEditorText(const QString& text)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown;
}

// Example: "a\nb" is stored as "a\r\nb", the reverse of ToEditorText.
QString FromEditorText(const QString& text)
{
    QString stored = text;
    stored.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return stored;
}

// Makes a checkable 33 by 33 tool button with a 24-pixel icon at (x, y); it is used for both the
// style toggles and the layout choices.
QToolButton* ToggleButton(QWidget* parent, const QString& name, const QIcon& icon, int x, int y)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setCheckable(true);
    button->setIcon(icon);
    button->setIconSize(QSize(24, 24));
    button->setGeometry(x, y, 33, 33);
    return button;
}

} // namespace

TextFrameEditor::TextFrameEditor(QWidget* mainWindow, const QString& mainWindowFontName)
    : EditorWindow(mainWindow, QStringLiteral("文字枠-編集"), 576, 272)
{
    japaneseNames_ = FontconfigJapaneseNames();
    systemFonts_ = ScreenFonts(japaneseNames_);
    AddLabel(QStringLiteral("フォント"), 8, 24, 190);
    comboFontName_ = AddCombo(QStringLiteral("ComboFontName"), 8, 24, 193, 27, false, systemFonts_);
    AddLabel(QStringLiteral("フォントサイズ"), 208, 24, 80);
    comboFontSize_ = AddCombo(QStringLiteral("ComboFontSize"), 208, 24, 65, 27, true, FontSizeEntries());
    AddPlacementBoxes(TextWidthEntries(), TextHeightEntries());

    AddLabel(QStringLiteral("文字色"), 8, 72, 60);
    commandColor_ = new ColorButton(this);
    commandColor_->setObjectName(QStringLiteral("CommandColor"));
    commandColor_->setGeometry(8, 72, 57, 33);

    // The order here is bold, italic, underline, and SetValues and Values index check1_ in the
    // same order.
    const QIcon toggleIcons[] = {BoldIcon(), ItalicIcon(), UnderlineIcon()};
    for (int k = 0; k < 3; ++k)
        check1_[k] = ToggleButton(this, QStringLiteral("Check1_%1").arg(k), toggleIcons[k], 72 + 32 * k, 72);

    AddLabel(QStringLiteral("レイアウト"), 176, 72, 120);
    layoutGroup_ = new QButtonGroup(this);
    layoutGroup_->setExclusive(true);
    const QString layoutTips[] = {QStringLiteral("左揃え"), QStringLiteral("中央揃え"), QStringLiteral("右揃え"),
        QStringLiteral("均等割付"), QStringLiteral("郵便番号枠"), QStringLiteral("縦書き"),
        QStringLiteral("縦書き（漢数字）"), QStringLiteral("カスタマバーコード"), QStringLiteral("連名（横書き）"),
        QStringLiteral("連名（縦書き）")};
    // Keeps the tooltip list as long as optionLayout_, so layoutTips[k] is never read past its
    // end.
    static_assert(std::size(layoutTips) == std::tuple_size_v<decltype(optionLayout_)>);
    for (int k = 0; k < static_cast<int>(optionLayout_.size()); ++k) {
        optionLayout_[k] = ToggleButton(this, QStringLiteral("OptionLayout_%1").arg(k), LayoutIcon(k), 176 + 32 * k, 72);
        optionLayout_[k]->setToolTip(layoutTips[k]);
        // Each button's id is its layout code, so checkedId in Values yields the code directly.
        layoutGroup_->addButton(optionLayout_[k], k);
    }

    // The choices of the kanji-numeral and fitted layouts.
    commandOptions_ = new QToolButton(this);
    commandOptions_->setObjectName(QStringLiteral("CommandOptions"));
    commandOptions_->setText(QStringLiteral("詳細"));
    commandOptions_->setToolTip(QStringLiteral("漢数字・番地の書き方、長い行の長体"));
    commandOptions_->setGeometry(504, 72, 65, 33);
    commandOptions_->setPopupMode(QToolButton::InstantPopup);
    auto* options = new QMenu(commandOptions_);
    const auto option = [&](const QString& text) {
        QAction* a = options->addAction(text);
        a->setCheckable(true);
        return a;
    };
    numbersAsValues_ = option(QStringLiteral("漢数字を位取りで書く（百三）"));
    chomeBanGo_ = option(QStringLiteral("番地を丁目・番・号で書く（一丁目二番三号）"));
    noNarrowing_ = option(QStringLiteral("長い行を長体にせず文字を小さくする"));
    commandOptions_->setMenu(options);

    text1_ = new QPlainTextEdit(this);
    text1_->setObjectName(QStringLiteral("Text1"));
    text1_->setFont(EditorFont());
    text1_->setGeometry(8, 112, 561, 153);
    text1_->setTabChangesFocus(true);

    textFlag_ = new QLineEdit(this);
    textFlag_->setObjectName(QStringLiteral("TextFlag"));
    textFlag_->hide();

    comboFontSize_->setCurrentIndex(kInitialFontSizeIndex);
    // Listed under its Japanese name, the main window's font shows as it is named.
    SelectFont(mainWindowFontName);
    // Layout 0 starts pressed, so checkedId stays at or above 0 until SetValues meets a code that
    // has no button.
    optionLayout_[0]->setChecked(true);
}

void TextFrameEditor::SelectFont(const QString& name)
{
    // A template may name a font this system lacks (a Windows font, most often). It is shown with
    // the font that draws it, and kept unless the user picks another, as an extra entry at the top.
    const bool known = systemFonts_.contains(name);
    // An existing extra entry is removed when the new name is on the system list or is a different
    // foreign name; the same foreign name keeps its entry.
    if (hasForeignFont_ && (known || foreignFont_ != name)) {
        comboFontName_->removeItem(0);
        hasForeignFont_ = false;
    }
    // At most one extra entry exists, and it is always at index 0.
    if (!known && !hasForeignFont_) {
        foreignFont_ = name;
        hasForeignFont_ = true;
        // A family installed under the very name (the list shows its Japanese name) needs no note.
        const QString drawn = DrawnFamily(name);
        // If DrawnFamily returns the name itself (ignoring case), the entry is just the name.
        // Otherwise ForeignFontEntry pairs the name with the drawing family, using that family's
        // Japanese name when japaneseNames_ has one.
        comboFontName_->insertItem(0, drawn.compare(name, Qt::CaseInsensitive) == 0
                ? name
                : ForeignFontEntry(name, japaneseNames_.value(drawn, drawn)));
    }
    // A listed name is looked up by exact, case-sensitive match; any other name selects the extra
    // entry at index 0.
    comboFontName_->setCurrentIndex(
        known ? comboFontName_->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive) : 0);
}

void TextFrameEditor::SetValues(const TextFrameEditorValues& v)
{
    text1_->setPlainText(ToEditorText(v.Text));
    // The box turns a lone CR (and U+2028) into a line break; a text the user leaves alone
    // goes back exactly as it came.
    filledText_ = v.Text;
    filledShown_ = text1_->toPlainText();
    SelectFont(v.FontName);
    // kAutomaticFontSize selects the first list entry instead of writing its text into the box.
    if (v.FontSizeText == kAutomaticFontSize)
        comboFontSize_->setCurrentIndex(0);
    else
        comboFontSize_->setEditText(v.FontSizeText);
    commandColor_->SetFaceColor(v.Color);
    // Kept so that Values can return a layout code that has no button.
    filledLayout_ = v.Layout;
    if (v.Layout >= 0 && v.Layout < static_cast<int>(optionLayout_.size())) {
        optionLayout_[v.Layout]->setChecked(true);
    } else {
        // No button for this code: none is pressed and the code passes through.
        layoutGroup_->setExclusive(false);
        for (QToolButton* b : optionLayout_)
            b->setChecked(false);
        layoutGroup_->setExclusive(true);
    }
    check1_[0]->setChecked(v.Bold);
    check1_[1]->setChecked(v.Italic);
    check1_[2]->setChecked(v.Underline);
    textFlag_->setText(v.FlagText);
    // The three menu checks mirror the options FrameOptionsOf finds in the flag text. The flag
    // text itself stays in the hidden textFlag_ so that Values can compare against it.
    const FrameOptions o = FrameOptionsOf(v.FlagText);
    numbersAsValues_->setChecked(o.NumbersAsValues);
    chomeBanGo_->setChecked(o.ChomeBanGo);
    noNarrowing_->setChecked(o.NoSqueeze);
    SetPlacement(v.Placement);
}

TextFrameEditorValues TextFrameEditor::Values() const
{
    TextFrameEditorValues v;
    const QString shown = text1_->toPlainText();
    // If the box still shows what SetValues put there, the filled text comes back exactly, lone
    // CRs included. Otherwise every line break is written as CR LF.
    v.Text = shown == filledShown_ ? filledText_ : FromEditorText(shown);
    // The extra entry stands for the name exactly as the template has it.
    v.FontName = hasForeignFont_ && comboFontName_->currentIndex() == 0 ? foreignFont_ : comboFontName_->currentText();
    v.FontSizeText = comboFontSize_->currentText();
    v.Color = commandColor_->FaceColor();
    const int checked = layoutGroup_->checkedId();
    // checkedId is -1 when no button is pressed. SetValues leaves the buttons that way only for an
    // unknown code, and that code is then returned as it was filled.
    v.Layout = checked >= 0 ? checked : filledLayout_;
    v.Bold = check1_[0]->isChecked();
    v.Italic = check1_[1]->isChecked();
    v.Underline = check1_[2]->isChecked();
    // The flag text as it came when the choices are as they came.
    const FrameOptions chosen{numbersAsValues_->isChecked(), chomeBanGo_->isChecked(), noNarrowing_->isChecked()};
    // Options are compared after parsing, not as text, so an unchanged choice never rewrites the
    // flag text. A changed choice goes through WithFrameOptions.
    v.FlagText = FrameOptionsOf(textFlag_->text()) == chosen ? textFlag_->text() : WithFrameOptions(textFlag_->text(), chosen);
    v.Placement = Placement();
    return v;
}

void TextFrameEditor::FillTextFrameEditor(const Document& doc, int slot, QPointF surfaceOriginMm)
{
    SetPaperSize(doc.PaperWidthMm, doc.PaperHeightMm);
    SetValues(FillTextFrameValues(doc.Frames[slot], surfaceOriginMm));
}

void TextFrameEditor::StoreTextFrameEditor(Document& doc, int slot) const
{
    StoreTextFrameValues(Values(), doc.Frames[slot]);
}

void TextFrameEditor::FocusText()
{
    text1_->setFocus(Qt::OtherFocusReason);
    // Moving the cursor to the end lets the user carry on typing after the existing text.
    text1_->moveCursor(QTextCursor::End);
}

void TextFrameEditor::showEvent(QShowEvent* event)
{
    EditorWindow::showEvent(event);
    // Focus is set both when the window is shown and on each activation, so coming back to the
    // window also lands in the text box.
    FocusText();
}

bool TextFrameEditor::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        FocusText();
    // The event is always passed on, so the base class still handles activation as usual.
    return EditorWindow::event(event);
}

} // namespace kavrel
