#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The program's text files: CP932 (Microsoft's table) with CR LF line ends, so that files
// move between systems unchanged. A file whose characters CP932 cannot all hold is written
// whole as UTF-8 with a byte-order mark instead, so nothing is ever lost. Readers accept both,
// and LF-only line ends.
namespace kavrel {

enum class TextEncoding { Cp932, Utf8Bom };

// Strict conversions: ok is false when a byte sequence or a character has no mapping.
QString DecodeCp932(const QByteArray& bytes, bool* ok = nullptr);

// Never fails: a byte sequence without a mapping becomes U+FFFD. For files written by other
// programs, which must be read as far as they make sense.
QString DecodeCp932Lenient(const QByteArray& bytes);
QByteArray EncodeCp932(const QString& text, bool* ok = nullptr);

// True when every byte sequence of bytes has a CP932 mapping; checked in pieces, without
// decoding the whole.
bool IsCp932(QByteArrayView bytes);

// True when every character of text survives a trip through CP932 unchanged.
bool FitsCp932(const QString& text);

// Every line break of text (CR LF, a lone CR or a lone LF) replaced by replacement.
QString ReplaceLineBreaks(const QString& text, const QString& replacement);

// Each line followed by CR LF; CP932 when every line fits, UTF-8 with a byte-order mark otherwise.
QByteArray EncodeTextLines(const QStringList& lines, TextEncoding* used = nullptr);
// The same for a text whose lines already end in CR LF.
QByteArray EncodeText(const QString& whole, TextEncoding* used = nullptr);

struct DecodedText {
    bool Ok = false;
    QStringList Lines;   // without line ends; a final line end does not start another line
    TextEncoding Encoding = TextEncoding::Cp932;
};

// Splits at CR LF or LF. Fails when the bytes are not valid in their encoding.
DecodedText DecodeTextLines(const QByteArray& bytes);

struct TextFileResult {
    bool Ok = false;
    QString Error;
    QStringList Lines;
};

// Reads a whole text file of the program.
TextFileResult ReadTextFile(const QString& path);

// EncodeTextLines written as an output file (common/outputfile.h): whole or not at all, an
// older file left as it was on failure.
bool WriteTextFile(const QString& path, const QStringList& lines, QString* error = nullptr);

} // namespace kavrel
