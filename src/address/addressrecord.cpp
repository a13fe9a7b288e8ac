#include "address/addressrecord.h"

#include "address/addressreader.h"
#include "common/widthkana.h"

namespace kavrel {

namespace {

const QByteArray kUtf8Bom("\xEF\xBB\xBF", 3);
const QByteArray kCrLf("\r\n");
constexpr int kFieldLines = 12;      // lines 1..12: postal code .. data 2
constexpr int kHeaderLine = 12;      // 0-based line of the layout header
constexpr int kMemoLine = 22;        // 0-based line of the memo's first line

QString Decode(const QByteArray& bytes, TextEncoding encoding)
{
    return encoding == TextEncoding::Utf8Bom ? QString::fromUtf8(bytes) : DecodeCp932Lenient(bytes);
}

// A line to write: kept bytes, or new text encoded when the whole file's encoding is known.
struct OutLine {
    const RecordLine* Kept = nullptr;
    QString Text;
};

QStringList SplitBreaks(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    return t.split(u'\n');
}

// Fields other than the memo are one line each.
QString OneLine(const QString& value)
{
    return ReplaceLineBreaks(value, QStringLiteral(" "));
}

} // namespace

QString StoredFieldLine(const QString& value)
{
    QString line = value;
    line.replace(u',', QStringLiteral("#$%&"));
    return line;
}

QString ShownFieldValue(const QString& line)
{
    QString value = line;
    value.replace(QStringLiteral("#$%&"), QStringLiteral(","));
    return value;
}

QString HonorificShown(const QString& line)
{
    if (line.isEmpty())
        return QStringLiteral("様");
    return line == u"-" ? QString() : line;
}

bool AddressRecord::Changed() const
{
    return SourceBytes.isEmpty() || Fields != SourceFields || Honorific1 != SourceHonorific1
        || Honorific2 != SourceHonorific2 || Extra != SourceExtra;
}

AddressRecord ParseAddressRecord(const QByteArray& bytes)
{
    AddressRecord r;
    r.SourceBytes = bytes;
    qsizetype start = 0;
    if (bytes.startsWith(kUtf8Bom)) {
        r.SourceEncoding = TextEncoding::Utf8Bom;
        start = kUtf8Bom.size();
    }
    QStringList texts;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        RecordLine line;
        if (end < 0) {
            line.Bytes = bytes.mid(start);
            start = bytes.size();
        } else {
            const bool cr = end > start && bytes[end - 1] == '\r';
            line.Bytes = bytes.mid(start, end - start - (cr ? 1 : 0));
            line.End = cr ? kCrLf : QByteArray("\n");
            start = end + 1;
        }
        line.Text = Decode(line.Bytes, r.SourceEncoding);
        texts << line.Text;
        r.Source.push_back(std::move(line));
    }

    // The fields exactly as merge printing reads them.
    ReadAddressRecordLines(texts, false, r.Fields);
    const int n = static_cast<int>(texts.size());
    r.OlderLayout = n <= kHeaderLine || texts[kHeaderLine] != QStringView(kRecordHeader);
    if (r.OlderLayout) {
        for (int f = kFieldLines; f < FieldMemo; ++f)
            r.Fields[f].clear();
    } else {
        if (n > kMemoLine)
            r.MemoFirst = kMemoLine;
        for (int i = kMemoLine + 1; i < n; ++i) {
            if (texts[i] == u"[TextEnd]") {
                r.TextEnd = i;
                break;
            }
            if (r.SecondMemo < 0 && ToHalfWidth(texts[i]) == u"<ﾒﾓ2>")
                r.SecondMemo = i;
        }
        if (r.TextEnd >= 0) {
            r.HonorificLines = std::min(2, n - r.TextEnd - 1);
            if (r.HonorificLines >= 1) {
                r.SourceHonorific1 = texts[r.TextEnd + 1];
                // A missing second line reads as empty, which merge printing takes for 様.
                r.SourceHonorific2 = r.HonorificLines == 2 ? texts[r.TextEnd + 2] : QString();
            }
            r.SourceExtra = ReadExtraNames(texts.mid(r.TextEnd + 1 + r.HonorificLines));
        }
    }
    r.Extra = r.SourceExtra;
    r.Honorific1 = r.SourceHonorific1;
    r.Honorific2 = r.SourceHonorific2;
    r.SourceFields = r.Fields;
    return r;
}

