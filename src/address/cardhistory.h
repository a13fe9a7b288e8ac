#pragma once

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

// 年賀状の一年: for each record of a group and each card year, whether a New Year card was sent
// (出), one came (受), or a 喪中 notice came (喪). Kept in a hidden file of the group folder,
// beside the record files, whose layout other programs read and this one never changes.
namespace kavrel {

enum CardMark : int {
    MarkSent = 1,        // 出
    MarkReceived = 2,    // 受
    MarkMourning = 4,    // 喪
};

// The letter of a mark ("出", "受", "喪").
QString CardMarkLetter(CardMark mark);

// The card year a date belongs to: the coming New Year from October on, this year before.
int CardYearOf(const QDate& date);
int CurrentCardYear();
constexpr int kFirstCardYear = 1900;
constexpr int kLastCardYear = 2200;
bool IsCardYear(int year);

// The history file's name in a group folder (hidden from the record listings).
inline const QString kCardHistoryFile = QStringLiteral(".kavrel-nenga.txt");

// One record's marks in one year, and what a newer version wrote beside them.
struct CardHistoryRow {
    QString Record;       // the record's file name without "■"
    int Year = 0;
    int Marks = 0;
    QStringList Extra;    // the values of columns this version does not know, in their order
    bool operator==(const CardHistoryRow&) const = default;
};

// The history of one group. Records are named by their file name without the mark, so that
// marking a record for printing keeps its history.
class CardHistory {
public:
    // Reads the file's bytes (CP932 or UTF-8 with a byte-order mark). Lines that cannot be read
    // are kept as they are (and written back), and each is told in problems.
    static CardHistory Parse(const QByteArray& bytes, QStringList* problems = nullptr);
    // The file's bytes; nothing (an empty array) when there is no history at all.
    QByteArray Encode() const;

    bool IsEmpty() const { return rows_.empty() && kept_.isEmpty(); }

    int Marks(const QString& record, int year) const;
    // Sets the marks of record in year (0 removes the row, unless it carries unknown columns).
    void SetMarks(const QString& record, int year, int marks);
    // Every year of a record, oldest first.
    std::vector<CardHistoryRow> RowsOf(const QString& record) const;
    // The rows go under another name (a record renamed).
    void Rename(const QString& from, const QString& to);
    // Takes a record's rows away; returns them.
    std::vector<CardHistoryRow> Remove(const QString& record);
    // The same, in the file's order, with the place each row had (for putting them back there).
    std::vector<CardHistoryRow> Remove(const QString& record, std::vector<int>* places);
    // Adds rows (a record moved in, or put back); rows of the same record and year are replaced.
    void Add(const std::vector<CardHistoryRow>& rows);
    // Rows taken by Remove put back at their places, so that the file reads as before.
    void Add(const std::vector<CardHistoryRow>& rows, const std::vector<int>& places);
    // The years that have any row, newest first.
    std::vector<int> Years() const;
    // How many records of names carry mark in year.
    int Count(const QStringList& records, int year, CardMark mark) const;

    // Columns a newer version wrote, kept in order.
    const QStringList& ExtraColumns() const { return extraColumns_; }
    // Lines that could not be read, as they were.
    const QStringList& KeptLines() const { return kept_; }

private:
    bool Has(const QString& record) const { return index_.contains(record); }
    int Find(const QString& record, int year) const;
    void Append(CardHistoryRow row);
    void Reindex();

    // A row whose marks are cleared stays (without marks) until the file is written: many marks
    // cleared at once cost no more each.
    std::vector<CardHistoryRow> rows_;
    QHash<QString, std::vector<int>> index_;   // record -> positions of its rows in rows_
    QStringList extraColumns_;
    QStringList kept_;
};

// A change of one group's history, applied to what is on disk when it is written (so that two
// windows marking at once both keep their marks), with what it needs to be undone.
struct HistoryEdit {
    enum class Kind { SetMarks, Rename, Remove, Add, Move };
    Kind Type = Kind::SetMarks;
    QString Folder;          // the group folder (Move: where the rows come from)
    QString Record;
    QString ToFolder;        // Move: where they go
    QString To;              // Rename, Move: the record's new name
    int Year = 0;            // SetMarks
    int Marks = 0;           // SetMarks: the marks set or cleared (all of them when Absolute)
    bool On = true;          // SetMarks: set, or clear
    bool Absolute = false;   // SetMarks: Marks are the marks the row gets (an undo)
    int Before = 0;          // SetMarks: the marks there were (filled when applied)
    std::vector<CardHistoryRow> Rows;   // Remove: the rows taken (filled when applied); Add: the rows
    std::vector<int> Places;            // Remove: where the rows stood (filled when applied); Add: where they go
};
HistoryEdit Inverse(const HistoryEdit& edit);
// One SetMarks edit per record file of folder: mark set (on) or cleared for year.
std::vector<HistoryEdit> SetMarkEdits(const QString& folder, const QStringList& fileNames, int year, int mark, bool on);
// Applies edit to the histories of its folders (Move needs both).
void ApplyHistoryEdit(HistoryEdit& edit, CardHistory& from, CardHistory& to);

// The record name the history uses for a record file.
QString HistoryName(const QString& fileName);

} // namespace kavrel
