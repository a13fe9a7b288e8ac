/*
 * Shows a modal preview of OutputPages as a vertical strip of pages, drawn only when they come
 * into view. The dialog counts pages in bounded slices, first before it shows and then from a
 * zero-interval timer until the count is known, so a merge that must read its records keeps the
 * window answering. Pages are rendered at the current zoom into a small most-recently-used image
 * cache. The page spin box, arrow buttons and notes label follow the scroll position. PreviewStrip
 * reads the dialog's paperMm_, pixelsPerMm_, count_ and fit_ directly and calls back into
 * ApplyZoom, Scrolled and CachedPage.
 */
#include "print/ui/pagepreview.h"

#include "render/pageoutput.h"
#include "render/pagerenderer.h"

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kavrel {

namespace {

constexpr int kGap = 16;          // between pages and around them, in pixels
// Rendered page images kept; beyond this the least recently used one is dropped.
constexpr size_t kCachedPages = 16;
const QColor kBackground(96, 96, 96);
// Counting a merge's pages reads its records: so long before the window shows, then slices of so
// long while it is open, so the window answers meanwhile.
constexpr int kCountBeforeShowingMs = 40;
constexpr int kCountSliceMs = 25;
// Number of records passed to each CountMore call, so the elapsed time is checked only after each
// such batch.
constexpr int kCountStep = 32;   // records between looks at the clock

// While counting goes on, count is the number found so far and is labelled as a maximum still
// being counted.
QString CountText(int count, bool known)
{
    return known ? QStringLiteral("/ %1 ページ").arg(count) : QStringLiteral("/ 最大 %1 ページ（数えています）").arg(count);
}

struct ZoomEntry {
    const char16_t* Caption;
    // The combo's index, not the Scale value, picks the fit: entry 0 fits the page and entry 1
    // fits the width, so the order of kZooms matters.
    double Scale;   // 0: a fit
};
constexpr ZoomEntry kZooms[] = {
    {u"ページ全体", 0}, {u"幅に合わせる", 0}, {u"50%", 0.5}, {u"75%", 0.75}, {u"100%", 1}, {u"150%", 1.5},
    {u"200%", 2},
};

} // namespace

// The pages one below the other over a scroll range of their own, so any number of pages fits;
// paints only the pages in view.
class PreviewStrip : public QAbstractScrollArea {
public:
    explicit PreviewStrip(PagePreviewDialog& owner)
        : QAbstractScrollArea(&owner)
        , owner_(owner)
    {
        setObjectName(QStringLiteral("PreviewPages"));
        setFrameShape(QFrame::NoFrame);
        viewport()->setAutoFillBackground(false);
        verticalScrollBar()->setSingleStep(24);
        horizontalScrollBar()->setSingleStep(24);
    }

    // Paper size at the current zoom, at least 1 px each way; e.g. 100 × 148 mm at 2 px/mm gives
    // 200 × 296.
    QSize PageSize() const
    {
        const double ppm = owner_.pixelsPerMm_;
        return QSize(std::max(1, static_cast<int>(std::lround(owner_.paperMm_.width() * ppm))),
            std::max(1, static_cast<int>(std::lround(owner_.paperMm_.height() * ppm))));
    }
    int Pitch() const { return PageSize().height() + kGap; }

    void UpdateRanges()
    {
        const QSize page = PageSize();
        const QSize view = viewport()->size();
        // Computed in 64 bits and clamped to an int range, so a very large page count still gives
        // a valid scroll range; e.g. 3 pages at pitch 312 give 3 × 312 + 16 = 952, minus the view
        // height.
        const qint64 height = static_cast<qint64>(owner_.count_) * Pitch() + kGap;
        verticalScrollBar()->setRange(0, static_cast<int>(std::clamp<qint64>(height - view.height(), 0, INT_MAX)));
        verticalScrollBar()->setPageStep(view.height());
        horizontalScrollBar()->setRange(0, std::max(0, page.width() + 2 * kGap - view.width()));
        horizontalScrollBar()->setPageStep(view.width());
        viewport()->update();
    }

    // E.g. y 700 at pitch 312 gives page 2; the result is clamped to a valid index, or to 0 when
    // there are no pages.
    int PageAt(int y) const { return std::clamp(y / Pitch(), 0, std::max(0, owner_.count_ - 1)); }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QAbstractScrollArea::resizeEvent(event);
        // A fit follows the view's size.
        if (owner_.fit_ != PagePreviewDialog::Fit::Scale)
            owner_.ApplyZoom();
        else
            UpdateRanges();
    }

    // Page positions come from the scroll values at paint time, so the whole viewport is repainted
    // instead of being shifted. Scrolled brings the page controls into step.
    void scrollContentsBy(int, int) override
    {
        viewport()->update();
        owner_.Scrolled();
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(viewport());
        painter.fillRect(viewport()->rect(), kBackground);
        const QSize page = PageSize();
        const int pitch = Pitch();
        const int top = verticalScrollBar()->value();
        const int free = viewport()->width() - page.width();
        // The page is centred when the free width exceeds both gaps (viewport 500, page 200: left
        // 150). Otherwise it follows the horizontal scroll bar.
        const int left = free > 2 * kGap ? free / 2 : kGap - horizontalScrollBar()->value();
        // Starts at the page whose slot the top of the view falls in; e.g. top 700, pitch 312
        // starts at page 2, drawn at y = 624 + 16 − 700 = −60. Stops past the bottom of the view.
        for (int i = top / pitch; i < owner_.count_; ++i) {
            const qint64 y = static_cast<qint64>(i) * pitch + kGap - top;
            if (y > viewport()->height())
                break;
            const QRect where(left, static_cast<int>(y), page.width(), page.height());
            painter.fillRect(where.translated(3, 3), QColor(40, 40, 40));
            // May render the page now, and that can change the count or the notes.
            painter.drawImage(where, owner_.CachedPage(i));
        }
    }

private:
    PagePreviewDialog& owner_;
};

