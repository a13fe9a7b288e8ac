#include "editor/documentsession.h"

#include "document/templatefile.h"
#include "render/framefit.h"
#include "render/pagecomposition.h"

#include <QHash>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace kavrel {

namespace {

// Steps that merge with the step before them: key moves of one frame, and the underlay's
// placement. A merge key names what they act on: a slot, or the underlay.
constexpr int kKeyMoveStepId = 1;
constexpr int kUnderlayStepId = 2;
constexpr int kUnderlayMergeKey = 1000;

struct SlotState {
    FrameRecord Record;
    QImage Picture;
};

struct UnderlayState {
    QImage Picture;
    std::int16_t LeftMm = 0;
    std::int16_t TopMm = 0;
    int ExtraWidthMm = 0;
    int ExtraHeightMm = 0;

    bool operator==(const UnderlayState& o) const
    {
        return Picture.cacheKey() == o.Picture.cacheKey() && LeftMm == o.LeftMm && TopMm == o.TopMm
            && ExtraWidthMm == o.ExtraWidthMm && ExtraHeightMm == o.ExtraHeightMm;
    }
};

UnderlayState UnderlayOf(const Document& doc)
{
    return {doc.UnderlayPicture, doc.UnderlayLeftMm, doc.UnderlayTopMm, doc.UnderlayExtraWidthMm,
        doc.UnderlayExtraHeightMm};
}

bool SamePicture(const QImage& a, const QImage& b)
{
    return a.cacheKey() == b.cacheKey() || (a.isNull() && b.isNull());
}

// Everything of a record that shows, apart from its place and its rank in the stacking.
bool SameLook(const FrameRecord& a, const FrameRecord& b)
{
    FrameRecord x = a;
    x.LeftMm = b.LeftMm;
    x.TopMm = b.TopMm;
    x.ZOrder = b.ZOrder;
    return x == b;
}

} // namespace

// One side of a step: what the parts it touched held.
struct DocumentSession::Side {
    std::vector<std::pair<int, SlotState>> Slots;
    std::optional<std::pair<float, float>> Paper;
    std::optional<UnderlayState> Underlay;
    std::optional<std::pair<QString, QString>> Offsets;
    int Selection = -1;
};

// One undoable step: the parts of the document it changed, before and after.
class DocumentStep : public QUndoCommand {
public:
    DocumentStep(DocumentSession& session, const QString& name, DocumentSession::Side before,
        DocumentSession::Side after, int mergeKey)
        : QUndoCommand(name)
        , session_(session)
        , before_(std::move(before))
        , after_(std::move(after))
        , mergeKey_(mergeKey)
    {
    }

    int id() const override
    {
        if (mergeKey_ == kUnderlayMergeKey)
            return kUnderlayStepId;
        return mergeKey_ > 0 ? kKeyMoveStepId : -1;
    }

    bool mergeWith(const QUndoCommand* other) override
    {
        const auto* next = static_cast<const DocumentStep*>(other);
        if (next->mergeKey_ != mergeKey_)
            return false;
        // The first step's side of what the later one touched too, and the later one's result.
        for (const auto& slot : next->before_.Slots)
            if (std::none_of(before_.Slots.begin(), before_.Slots.end(), [&](const auto& s) { return s.first == slot.first; }))
                return false;
        if (next->before_.Underlay && !before_.Underlay)
            before_.Underlay = next->before_.Underlay;
        after_ = next->after_;
        // Moved there and back: nothing is left to undo.
        const bool slotsBack = before_.Slots.size() == after_.Slots.size()
            && std::equal(before_.Slots.begin(), before_.Slots.end(), after_.Slots.begin(),
                [](const auto& a, const auto& b) { return a.first == b.first && a.second.Record == b.second.Record; });
        const bool underlayBack = before_.Underlay.has_value() == after_.Underlay.has_value()
            && (!before_.Underlay || *before_.Underlay == *after_.Underlay);
        if (slotsBack && underlayBack && !before_.Paper && !before_.Offsets)
            setObsolete(true);
        return true;
    }

    void undo() override { session_.Apply(before_, after_); }
    void redo() override { session_.Apply(after_, before_); }

private:
    DocumentSession& session_;
    DocumentSession::Side before_;
    DocumentSession::Side after_;
    int mergeKey_;
};

DocumentSession::DocumentSession(const QString& defaultFontName, QObject* parent)
    : QObject(parent)
    , defaultFontName_(defaultFontName)
    , measurer_(SharedTextMeasurer())
    , history_(this)
{
    connect(&history_, &QUndoStack::cleanChanged, this, [this](bool clean) { emit DirtyChanged(!clean); });
    ::kavrel::NewDocument(doc_, defaultFontName_);
}

