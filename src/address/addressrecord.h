#pragma once

#include "address/mergefields.h"
#include "common/textfile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// One address record file as the address book edits it: the fields the form shows, and every
// line of the file it does not show, kept byte for byte for writing back.
namespace kavrel {

// The honorific choices of the form; an honorific line may also hold any other text.
inline constexpr char16_t kHonorificNone[] = u"-";

struct RecordLine {
    QByteArray Bytes;   // as in the file, without the line end
    QByteArray End;     // "\r\n", "\n", or "" for a last line without one
    QString Text;       // decoded
};

struct AddressRecord {
    // What the form shows: "," where the file has "#$%&", memo lines joined by CR LF (the
    // second memo not included), honorific lines as stored ("" stands for 様, "-" for none).
    MergeTexts Fields;
    QString Honorific1 = QString::fromUtf16(kHonorificNone);
    QString Honorific2 = QString::fromUtf16(kHonorificNone);
    bool OlderLayout = false;   // line 13 is not the header: only lines 1..12 carry fields
    ExtraNames Extra;           // names 3 and 4, their honorifics, the company's honorific

    // The file as read (empty for a new record) and what was read from it.
    QByteArray SourceBytes;
    TextEncoding SourceEncoding = TextEncoding::Cp932;
    std::vector<RecordLine> Source;
    MergeTexts SourceFields;
    QString SourceHonorific1 = QString::fromUtf16(kHonorificNone);
    QString SourceHonorific2 = QString::fromUtf16(kHonorificNone);
    ExtraNames SourceExtra;
    int MemoFirst = -1;          // line of the memo's first line (current layout)
    int SecondMemo = -1;         // line of "<ﾒﾓ2>", -1 when none
    int TextEnd = -1;            // line of "[TextEnd]", -1 when the file ends without one
    int HonorificLines = 0;      // 0, 1 or 2 lines after "[TextEnd]"

    bool Changed() const;
};

// The honorific a stored line gives, as the merge prints it: "" -> "様", "-" -> "".
QString HonorificShown(const QString& line);

// Reads a record from the bytes of its file (CP932 or UTF-8 with a byte-order mark; CR LF or LF).
AddressRecord ParseAddressRecord(const QByteArray& bytes);

// The bytes to write for record. An unchanged record gives its source bytes back; a changed one
// keeps the lines the form does not show as they were (an older-layout record becomes the
// current layout). CP932 when every character fits (a UTF-8 file stays UTF-8), else UTF-8 with
// a byte-order mark.
QByteArray EncodeAddressRecord(const AddressRecord& record);

// Form text to a field line and back: "," is stored as "#$%&".
QString StoredFieldLine(const QString& value);
QString ShownFieldValue(const QString& line);

} // namespace kavrel