PagePreviewDialog::PagePreviewDialog(QWidget* parent, OutputPages& pages, const QPageLayout& layout)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint)
    , pages_(pages)
    , layout_(layout)
    , paperMm_(layout.fullRect(QPageLayout::Millimeter).size())
{
    QElapsedTimer counting;
    counting.start();
    // Keeps counting until CountMore returns true or 40 ms pass, so a short merge opens with its
    // count already known.
    while (!pages_.CountMore(kCountStep) && counting.elapsed() < kCountBeforeShowingMs) {
    }
    // Taken before Build, which sizes the spin box and label from count_ and known_.
    count_ = pages_.Count();
    known_ = pages_.CountKnown();
    setObjectName(QStringLiteral("FormPreview"));
    setWindowTitle(kPreviewCaption);
    setModal(true);
    Build();
    const QRect screen = (parent ? parent->screen() : QGuiApplication::primaryScreen())->availableGeometry();
    resize(std::min(900, screen.width() * 9 / 10), screen.height() * 9 / 10);
    // Sets pixelsPerMm_ and the scroll ranges; Scrolled then fills in the page controls for the
    // first view.
    ApplyZoom();
    Scrolled();
    if (!known_) {
        counter_ = new QTimer(this);
        // A zero interval runs CountOn whenever the event loop is idle, until Recount finds the
        // count known.
        counter_->setInterval(0);
        connect(counter_, &QTimer::timeout, this, &PagePreviewDialog::CountOn);
        counter_->start();
    }
}

PagePreviewDialog::~PagePreviewDialog() = default;

void PagePreviewDialog::CountOn()
{
    QElapsedTimer slice;
    slice.start();
    // One slice: at most about 25 ms of counting per timer tick.
    while (!pages_.CountMore(kCountStep) && slice.elapsed() < kCountSliceMs) {
    }
    Recount();
}

