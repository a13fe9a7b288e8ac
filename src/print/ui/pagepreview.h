#pragma once

#include "print/outputpages.h"

#include <QDialog>
#include <QImage>
#include <QPageLayout>

#include <list>
#include <map>
#include <utility>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QTimer;

namespace kavrel {

class PreviewStrip;

inline const QString kPreviewCaption = QStringLiteral("プレビュー");

// The pages of a job as the printer would get them: the paper, what the printer can print of it,
// and every page one below the other. Only the pages in view are drawn, when they come into
// view, so a run of a thousand records opens at once. Printing from here prints nothing itself:
// "印刷" ends the preview with Printing() true, and the print dialog then starts exactly the job
// its own "印刷開始" starts.
class PagePreviewDialog : public QDialog {
    Q_OBJECT
public:
    // pages must outlive the dialog; layout is the printer's page for them (paper, printable area).
    PagePreviewDialog(QWidget* parent, OutputPages& pages, const QPageLayout& layout);
    ~PagePreviewDialog() override;

    // The pages, or while a merge is still counting its records, at most this many.
    int PageCount() const { return count_; }
    bool PageCountKnown() const { return known_; }
    // The page at the top of the view, 0-based.
    int CurrentPage() const;
    void ShowPage(int index);
    // The page as the view draws it at its present scale.
    QImage PageImage(int index);
    // Pages drawn so far (a page drawn again after it left the cache counts again).
    int PagesDrawn() const { return drawn_; }
    // What of the page in view cannot be drawn as its template asks, as the preview says it.
    QString NotesShown() const;
    QSizeF PaperMm() const { return paperMm_; }
    bool Printing() const { return printing_; }

private:
    friend class PreviewStrip;
    enum class Fit { Page, Width, Scale };

    void Build();
    void ApplyZoom();
    void Scrolled();
    double PixelsPerMm() const;
    const QImage& CachedPage(int index);
    void ShowNotes();
    void CountOn();
    void Recount();

    OutputPages& pages_;
    QPageLayout layout_;
    QSizeF paperMm_;
    int count_ = 0;
    bool known_ = true;
    int drawn_ = 0;
    bool printing_ = false;
    Fit fit_ = Fit::Page;
    double scale_ = 1;   // of real size, for Fit::Scale
    double pixelsPerMm_ = 1;
    std::list<std::pair<int, QImage>> cache_;   // most recent first
    std::map<int, QStringList> notes_;          // of the pages drawn, those with any
    std::vector<int> outside_;   // labels of a sheet the printer cannot print whole

    QScrollArea* area_ = nullptr;
    PreviewStrip* strip_ = nullptr;
    QSpinBox* page_ = nullptr;
    QLabel* pageCount_ = nullptr;
    QPushButton* previous_ = nullptr;
    QPushButton* next_ = nullptr;
    QComboBox* zoom_ = nullptr;
    QPushButton* print_ = nullptr;
    QPushButton* close_ = nullptr;
    QLabel* notesLabel_ = nullptr;
    QTimer* counter_ = nullptr;
};

} // namespace kavrel