QByteArray EncodeAddressRecord(const AddressRecord& r)
{
    if (!r.Changed())
        return r.SourceBytes;

    const int n = static_cast<int>(r.Source.size());
    const bool current = n > 0 && !r.OlderLayout;
    std::vector<OutLine> out;
    const auto kept = [&](int i) { out.push_back({&r.Source[static_cast<size_t>(i)], {}}); };
    const auto text = [&](const QString& t) { out.push_back({nullptr, t}); };
    // An unchanged field keeps its line, whatever way it was written.
    const auto field = [&](int f, int line) {
        if (n > line && (current || line < kFieldLines) && r.Fields[f] == r.SourceFields[f])
            kept(line);
        else
            text(StoredFieldLine(OneLine(r.Fields[f])));
    };

    for (int f = 0; f < kFieldLines; ++f)
        field(f, f);
    if (current)
        kept(kHeaderLine);
    else
        text(QString::fromUtf16(kRecordHeader));
    for (int f = kFieldLines; f < FieldMemo; ++f)
        field(f, f + 1);

    const int memoEnd = r.SecondMemo >= 0 ? r.SecondMemo : (r.TextEnd >= 0 ? r.TextEnd : n);
    if (current && r.MemoFirst >= 0 && r.Fields[FieldMemo] == r.SourceFields[FieldMemo]) {
        for (int i = r.MemoFirst; i < memoEnd; ++i)
            kept(i);
    } else {
        for (QString line : SplitBreaks(r.Fields[FieldMemo])) {
            // A memo line may not end the memo early.
            if (line == u"[TextEnd]")
                line = QStringLiteral("［TextEnd］");
            text(StoredFieldLine(line));
        }
    }
    int trailingFrom = n;
    if (current) {
        if (r.SecondMemo >= 0)
            for (int i = r.SecondMemo; i < (r.TextEnd >= 0 ? r.TextEnd : n); ++i)
                kept(i);
        trailingFrom = r.TextEnd >= 0 ? r.TextEnd + 1 + r.HonorificLines : n;
    } else if (n > 0) {
        // The older layout's lines after the fields it uses follow the honorific lines.
        trailingFrom = kFieldLines;
    }
    if (current && r.TextEnd >= 0)
        kept(r.TextEnd);
    else
        text(QStringLiteral("[TextEnd]"));

    // Names 3 and 4 follow the honorific lines; unchanged, their lines stay as they were.
    const bool extraChanged = r.Extra != r.SourceExtra;
    const QStringList extraLines = ExtraNameLines(r.Extra);
    const bool trailing = trailingFrom < n || !extraLines.isEmpty();
    // Tagged lines must not stand where a reader takes the second honorific.
    if (current && r.HonorificLines > 0 && r.Honorific1 == r.SourceHonorific1 && r.Honorific2 == r.SourceHonorific2
        && (r.HonorificLines == 2 || extraLines.isEmpty())) {
        for (int i = 0; i < r.HonorificLines; ++i)
            kept(r.TextEnd + 1 + i);
    } else if (trailing || r.HonorificLines > 0 || r.Honorific1 != u"-" || r.Honorific2 != u"-") {
        text(OneLine(r.Honorific1));
        text(OneLine(r.Honorific2));
    }
    // Changed joint names stand right after the honorifics, before any line we do not know.
    if (extraChanged)
        for (const QString& line : extraLines)
            text(OneLine(line));
    for (int i = trailingFrom; i < n; ++i)
        if (!extraChanged || !IsExtraNameLine(r.Source[static_cast<size_t>(i)].Text))
            kept(i);

    // Kept CP932 bytes stay as they are unless a new line needs UTF-8; a UTF-8 file stays UTF-8.
    TextEncoding encoding = r.SourceEncoding;
    if (encoding == TextEncoding::Cp932)
        for (const OutLine& line : out)
            if (!line.Kept && !FitsCp932(line.Text)) {
                encoding = TextEncoding::Utf8Bom;
                break;
            }
    QByteArray bytes;
    if (encoding == TextEncoding::Utf8Bom)
        bytes = kUtf8Bom;
    for (size_t i = 0; i < out.size(); ++i) {
        const OutLine& line = out[i];
        const bool last = i + 1 == out.size();
        if (line.Kept && encoding == r.SourceEncoding) {
            bytes += line.Kept->Bytes;
            bytes += line.Kept->End.isEmpty() && !last ? kCrLf : line.Kept->End;
            continue;
        }
        const QString& t = line.Kept ? line.Kept->Text : line.Text;
        bytes += encoding == TextEncoding::Utf8Bom ? t.toUtf8() : EncodeCp932(t);
        bytes += (line.Kept && last) ? line.Kept->End : kCrLf;
    }
    return bytes;
}

} // namespace kavrel