DocumentSession::~DocumentSession()
{
    // The history empties itself as it goes; nobody is to hear of that.
    disconnect(&history_, nullptr, this, nullptr);
}

// ---- Whole documents -----------------------------------------------------------------------

void DocumentSession::StartHistory()
{
    // An empty history is a clean one: a document that was changed is unchanged again.
    history_.clear();
    pictures_.clear();
}

void DocumentSession::NewDocument()
{
    ::kavrel::NewDocument(doc_, defaultFontName_);
    StartHistory();
    // A new page belongs to no file: saving it asks for a name.
    if (!filePath_.isEmpty()) {
        filePath_.clear();
        emit FilePathChanged(filePath_);
    }
    emit DocumentReplaced();
}

void DocumentSession::OpenDocument(const Document& doc, const QString& path)
{
    // As read: a frame whose stored size is too small for its text is drawn grown by every output,
    // and changes only when the user changes it.
    doc_ = doc;
    StartHistory();
    if (filePath_ != path) {
        filePath_ = path;
        emit FilePathChanged(filePath_);
    }
    emit DocumentReplaced();
}

void DocumentSession::MarkSaved(const QString& path)
{
    // Pictures it could not read were kept beside the saved template.
    UnreadPicturesSavedAs(doc_, path);
    history_.setClean();
    if (filePath_ != path) {
        filePath_ = path;
        emit FilePathChanged(filePath_);
    }
}

// ---- Not steps -----------------------------------------------------------------------------

void DocumentSession::SetCanvasScale(int canvasScale)
{
    if (canvasScale > 0)
        canvasScale_ = canvasScale;
}

void DocumentSession::Select(int slot)
{
    if (slot < kFirstSlot || slot > kLastSlot)
        slot = -1;
    if (slot == selected_)
        return;
    selected_ = slot;
    emit SelectionChanged(selected_);
}

void DocumentSession::RestoreUnderlayStretch(int extraWidthMm, int extraHeightMm)
{
    const UnderlayState before = UnderlayOf(doc_);
    doc_.UnderlayExtraWidthMm = ClampUnderlayExtra(extraWidthMm);
    doc_.UnderlayExtraHeightMm = ClampUnderlayExtra(extraHeightMm);
    if (!(UnderlayOf(doc_) == before))
        emit UnderlayChanged();
}

// ---- Steps ---------------------------------------------------------------------------------

void DocumentSession::Perform(const QString& name, const std::function<void(Document&)>& change, int selectAfter)
{
    const Document before = doc_;
    const int selection = selected_;
    change(doc_);
    Push(name, before, selection, selectAfter, 0);
}

void DocumentSession::MoveFrame(int slot, std::int16_t leftMm, std::int16_t topMm, bool byKey)
{
    if (slot < kFirstSlot || slot > kLastSlot)
        return;
    const Document before = doc_;
    const int selection = selected_;
    doc_.Frames[slot].LeftMm = leftMm;
    doc_.Frames[slot].TopMm = topMm;
    Push(step::kMoveFrame, before, selection, kKeepSelection, byKey ? slot : 0);
}

void DocumentSession::SetUnderlayPlacement(std::int16_t leftMm, std::int16_t topMm, int extraWidthMm,
    int extraHeightMm)
{
    const Document before = doc_;
    const int selection = selected_;
    doc_.UnderlayLeftMm = leftMm;
    doc_.UnderlayTopMm = topMm;
    doc_.UnderlayExtraWidthMm = ClampUnderlayExtra(extraWidthMm);
    doc_.UnderlayExtraHeightMm = ClampUnderlayExtra(extraHeightMm);
    Push(step::kPlaceUnderlay, before, selection, kKeepSelection, kUnderlayMergeKey);
}

void DocumentSession::ResizeFrame(int slot, std::int16_t widthMm, std::int16_t heightMm)
{
    if (slot < kFirstSlot || slot > kLastSlot)
        return;
    Perform(step::kResizeFrame, [&](Document& doc) {
        doc.Frames[slot].WidthMm = widthMm;
        doc.Frames[slot].HeightMm = heightMm;
    });
}

