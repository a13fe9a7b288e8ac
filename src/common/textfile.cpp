/*
 * Converts the program's text files between bytes and lines. Reading takes the whole file, decodes
 * it as UTF-8 when the bytes start with a byte-order mark and as strict CP932 otherwise, then
 * splits the text at LF, dropping a CR just before it. Writing joins the lines with CR LF and
 * keeps CP932 only when the encoded bytes decode back to the same text; otherwise it writes UTF-8
 * after a mark. The strict conversions share one ICU converter per thread, reset before each use
 * because it keeps state from the last call. The lenient decoder opens a converter of its own.
 */
#include "common/textfile.h"

#include "common/outputfile.h"
#include "common/regularfile.h"

#include <QFile>
#include <QFileInfo>

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <iterator>
#include <memory>

namespace kavrel {

namespace {

// Lets unique_ptr close an ICU converter when it goes: at the end of the thread for the shared
// one, or on leaving DecodeCp932Lenient.
struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};

// One converter per thread: opening is cheap but not free, and files are read often.
UConverter* Cp932Converter()
{
    // Built once per thread, on the first call. A failed open leaves it null for the rest of the
    // thread, and from then on every strict conversion on that thread reports failure.
    thread_local std::unique_ptr<UConverter, ConverterCloser> converter = [] {
        UErrorCode status = U_ZERO_ERROR;
        // "windows-31j" is Microsoft's table: 0x8160 <-> U+FF5E, 0x817C <-> U+FF0D, 0x815C <-> U+2015.
        UConverter* c = ucnv_open("windows-31j", &status);
        if (U_FAILURE(status))
            return std::unique_ptr<UConverter, ConverterCloser>();
        // The stop callbacks turn an unmapped byte sequence or character into an error instead of
        // a substitute, and no fallback mapping is taken, so a strict conversion is either exact
        // or fails.
        ucnv_setToUCallBack(c, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
        ucnv_setFromUCallBack(c, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
        ucnv_setFallback(c, false);
        return std::unique_ptr<UConverter, ConverterCloser>(c);
    }();
    return converter.get();
}

const QByteArray kUtf8Bom("\xEF\xBB\xBF", 3);

} // namespace

QString DecodeCp932(const QByteArray& bytes, bool* ok)
{
    UConverter* c = Cp932Converter();
    if (!c) {
        if (ok)
            *ok = false;
        return {};
    }
    // Clears whatever the last call on this thread left in the shared converter, such as a lead
    // byte still waiting for its second byte.
    ucnv_resetToUnicode(c);
    QString out(bytes.size() + 1, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t len = ucnv_toUChars(c, reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
        bytes.constData(), static_cast<int32_t>(bytes.size()), &status);
    // The warning means the text filled the buffer exactly and left no room for a terminating NUL.
    // The text itself is whole, so it counts as success.
    const bool good = U_SUCCESS(status) || status == U_STRING_NOT_TERMINATED_WARNING;
    if (ok)
        *ok = good;
    if (!good)
        return {};
    // len counts the units written, without the NUL; the uninitialised rest of the buffer is cut
    // off.
    out.truncate(len);
    return out;
}

QString DecodeCp932Lenient(const QByteArray& bytes)
{
    bool ok = false;
    QString strict = DecodeCp932(bytes, &ok);
    if (ok)
        return strict;
    UErrorCode status = U_ZERO_ERROR;
    // A converter of its own, so the substitute callback set below never reaches the shared strict
    // converter.
    std::unique_ptr<UConverter, ConverterCloser> c(ucnv_open("windows-31j", &status));
    // If even this open fails, each byte becomes the character with the same code, so something is
    // still returned.
    if (U_FAILURE(status))
        return QString::fromLatin1(bytes);
    ucnv_setToUCallBack(c.get(), UCNV_TO_U_CALLBACK_SUBSTITUTE, nullptr, nullptr, nullptr, &status);
    // Every byte gives at most one UTF-16 unit, a substitution included.
    QString out(bytes.size() + 1, Qt::Uninitialized);
    // Cleared so that the outcome of the conversion alone decides the check below.
    status = U_ZERO_ERROR;
    const int32_t len = ucnv_toUChars(c.get(), reinterpret_cast<UChar*>(out.data()),
        static_cast<int32_t>(out.size()), bytes.constData(), static_cast<int32_t>(bytes.size()), &status);
    if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING)
        return QString::fromLatin1(bytes);
    out.truncate(len);
    return out;
}

bool IsCp932(QByteArrayView bytes)
{
    UConverter* c = Cp932Converter();
    if (!c)
        return false;
    ucnv_resetToUnicode(c);
    // The buffer is overwritten on each pass. Only whether the conversion succeeds matters, not
    // the text, so memory use stays the same for any input size.
    UChar buffer[16384];
    const char* source = bytes.data();
    const char* const end = source + bytes.size();
    for (;;) {
        UChar* target = buffer;
        UErrorCode status = U_ZERO_ERROR;
        // source moves forward across calls, so after an overflow the next pass resumes where the
        // last one stopped. For example, 40000 single-byte characters take three passes of at most
        // 16384 units. Because flush is true, a lead byte left unmatched at the end counts as an
        // error.
        ucnv_toUnicode(c, &target, buffer + std::size(buffer), &source, end, nullptr, true, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR)
            continue;
        // Reset again, even after a failure, so the next user of the shared converter sees none of
        // this call's state.
        ucnv_resetToUnicode(c);
        return U_SUCCESS(status);
    }
}

QByteArray EncodeCp932(const QString& text, bool* ok)
{
    UConverter* c = Cp932Converter();
    if (!c) {
        if (ok)
            *ok = false;
        return {};
    }
    ucnv_resetFromUnicode(c);
    // Two bytes per UTF-16 unit is the most CP932 needs, and the extra byte leaves room for the
    // NUL, as in DecodeCp932.
    QByteArray out(text.size() * 2 + 1, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t len = ucnv_fromUChars(c, out.data(), static_cast<int32_t>(out.size()),
        reinterpret_cast<const UChar*>(text.constData()), static_cast<int32_t>(text.size()), &status);
    const bool good = U_SUCCESS(status) || status == U_STRING_NOT_TERMINATED_WARNING;
    if (ok)
        *ok = good;
    if (!good)
        return {};
    out.truncate(len);
    return out;
}

bool FitsCp932(const QString& text)
{
    bool ok = false;
    const QByteArray bytes = EncodeCp932(text, &ok);
    if (!ok)
        return false;
    bool back = false;
    // This is the same round trip that EncodeText makes before it keeps CP932.
    return DecodeCp932(bytes, &back) == text && back;
}

QString ReplaceLineBreaks(const QString& text, const QString& replacement)
{
    // A text without any break comes back as it is, with no copy made.
    if (!text.contains(u'\r') && !text.contains(u'\n'))
        return text;
    QString out = text;
    // CR LF is replaced first, then the lone CRs, so every break is a single LF before the last
    // step; in the other order, CR LF would become two breaks. For example, "a\r\nb\rc" becomes
    // "a\nb\nc", and then "a;b;c" with ";" as the replacement.
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(u'\r', u'\n');
    out.replace(QStringLiteral("\n"), replacement);
    return out;
}

QByteArray EncodeTextLines(const QStringList& lines, TextEncoding* used)
{
    QString whole;
    // Two more units per line leave room for CR LF, so the joined text is allocated once. An empty
    // list gives an empty text, which encodes as CP932 with no bytes.
    qsizetype total = 0;
    for (const QString& line : lines)
        total += line.size() + 2;
    whole.reserve(total);
    for (const QString& line : lines) {
        whole += line;
        whole += QStringLiteral("\r\n");
    }
    return EncodeText(whole, used);
}

QByteArray EncodeText(const QString& whole, TextEncoding* used)
{
    bool ok = false;
    const QByteArray cp932 = EncodeCp932(whole, &ok);
    if (ok) {
        bool back = false;
        // Only mappings that read back unchanged count; otherwise a character would be altered.
        if (DecodeCp932(cp932, &back) == whole && back) {
            if (used)
                *used = TextEncoding::Cp932;
            return cp932;
        }
    }
    if (used)
        *used = TextEncoding::Utf8Bom;
    // Every line is written as UTF-8 even when most would fit CP932: a file has one encoding
    // throughout.
    return kUtf8Bom + whole.toUtf8();
}

DecodedText DecodeTextLines(const QByteArray& bytes)
{
    DecodedText result;
    QString whole;
    if (bytes.startsWith(kUtf8Bom)) {
        // The mark itself is not part of the text.
        const QByteArray body = bytes.mid(3);
        whole = QString::fromUtf8(body);
        // A lossless decode re-encodes to the same bytes; anything else held invalid sequences.
        if (whole.toUtf8() != body)
            return result;
        result.Encoding = TextEncoding::Utf8Bom;
    } else {
        bool ok = false;
        whole = DecodeCp932(bytes, &ok);
        if (!ok)
            return result;
        result.Encoding = TextEncoding::Cp932;
    }
    qsizetype start = 0;
    const qsizetype n = whole.size();
    // Each LF ends a line, and a CR just before it is dropped, while a lone CR stays in the line.
    // For example, "a\n\nb" gives "a", "" and "b".
    for (qsizetype i = 0; i < n; ++i) {
        if (whole[i] == u'\n') {
            qsizetype end = i;
            if (end > start && whole[end - 1] == u'\r')
                --end;
            result.Lines.append(whole.mid(start, end - start));
            start = i + 1;
        }
    }
    // The text after the last LF becomes a line of its own. When the text ends in LF, start equals
    // n and no empty line is added, so "a\r\nb\n" gives just "a" and "b", and empty bytes give Ok
    // with no lines.
    if (start < n)
        result.Lines.append(whole.mid(start));
    result.Ok = true;
    return result;
}

TextFileResult ReadTextFile(const QString& path)
{
    TextFileResult result;
    // Refused before the open, which for a FIFO would block waiting for a writer.
    if (!IsRegularFile(path)) {
        result.Error = QStringLiteral("通常のファイルではありません");
        return result;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        result.Error = f.errorString();
        return result;
    }
    const QByteArray bytes = f.readAll();
    // readAll returns what it got even when the read fails part way, so the device's error decides
    // the outcome, not the size of bytes.
    if (f.error() != QFileDevice::NoError) {
        result.Error = f.errorString();
        return result;
    }
    DecodedText decoded = DecodeTextLines(bytes);
    if (!decoded.Ok) {
        // Both encodings fail with the same message, and the encoding that was found is not passed
        // on to the caller.
        result.Error = QStringLiteral("文字コードを解釈できません");
        return result;
    }
    result.Ok = true;
    result.Lines = std::move(decoded.Lines);
    return result;
}

bool WriteTextFile(const QString& path, const QStringList& lines, QString* error)
{
    // All the lines are encoded before anything is written, so the lines together decide the
    // file's encoding.
    return WriteOutputFile(path, EncodeTextLines(lines), error);
}

} // namespace kavrel
