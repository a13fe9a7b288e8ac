#pragma once

#include "document/frametable.h"
#include "document/mergetexts.h"
#include "print/labelsheet.h"
#include "print/mergesource.h"
#include "render/pagecomposition.h"
#include "render/pageoutput.h"

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The pages of a merge run: a page per record and copy, or a page per sheet of labels. Each page
// is composed from the template and its record(s) as every output composes a page.
namespace kavrel {

// The one walk over the records of a run: the merge texts of its entries, in run order, read when
// asked for. The address book's older layout leaves fields as the record before it set them, so
// an entry's texts depend on the entries before it: they are read forward from the nearest point
// kept on the way.
class MergeTextsCursor {
public:
    MergeTextsCursor(const MergeTexts& initial, const MergeSource& source, std::vector<int> entries, bool honorific);
    int Count() const { return static_cast<int>(entries_.size()); }
    int Entry(int i) const { return entries_[static_cast<size_t>(i)]; }
    const MergeSource& Source() const { return source_; }
    const MergeTexts& At(int i);

private:
    static constexpr int kKeepEvery = 32;
    const MergeSource& source_;
    std::vector<int> entries_;
    bool honorific_;
    std::vector<MergeTexts> kept_;   // kept_[k]: the texts before entry k * kKeepEvery
    MergeTexts current_;
    int index_ = -1;                 // the entry current_ holds, -1 before the first
};

// The records of a run that are printed (those with a name or an address), in run order, found
// only as far as they are asked for: a preview reads the records of the pages it shows and counts
// the rest a slice at a time.
class MergePositions {
public:
    explicit MergePositions(MergeTextsCursor& texts);
    // Positions known already: every record is read.
    MergePositions(MergeTextsCursor& texts, std::vector<int> known);

    // Whether there is an n-th printed record, reading on as far as it takes to know.
    bool Reach(int n);
    // The position in the cursor of the n-th printed record; Reach(n) said there is one.
    int operator[](int n) const { return positions_[static_cast<size_t>(n)]; }
    // Reads at most budget more records; true once every record is read.
    bool ReadOn(int budget);
    void ReadAll();
    bool Complete() const { return read_ == texts_.Count(); }
    // The printed records when complete; else those found so far plus those not yet read.
    int Bound() const { return static_cast<int>(positions_.size()) + texts_.Count() - read_; }
    // The positions found so far, and the entries left out so far.
    const std::vector<int>& Found() const { return positions_; }
    const std::vector<int>& Skipped() const { return skipped_; }

private:
    MergeTextsCursor& texts_;
    std::vector<int> positions_;
    std::vector<int> skipped_;
    int read_ = 0;   // records of the cursor read so far
};

// What of a record's page could not be drawn as its template asks, one line each, named by the
// record: "安藤 一 枠5: 150-0001 郵便番号が辞書にありません".
QStringList RecordNoteLines(const MergeTextsCursor& texts, int position, const ComposedPage& page);

// Told of every page composed for a record (its position in the cursor), so that a run can
// gather what could not be drawn.
using ComposedRecord = std::function<void(int position, const ComposedPage& page)>;

// A page per record and copy, in run order: the record at positions[i] of the cursor fills the
// merge frames of page i (each record copies times).
class MergedPages : public OutputPages {
public:
    MergedPages(const Document& doc, MergeTextsCursor& texts, std::vector<int> positions, const PageServices& services,
        int copies, float offsetXMm, float offsetYMm);
    // The records found as they are asked for.
    MergedPages(const Document& doc, MergeTextsCursor& texts, MergePositions& positions, const PageServices& services,
        int copies, float offsetXMm, float offsetYMm);
    int Count() override;
    bool CountKnown() override { return positions_->Complete(); }
    bool CountMore(int budget) override { return positions_->ReadOn(budget); }
    QSizeF PaperMm() const override;
    void Draw(int index, PageOutput& out, const PagePlacement& page = {}) override;
    // The position in the cursor of the record on page index (which is known to have one).
    int RecordOf(int index) const { return (*positions_)[index / copies_]; }
    int Copies() const { return copies_; }
    void OnComposed(ComposedRecord composed) { composed_ = std::move(composed); }
    QStringList DrawnNotes() const override { return drawnNotes_; }
    // The sender's fields for every page (none: the frames keep their own texts).
    void SetSender(const MergeTexts* sender) { sender_ = sender; }

private:
    const Document& doc_;
    MergeTextsCursor& texts_;
    std::unique_ptr<MergePositions> own_;
    MergePositions* positions_;
    PageServices services_;
    const MergeTexts* sender_ = nullptr;
    QStringList drawnNotes_;
    int copies_;
    float offsetX_;
    float offsetY_;
    ComposedRecord composed_;
    int lastPosition_ = -1;          // the record last composed, kept for its copies
    ComposedPage last_;
};

// What a run on label sheets is asked to do.
struct LabelRun {
    LabelSheet Sheet;
    int Start = 1;         // the first free label of the first sheet, 1 = top left, along the rows
    int Copies = 1;        // labels per record, next to each other
    bool Outline = false;  // thin outlines of the labels, for a trial on plain paper
};

// Why the run cannot be done: the layout's problem, a start label that is not on the sheet, or a
// copy count below 1; nothing when it can.
std::optional<QString> LabelRunProblem(const LabelRun& run);

// A page per sheet: record after record (copies labels each) from the start label on, each label
// the template's page placed at the label's corner and cut at its edges.
class LabelSheetPages : public OutputPages {
public:
    LabelSheetPages(const Document& doc, MergeTextsCursor& texts, std::vector<int> positions,
        const PageServices& services, const LabelRun& run, float offsetXMm, float offsetYMm);
    LabelSheetPages(const Document& doc, MergeTextsCursor& texts, MergePositions& positions,
        const PageServices& services, const LabelRun& run, float offsetXMm, float offsetYMm);
    int Count() override;
    bool CountKnown() override { return positions_->Complete(); }
    bool CountMore(int budget) override { return positions_->ReadOn(budget); }
    QSizeF PaperMm() const override;
    void Draw(int index, PageOutput& out, const PagePlacement& page = {}) override;
    // The records (counted along positions) that end on the sheets up to and including sheet index.
    int RecordsThrough(int index) const;
    // The first record (counted along positions) on sheet index.
    int FirstRecordOn(int index) const;
    // The position in the cursor of the n-th record of the run (which is known to exist).
    int PositionOf(int record) const { return (*positions_)[record]; }
    const LabelRun& Run() const { return run_; }
    void OnComposed(ComposedRecord composed) { composed_ = std::move(composed); }
    QStringList DrawnNotes() const override { return drawnNotes_; }
    void SetSender(const MergeTexts* sender) { sender_ = sender; }

private:
    int Labels() const;

    const Document& doc_;
    MergeTextsCursor& texts_;
    std::unique_ptr<MergePositions> own_;
    MergePositions* positions_;
    PageServices services_;
    const MergeTexts* sender_ = nullptr;
    LabelRun run_;
    QStringList drawnNotes_;
    float offsetX_;
    float offsetY_;
    ComposedRecord composed_;
};

// Where the page lands for the label (millimetres on the sheet) of a sheet placed at page: its
// top-left at the label's corner, the offsets added, nothing shown outside the label (which the
// offsets move too) nor outside what page shows. Empty clip: nothing of the label shows.
PagePlacement LabelPlacement(const PagePlacement& page, const QRectF& labelMm);

// Thin outlines of the sheet's labels from index first on, moved by the page's offsets.
void DrawLabelOutlines(PageOutput& out, const PagePlacement& page, const LabelSheet& sheet, int first);

} // namespace kavrel