void DocumentSession::Push(const QString& name, const Document& before, int selectionBefore, int selectAfter,
    int mergeKey)
{
    Side was;
    Side now;
    for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) {
        const FrameRecord& a = before.Frames[slot];
        FrameRecord& b = doc_.Frames[slot];
        const QImage& pa = before.Frames.FramePicture(slot);
        const QImage& pb = doc_.Frames.FramePicture(slot);
        const bool samePicture = SamePicture(pa, pb);
        // What the frame shows changed: it takes the size the page gives it, as part of this step.
        if (!samePicture || !SameLook(a, b))
            ApplyLayoutRule(doc_, slot, kPageCanvasScale, measurer_);
        if (samePicture && a == b)
            continue;
        was.Slots.push_back({slot, {a, pa}});
        now.Slots.push_back({slot, {b, pb}});
    }
    if (before.PaperWidthMm != doc_.PaperWidthMm || before.PaperHeightMm != doc_.PaperHeightMm) {
        was.Paper = std::pair(before.PaperWidthMm, before.PaperHeightMm);
        now.Paper = std::pair(doc_.PaperWidthMm, doc_.PaperHeightMm);
    }
    if (!(UnderlayOf(before) == UnderlayOf(doc_))) {
        was.Underlay = UnderlayOf(before);
        now.Underlay = UnderlayOf(doc_);
    }
    if (before.PrintOffsetLeft != doc_.PrintOffsetLeft || before.PrintOffsetTop != doc_.PrintOffsetTop) {
        was.Offsets = std::pair(before.PrintOffsetLeft, before.PrintOffsetTop);
        now.Offsets = std::pair(doc_.PrintOffsetLeft, doc_.PrintOffsetTop);
    }
    const int selectionAfter = selectAfter == kKeepSelection ? selected_ : selectAfter;
    if (was.Slots.empty() && !was.Paper && !was.Underlay && !was.Offsets) {
        // Nothing changed: no step, only the selection the command asked for.
        Select(selectionAfter);
        return;
    }
    was.Selection = selectionBefore;
    now.Selection = selectionAfter;
    // Pushing runs the step's redo, which announces the change.
    history_.push(new DocumentStep(*this, name, std::move(was), std::move(now), mergeKey));
}

void DocumentSession::Apply(const Side& to, const Side& from)
{
    std::vector<std::pair<int, FrameChange>> changed;
    bool stacking = false;
    for (size_t i = 0; i < to.Slots.size(); ++i) {
        const int slot = to.Slots[i].first;
        const SlotState& state = to.Slots[i].second;
        const SlotState& other = from.Slots[i].second;
        doc_.Frames[slot] = state.Record;
        doc_.Frames.FramePicture(slot) = state.Picture;
        const bool look = !SamePicture(state.Picture, other.Picture) || !SameLook(state.Record, other.Record);
        if (state.Record.ZOrder != other.Record.ZOrder)
            stacking = true;
        if (look || state.Record.LeftMm != other.Record.LeftMm || state.Record.TopMm != other.Record.TopMm)
            changed.push_back({slot, look ? FrameChange::Look : FrameChange::Place});
    }
    if (to.Paper) {
        doc_.PaperWidthMm = to.Paper->first;
        doc_.PaperHeightMm = to.Paper->second;
    }
    if (to.Underlay) {
        doc_.UnderlayPicture = to.Underlay->Picture;
        doc_.UnderlayLeftMm = to.Underlay->LeftMm;
        doc_.UnderlayTopMm = to.Underlay->TopMm;
        doc_.UnderlayExtraWidthMm = to.Underlay->ExtraWidthMm;
        doc_.UnderlayExtraHeightMm = to.Underlay->ExtraHeightMm;
    }
    if (to.Offsets) {
        doc_.PrintOffsetLeft = to.Offsets->first;
        doc_.PrintOffsetTop = to.Offsets->second;
    }

    // The page first, so that frames land on a page of the right size.
    if (to.Paper)
        emit PaperChanged();
    if (to.Underlay)
        emit UnderlayChanged();
    for (const auto& [slot, change] : changed)
        emit FrameChanged(slot, change);
    if (stacking)
        emit StackingChanged();
    if (to.Selection != selected_) {
        selected_ = to.Selection;
        emit SelectionChanged(selected_);
    }
}

// ---- Pictures ------------------------------------------------------------------------------

QImage DocumentSession::SharedPicture(const QImage& picture)
{
    if (picture.isNull())
        return picture;
    // Pictures no longer held by the document or the history go.
    for (auto it = pictures_.begin(); it != pictures_.end();)
        it = it->second.isDetached() ? pictures_.erase(it) : std::next(it);
    // A quick key from the size and some rows; only a picture with the same key is compared whole.
    size_t key = qHashMulti(0, picture.width(), picture.height(), int(picture.format()));
    const int rows = std::min(picture.height(), 64);
    for (int i = 0; i < rows; ++i) {
        const int y = static_cast<int>(static_cast<qint64>(i) * picture.height() / rows);
        key = qHashBits(picture.constScanLine(y), static_cast<size_t>(picture.bytesPerLine()), key);
    }
    const auto [first, last] = pictures_.equal_range(key);
    for (auto it = first; it != last; ++it)
        if (it->second.cacheKey() == picture.cacheKey() || it->second == picture)
            return it->second;
    pictures_.insert({key, picture});
    return picture;
}

} // namespace kavrel
