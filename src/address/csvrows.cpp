/*
 * Splits CSV text into rows of byte fields, one field per pass of the main loop. Each finished row
 * goes to the row callback with the line it starts on, while line counts every line end, those
 * inside quoted fields too. Bytes and field spans are reused from row to row and cleared after
 * each call.
 */
#include "address/csvrows.h"

#include <algorithm>

namespace kavrel {

namespace {

bool IsLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

} // namespace

bool SplitCsvRows(QByteArrayView text, const CsvSplitOptions& options,
    const std::function<bool(const CsvRow& row, int line)>& row, int* errorLine)
{
    const char separator = options.Separator;
    const qsizetype keep = options.Keep;
    const char* p = text.data();
    const char* const end = p + text.size();
    int line = 1;
    int rowLine = 1;
    CsvRow raw;
    bool quotedSeen = false;
    // Looping on p equal to end lets text ending in a separator yield its empty last field.
    while (p <= end) {
        const qsizetype start = raw.Bytes.size();
        const auto take = [&](const char* from, qsizetype n) {
            // Caps the field at Keep bytes across all its pieces: with Keep 3, "ab" then "cdef"
            // appends "ab" then "c".
            const qsizetype room = keep < 0 ? n : std::min(n, keep - (raw.Bytes.size() - start));
            if (room > 0)
                raw.Bytes.append(from, room);
        };
        if (p < end && *p == '"') {
            quotedSeen = true;
            const int startLine = line;
            ++p;
            bool closed = false;
            while (p < end) {
                const char* run = p;
                while (p < end && *p != '"' && !IsLineEnd(*p))
                    ++p;
                take(run, p - run);
                if (p == end)
                    break;
                if (*p == '"') {
                    // A doubled quote keeps one quote and stays inside the field.
                    if (p + 1 < end && p[1] == '"') {
                        take(p, 1);
                        p += 2;
                        continue;
                    }
                    ++p;
                    closed = true;
                    break;
                }
                // The line end is left unread so the code below ends the row with it.
                if (!options.LineBreaksInQuotes) {
                    closed = true;   // the line end ends the row as well
                    break;
                }
                p += (*p == '\r' && p + 1 < end && p[1] == '\n') ? 2 : 1;
                ++line;
                take("\r\n", 2);
            }
            if (!closed && options.LineBreaksInQuotes) {
                if (errorLine)
                    *errorLine = startLine;
                return false;
            }
        }
        // Bytes after a closing quote join the same field: "a""b"x,c gives a"bx and c.
        const char* run = p;
        while (p < end && *p != separator && !IsLineEnd(*p))
            ++p;
        take(run, p - run);
        raw.Fields.emplace_back(start, raw.Bytes.size() - start);
        if (p < end && *p == separator) {
            ++p;
            continue;
        }
        const bool atEnd = p >= end;
        if (!atEnd)
            p += (*p == '\r' && p + 1 < end && p[1] == '\n') ? 2 : 1;
        // A blank line is no row.
        const bool blank = raw.Fields.size() == 1 && raw.Fields[0].second == 0 && !quotedSeen;
        // A callback returning false stops the split, which still counts as success.
        if (!blank && !row(raw, rowLine))
            return true;
        ++line;
        rowLine = line;
        raw.Bytes.clear();
        raw.Fields.clear();
        quotedSeen = false;
        if (atEnd)
            break;
    }
    return true;
}

} // namespace kavrel
