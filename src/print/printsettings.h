#pragma once

#include <QString>
#include <QStringList>

// What the print dialog holds for a print run, as texts the way the user typed them, and how the
// print job reads them.
namespace kavrel {

inline const QString kPrintDialogCaption = QStringLiteral("印刷");
inline const QString kNoPrinterMessage =
    QStringLiteral("プリンタが接続されていないか、プリンタドライバがインストールされていません");
inline const QString kPrintFailedMessage = QStringLiteral("印刷できませんでした");

// Result codes of the print dialog (its hidden LabelBool).
inline const QString kPrintResultStart = QStringLiteral("0");
inline const QString kPrintResultCancel = QStringLiteral("1");

constexpr int kMaxCopies = 100;
constexpr int kOffsetListMin = -10;
constexpr int kOffsetListMax = 10;
constexpr int kCopiesMaxLength = 3;
// Frames print this far up and left of their place unless the offsets make up for it.
constexpr float kPrintOffsetBiasMm = 2;

// "-10" .. "10", the entries of both offset lists.
QStringList OffsetListEntries();

// The copy count a job prints: the text's leading number rounded (halves to even), at least 1,
// at most kMaxCopies. "2.5" -> 2, "3.5" -> 4, "" -> 1, "250" -> 100.
int CopyCount(const QString& text);

// The offset a job prints with: the text's leading number less 2 mm. "abc" -> -2.
float PrintOffsetMm(const QString& text);

// The copy buttons: the text's number plus delta in its shortest form, "1" when that is below 1.
// "abc" + 1 -> "1", "2.5" + 1 -> "3.5", "1" - 1 -> "1". No upper limit.
QString StepCopiesText(const QString& text, int delta);

// The copy text when the dialog ends: full-width characters to half-width, "1" when its number
// is below 1. "３" -> "3", "0" -> "1", "" -> "1".
QString NormalizeCopiesText(const QString& text);

// The texts a print job reads.
struct PrintSettings {
    QString Copies = QStringLiteral("1");
    QString OffsetLeft = QStringLiteral("0");
    QString OffsetTop = QStringLiteral("0");
};

} // namespace kavrel
