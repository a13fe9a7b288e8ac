#pragma once

#include "address/mergefields.h"
#include "document/frametable.h"
#include "print/labelsheet.h"
#include "print/mergesource.h"
#include "render/pageoutput.h"
#include "render/textmeasure.h"

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QIODevice;

// The pages of an output run, each drawn on its own and in any order: a preview draws only the
// pages it shows, a PDF or a print job draws them all. A print run, a merge run (a page per record)
// and a run on label sheets (a page per sheet) are all sets of pages.
namespace kavrel {

class OutputPages {
public:
    virtual ~OutputPages() = default;
    virtual int Count() = 0;
    // The paper the pages are printed on.
    virtual QSizeF PaperMm() const = 0;
    // Draws page index on the page the output has in hand. page says where the page's own top-left
    // lies on the device and what of the device shows (a preview draws the paper with the printer's
    // printable area in its place); its offsets are added to the run's.
    virtual void Draw(int index, PageOutput& out, const PagePlacement& page = {}) = 0;
};

// The merge texts of the entries of a run, in run order, read when asked for. The address book's
// older layout leaves fields as the record before it set them, so an entry's texts depend on the
// entries before it: they are read forward from the nearest point kept on the way.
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

// copies pages of the document.
class DocumentPages : public OutputPages {
public:
    DocumentPages(const Document& doc, int copies, float offsetXMm, float offsetYMm);
    int Count() override { return copies_; }
    QSizeF PaperMm() const override;
    void Draw(int index, PageOutput& out, const PagePlacement& page = {}) override;

private:
    const Document& doc_;
    int copies_;
    float offsetX_;
    float offsetY_;
};

// A page per record and copy, in run order: record i fills the merge frames of a copy of doc.
class MergedPages : public OutputPages {
public:
    MergedPages(const Document& doc, const MergeSource& source, std::vector<int> entries, bool honorific, int copies,
        float offsetXMm, float offsetYMm);
    int Count() override;
    QSizeF PaperMm() const override;
    void Draw(int index, PageOutput& out, const PagePlacement& page = {}) override;
    // The run's record on page index.
    int RecordOf(int index) const { return index / copies_; }
    MergeTextsCursor& Texts() { return texts_; }

private:
    Document work_;
    MergeTextsCursor texts_;
    int copies_;
    float offsetX_;
    float offsetY_;
};

// What a run on label sheets is asked to do.
struct LabelRun {
    LabelSheet Sheet;
    int Start = 1;         // the first free label of the first sheet, 1 = top left, along the rows
    int Copies = 1;        // labels per record, next to each other
    bool Outline = false;  // thin outlines of the labels, for a trial on plain paper
};

// A page per sheet: record after record (copies labels each) from the start label on, each label
// the template's page placed at the label's corner and cut at its edges.
class LabelSheetPages : public OutputPages {
public:
    LabelSheetPages(const Document& doc, const MergeSource& source, std::vector<int> entries, bool honorific,
        const LabelRun& run, float offsetXMm, float offsetYMm);
    int Count() override;
    QSizeF PaperMm() const override;
    void Draw(int index, PageOutput& out, const PagePlacement& page = {}) override;
    // The records that end on the sheets up to and including sheet index.
    int RecordsThrough(int index) const;
    // The first record on sheet index.
    int FirstRecordOn(int index) const;
    MergeTextsCursor& Texts() { return texts_; }
    const LabelRun& Run() const { return run_; }

private:
    Document work_;
    MergeTextsCursor texts_;
    LabelRun run_;
    float offsetX_;
    float offsetY_;
};

// Where doc's page lands for the label (millimetres on the sheet) of a sheet placed at page: its
// top-left at the label's corner, the offsets added, nothing shown outside the label (which the
// offsets move too) nor outside what page shows. Empty clip: nothing of the label shows.
PagePlacement LabelPlacement(const PagePlacement& page, const QRectF& labelMm);

// Thin outlines of the sheet's labels from index first on, moved by the page's offsets.
void DrawLabelOutlines(PageOutput& out, const PagePlacement& page, const LabelSheet& sheet, int first);

struct PagesPdfResult {
    bool Ok = false;
    QString Error;   // one line for the user
    int Pages = 0;
};

// Every page into one vector PDF at the pages' paper size. before is asked before each page;
// false stops the run there (the PDF is then incomplete and reported as stopped).
PagesPdfResult WritePagesPdf(OutputPages& pages, QIODevice& device, TextMeasurer& measurer,
    const std::function<bool(int page)>& before = {});

} // namespace kavrel