void PagePreviewDialog::Recount()
{
    const int count = pages_.Count();
    const bool known = pages_.CountKnown();
    // The timer stops as soon as the count is known, even when the number did not change.
    if (known && counter_)
        counter_->stop();
    if (count == count_ && known == known_)
        return;
    count_ = count;
    known_ = known;
    // The spin box, label and scroll range are updated together, so page numbers beyond the old
    // count can be reached.
    page_->setRange(1, std::max(1, count_));
    pageCount_->setText(CountText(count_, known_));
    strip_->UpdateRanges();
    Scrolled();
}

void PagePreviewDialog::Build()
{
    print_ = new QPushButton(QStringLiteral("印刷"), this);
    print_->setObjectName(QStringLiteral("CommandPreviewPrint"));
    print_->setToolTip(QStringLiteral("印刷ダイアログの「印刷開始」と同じ印刷をします"));
    // Each button has autoDefault off, so pressing Enter to commit a typed page number does not
    // also press Print or Close.
    print_->setAutoDefault(false);
    previous_ = new QPushButton(QStringLiteral("◀"), this);
    previous_->setObjectName(QStringLiteral("CommandPreviousPage"));
    previous_->setToolTip(QStringLiteral("前のページ"));
    next_ = new QPushButton(QStringLiteral("▶"), this);
    next_->setObjectName(QStringLiteral("CommandNextPage"));
    next_->setToolTip(QStringLiteral("次のページ"));
    for (QPushButton* b : {previous_, next_}) {
        b->setAutoDefault(false);
        b->setFixedWidth(36);
    }
    page_ = new QSpinBox(this);
    page_->setObjectName(QStringLiteral("SpinPage"));
    page_->setRange(1, std::max(1, count_));
    // valueChanged fires only on Enter or loss of focus, so typing "12" does not jump to page 1
    // first.
    page_->setKeyboardTracking(false);
    pageCount_ = new QLabel(CountText(count_, known_), this);
    pageCount_->setObjectName(QStringLiteral("LabelPageCount"));
    zoom_ = new QComboBox(this);
    zoom_->setObjectName(QStringLiteral("ComboZoom"));
    for (const ZoomEntry& z : kZooms)
        zoom_->addItem(QString::fromUtf16(z.Caption));
    close_ = new QPushButton(QStringLiteral("閉じる"), this);
    close_->setObjectName(QStringLiteral("CommandPreviewClose"));
    close_->setAutoDefault(false);

    strip_ = new PreviewStrip(*this);

    auto* bar = new QHBoxLayout;
    bar->addWidget(print_);
    bar->addSpacing(16);
    bar->addWidget(previous_);
    bar->addWidget(page_);
    bar->addWidget(pageCount_);
    bar->addWidget(next_);
    bar->addSpacing(16);
    bar->addWidget(zoom_);
    bar->addSpacing(16);
    // What the page in view cannot show as its template asks; its length never moves the bar.
    notesLabel_ = new QLabel(this);
    notesLabel_->setObjectName(QStringLiteral("LabelPreviewNotes"));
    notesLabel_->setStyleSheet(QStringLiteral("color: #c00000;"));
    // An Ignored width lets a long note be cut instead of widening the bar or moving its controls.
    notesLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bar->addWidget(notesLabel_, 1);
    bar->addWidget(close_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    // Labels that the printer cannot print whole: told, and outlined in red on the pages.
    if (auto* labels = dynamic_cast<LabelSheetPages*>(&pages_)) {
        // LabelsOutside returns zero-based label indices; they are shown one-based, at most 12 of
        // them followed by an ellipsis, while the count in brackets gives the full number.
        outside_ = LabelsOutside(labels->Run().Sheet, layout_.paintRect(QPageLayout::Millimeter));
        if (!outside_.empty()) {
            QStringList numbers;
            for (int i : outside_)
                numbers << QString::number(i + 1);
            if (numbers.size() > 12)
                numbers = numbers.mid(0, 12) << QStringLiteral("…");
            auto* note = new QLabel(QStringLiteral("ラベル %1（%2枚）がプリンタの印刷できる範囲からはみ出します（赤枠）")
                                        .arg(numbers.join(QStringLiteral("、")))
                                        .arg(outside_.size()),
                this);
            note->setObjectName(QStringLiteral("LabelOutsidePrintable"));
            note->setWordWrap(true);
            note->setStyleSheet(QStringLiteral("color: #c00000;"));
            layout->addWidget(note);
        }
    }
    layout->addWidget(strip_, 1);

    connect(print_, &QPushButton::clicked, this, [this] {
        // Print and Close both end the dialog, and this flag tells the caller that Print was
        // chosen.
        printing_ = true;
        accept();
    });
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    connect(previous_, &QPushButton::clicked, this, [this] { ShowPage(CurrentPage() - 1); });
    connect(next_, &QPushButton::clicked, this, [this] { ShowPage(CurrentPage() + 1); });
    connect(page_, &QSpinBox::valueChanged, this, [this](int value) { ShowPage(value - 1); });
    connect(zoom_, &QComboBox::currentIndexChanged, this, [this](int index) {
        fit_ = index == 0 ? Fit::Page : index == 1 ? Fit::Width : Fit::Scale;
        // The clamp keeps index −1, which a combo reports when it is cleared, inside kZooms.
        scale_ = kZooms[std::clamp(index, 0, static_cast<int>(std::size(kZooms)) - 1)].Scale;
        ApplyZoom();
    });
}

double PagePreviewDialog::PixelsPerMm() const
{
    const QSize view = strip_->viewport()->size();
    // E.g. a 600 px wide view and 100 mm paper give (600 − 32) / 100 = 5.68 px/mm. Both fits are
    // held at 0.5 px/mm or more.
    const double fitWidth = (view.width() - 2.0 * kGap) / paperMm_.width();
    const double fitHeight = (view.height() - 2.0 * kGap) / paperMm_.height();
    switch (fit_) {
    case Fit::Page:
        return std::max(0.5, std::min(fitWidth, fitHeight));
    case Fit::Width:
        return std::max(0.5, fitWidth);
    case Fit::Scale:
        break;
    }
    // A fixed zoom uses the screen's logical DPI: at 96 dpi, 100% is 96 / 25.4 ≈ 3.78 px/mm.
    return logicalDpiX() / 25.4 * scale_;
}

void PagePreviewDialog::ApplyZoom()
{
    // Taken before the scale changes, so the same page stays in view after the zoom.
    const int current = CurrentPage();
    const double ppm = PixelsPerMm();
    // Cached images are sized for one scale, so the cache is emptied whenever the scale changes.
    if (ppm != pixelsPerMm_) {
        pixelsPerMm_ = ppm;
        cache_.clear();
    }
    strip_->UpdateRanges();
    ShowPage(current);
}

int PagePreviewDialog::CurrentPage() const
{
    // The current page is the one whose slot holds the point half a pitch below the top of the
    // view.
    return strip_->PageAt(strip_->verticalScrollBar()->value() + strip_->Pitch() / 2);
}

void PagePreviewDialog::ShowPage(int index)
{
    index = std::clamp(index, 0, std::max(0, count_ - 1));
    // Puts the page's top at the top of the view, capped at the scroll maximum; near the end the
    // page may therefore sit lower in the view.
    strip_->verticalScrollBar()->setValue(static_cast<int>(std::min<qint64>(
        static_cast<qint64>(index) * strip_->Pitch(), strip_->verticalScrollBar()->maximum())));
    Scrolled();
}

void PagePreviewDialog::Scrolled()
{
    // At the end of the range the last pages may all be in view; the last one is then current.
    const bool atEnd = strip_->verticalScrollBar()->value() >= strip_->verticalScrollBar()->maximum()
        && strip_->verticalScrollBar()->maximum() > 0;
    const int current = CurrentPage();
    // Blocked so that setting the spin box does not call ShowPage and scroll again.
    const QSignalBlocker block(page_);
    page_->setValue(current + 1);
    previous_->setEnabled(current > 0);
    next_->setEnabled(current + 1 < count_ && !atEnd);
    ShowNotes();
}

void PagePreviewDialog::ShowNotes()
{
    // Notes exist only for pages already drawn; a page not yet rendered shows none.
    const auto it = notes_.find(CurrentPage());
    const QStringList lines = it == notes_.end() ? QStringList() : it->second;
    const QString text = lines.join(QStringLiteral("、"));
    // Returns early when the text is unchanged, so the label and tooltip are not set again on
    // every scroll.
    if (notesLabel_->text() == text)
        return;
    notesLabel_->setText(text);
    // A long line is cut at the window's edge; it shows whole where the pointer rests on it.
    notesLabel_->setToolTip(lines.join(u'\n'));
}

QString PagePreviewDialog::NotesShown() const
{
    return notesLabel_->text();
}

QImage PagePreviewDialog::PageImage(int index)
{
    return CachedPage(index);
}

const QImage& PagePreviewDialog::CachedPage(int index)
{
    // Linear search of at most 16 entries; a hit moves to the front as the most recently used.
    for (auto it = cache_.begin(); it != cache_.end(); ++it) {
        if (it->first == index) {
            cache_.splice(cache_.begin(), cache_, it);
            return cache_.front().second;
        }
    }
    const double ratio = devicePixelRatioF();
    // E.g. 3.78 px/mm on a screen with ratio 2 gives 7.56 device pixels per mm.
    const double k = pixelsPerMm_ * ratio;   // device pixels per millimetre
    QImage image(std::max(1, static_cast<int>(std::lround(paperMm_.width() * k))),
        std::max(1, static_cast<int>(std::lround(paperMm_.height() * k))), QImage::Format_RGB32);
    image.fill(Qt::white);
    // An index outside the pages gives a blank white page, which is cached like any other.
    if (index >= 0 && index < count_) {
        // The job draws from the corner of the printable area, and nothing outside it prints.
        const QRectF printable = layout_.paintRect(QPageLayout::Millimeter);
        PageOutput out(image, k / DevicePixelsPerMm(1));
        if (out.Begin()) {
            PagePlacement page;
            page.OriginMm = printable.topLeft();
            page.ClipMm = printable;
            pages_.Draw(index, out, page);
            ++drawn_;
            // Drawing may have read records that the count had not reached: it follows after
            // the paint.
            if (!known_ && (pages_.Count() != count_ || pages_.CountKnown()))
                QTimer::singleShot(0, this, &PagePreviewDialog::Recount);
            // Notes are stored only when the page reports some; an empty result leaves any earlier
            // entry for that index in place.
            if (QStringList lines = pages_.DrawnNotes(); !lines.isEmpty())
                notes_[index] = std::move(lines);
        }
        out.End();
        if (!outside_.empty()) {
            // outside_ is non-empty only when pages_ was found to be a LabelSheetPages in Build,
            // so this reference cast holds.
            const LabelSheet& sheet = dynamic_cast<LabelSheetPages&>(pages_).Run().Sheet;
            QPainter marks(&image);
            // 0.4 mm wide at the page's scale, never thinner than one pixel.
            marks.setPen(QPen(QColor(220, 0, 0), std::max(1.0, 0.4 * k)));
            for (int i : outside_) {
                const QRectF label = sheet.LabelRect(i);
                // Label rectangles are in millimetres from the paper's corner, scaled by k into
                // image pixels.
                marks.drawRect(QRectF(label.topLeft() * k, label.size() * k));
            }
        }
    }
    // With the ratio set, drawImage into the logical page rectangle uses every device pixel.
    image.setDevicePixelRatio(ratio);
    cache_.emplace_front(index, std::move(image));
    if (cache_.size() > kCachedPages)
        cache_.pop_back();
    // The notes label follows as soon as the page in view has been drawn.
    if (index == CurrentPage())
        ShowNotes();
    return cache_.front().second;
}

} // namespace kavrel
