#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <functional>
#include <utility>
#include <vector>

// Splitting comma- or tab-separated files into rows and fields, as bytes. The separator, the
// quote and the line ends are ASCII bytes that neither UTF-8 nor CP932 uses inside a
// character, so the rows split as they would after decoding, and each field is decoded alone.
namespace kavrel {

// One row: its fields, each a piece of Bytes.
struct CsvRow {
    QByteArray Bytes;
    std::vector<std::pair<qsizetype, qsizetype>> Fields;   // start, length

    size_t Size() const { return Fields.size(); }
    QByteArrayView Field(size_t k) const
    {
        return QByteArrayView(Bytes.constData() + Fields[k].first, Fields[k].second);
    }
};

struct CsvSplitOptions {
    char Separator = ',';
    // A field keeps at most this many bytes; all when negative.
    qsizetype Keep = -1;
    // RFC 4180: a quoted field may hold line breaks (kept as CR LF). Without it every line is a
    // row of its own and a quote still open at the line end closes there.
    bool LineBreaksInQuotes = true;
};

// Calls row for every row but blank lines, with the line it starts on (1 = the first); row
// returns false to stop. "" in a quoted field is one quote; what follows a closing quote up to
// the separator belongs to the field. Fails on a quote still open at the end of the text (only
// where line breaks may be quoted); *errorLine is then the line where its field began.
bool SplitCsvRows(QByteArrayView text, const CsvSplitOptions& options,
    const std::function<bool(const CsvRow& row, int line)>& row, int* errorLine = nullptr);

} // namespace kavrel
