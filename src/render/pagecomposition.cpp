/*
 * Turns a document and the records merged into it into a composed page that every output draws
 * alike. ComposePage copies the frame table only when a record is given, puts the merge texts, the
 * joint-name people and the sender's fields into that copy, then composes each frame in use in
 * drawing order. ComposeFrame lays a frame out at the page's canvas scale, resolves its barcode,
 * kanji address numerals and font sizes, and adds a PageNote for anything not drawn as its record
 * asks. The page's barcode is asked of the source at most once and shared by every frame that
 * draws it.
 */
#include "render/pagecomposition.h"

#include "common/numbers.h"
#include "render/barcodelayout.h"
#include "render/framefit.h"
#include "render/jointnames.h"
#include "render/textlayout.h"
#include "render/verticallayout.h"

#include <algorithm>
#include <optional>

namespace kavrel {

namespace {

// Notes are optional: with a null list they are dropped, so a frame can be composed without
// collecting anything.
void Note(std::vector<PageNote>* notes, int slot, PageNote::Kind kind, const QString& text)
{
    if (notes)
        notes->push_back({slot, kind, text});
}

// A note about a frame of which nothing is drawn: the frame keeps it too, for whoever shows it.
void NoteUnmade(ComposedFrame& f, std::vector<PageNote>* notes, PageNote::Kind kind, const QString& text)
{
    f.Unmade = text;
    Note(notes, f.Slot, kind, text);
}

QString Points(double points)
{
    // One fixed decimal for the sizes quoted in notes: 8 becomes "8.0".
    return QString::number(points, 'f', 1);
}

// The room the bars have: the frame, less what lies off the paper. Bars start at the frame's
// left edge and are centred in its height.
QSizeF BarcodeRoomMm(const FrameRecord& r, QSizeF paperMm)
{
    // A frame without positive width and height has an empty room.
    if (r.WidthMm <= 0 || r.HeightMm <= 0)
        return {};
    // A frame drawn on no page of its own has only its own edges.
    if (paperMm.isEmpty())
        return QSizeF(r.WidthMm, r.HeightMm);
    // Bars always start at the frame's left edge, so a frame that starts left of the paper gets no
    // room at all.
    if (r.LeftMm < 0)
        return {};
    const double width = std::min<double>(r.WidthMm, paperMm.width() - r.LeftMm);
    const double centre = r.TopMm + r.HeightMm / 2.0;
    // The height is twice the smaller distance from the frame's centre to the paper's top or
    // bottom, capped by the frame's own height, so bars centred there stay on paper: a 20 mm frame
    // with top at -5 mm has its centre at 5, giving min(20, …, 10) = 10 mm.
    const double height = std::min({static_cast<double>(r.HeightMm), 2 * (paperMm.height() - centre), 2 * centre});
    return QSizeF(std::max(0.0, width), std::max(0.0, height));
}

void ComposeBarcode(ComposedFrame& f, QSizeF paperMm, const PageBarcode& barcode, std::vector<PageNote>* notes)
{
    // Without symbols the frame draws nothing, and its note gives the reason, led by the trimmed
    // postcode when there is one.
    if (barcode.Symbols.empty()) {
        const QString code = barcode.Postcode.trimmed();
        NoteUnmade(f, notes, PageNote::Kind::NoBarcode, code.isEmpty() ? barcode.Reason : code + u' ' + barcode.Reason);
        return;
    }
    const QSizeF room = BarcodeRoomMm(f.Record, paperMm);
    const BarcodeFit fit = FitBarcode(f.Record.FontSize, room.width(), room.height());
    // Written as a negated comparison so that a NaN size also counts as no fit.
    if (!(fit.Points > 0)) {
        // The note quotes the length and long-bar height that the bars at 8 points need, so the
        // user sees how much room is lacking.
        const BarcodeScale smallest = BarcodeScaleAt(8);
        NoteUnmade(f, notes, PageNote::Kind::NoBarcodeRoom,
            QStringLiteral("バーコードが枠に入りません（8ポイントでも幅%1mm・高さ%2mmが要ります）")
                .arg(Points(BarcodeLengthMm(smallest)), Points(smallest.LongBar)));
        return;
    }
    // The asked size is quoted clamped to 8..11.5 points, so a record size outside that range is
    // reported as the nearer end.
    if (fit.Smaller)
        Note(notes, f.Slot, PageNote::Kind::BarcodeSmaller,
            QStringLiteral("バーコードを%1ポイントに縮めました（%2ポイントでは枠に入りません）")
                .arg(Points(fit.Points), Points(std::clamp(f.Record.FontSize, 8.0f, 11.5f))));
    // Only a successful fit hands the symbols to the frame; an empty BarcodeSymbols means no bars
    // are drawn.
    f.BarcodeSymbols = barcode.Symbols;
    f.BarcodePoints = fit.Points;
}

PageBarcode NoBarcodeSource()
{
    // Used when the services carry no barcode source: no symbols, only the reason.
    PageBarcode none;
    none.Reason = QStringLiteral("郵便番号データがありません");
    return none;
}

} // namespace

void SetJointNamesFrame(FrameTable& frames, const MergeTexts& texts)
{
    // Name 1's merge frame is the one laid out as joint names; nothing changes unless the record
    // knows its people and that frame's style is a joint-name layout.
    const int slot = kFirstMergeSlot + FieldName1;
    if (!texts.Joint.Known || !IsJointNamesLayout(frames[slot].Style))
        return;
    // A template that places name 2 in its own frame keeps it there.
    const bool name2Apart = frames[kFirstMergeSlot + FieldName2].InUse;
    // The person at index 1 (name 2) is left out when name 2's own frame is in use; the others are
    // passed on in their order.
    std::vector<JointName> people;
    for (int i = 0; i < kJointNameCount; ++i)
        if (!(i == 1 && name2Apart))
            people.push_back(texts.Joint.People[static_cast<size_t>(i)]);
    frames[slot].Text = JointNamesText(people);
}

namespace {

struct SenderField {
    const char16_t* Caption;
    int Field;   // -1: the people
};

// The captions a free frame's whole text may be, each with the merge field that replaces it; -1
// takes all of the sender's people, written one a line.
constexpr SenderField kSenderFields[] = {
    {u"(差出人郵便番号)", FieldPostalCode},
    {u"(差出人住所１行目)", FieldAddress1},
    {u"(差出人住所２行目)", FieldAddress2},
    {u"(差出人氏名)", -1},
    {u"(差出人会社名など)", FieldCompany},
    {u"(差出人TEL)", FieldTel1},
};

} // namespace

QStringList SenderCaptions()
{
    QStringList captions;
    for (const SenderField& f : kSenderFields)
        captions << QString::fromUtf16(f.Caption);
    return captions;
}

void SetSenderTexts(FrameTable& frames, const MergeTexts& sender)
{
    // The sender's people lose their honorifics; without a known list of people, names 1 and 2
    // stand as the two people.
    std::vector<JointName> people;
    if (sender.Joint.Known) {
        for (const JointName& person : sender.Joint.People)
            people.push_back({person.Name, QString()});
    } else {
        people.push_back({sender[FieldName1], QString()});
        people.push_back({sender[FieldName2], QString()});
    }
    const QString names = JointNamesText(people);
    // Only free slots are searched, a frame's text must equal a caption exactly, and the first
    // caption that matches decides.
    for (int slot = kFirstSlot; slot <= kLastOrdinarySlot; ++slot) {
        FrameRecord& r = frames[slot];
        for (const SenderField& f : kSenderFields)
            if (r.Text == QStringView(f.Caption)) {
                r.Text = f.Field < 0 ? names : sender[f.Field];
                break;
            }
    }
}

std::vector<int> PageDrawingOrder(const FrameTable& frames)
{
    // Rank by rank from 1 to kSlotCount, scanning every slot each time; a frame not in use, or
    // whose ZOrder lies outside 1..kSlotCount, is never returned.
    std::vector<int> order;
    order.reserve(kSlotCount);
    for (int z = 1; z <= kSlotCount; ++z)
        for (int slot = kFirstSlot; slot <= kLastSlot; ++slot)
            if (frames[slot].ZOrder == z && frames[slot].InUse)
                order.push_back(slot);
    return order;
}

bool DrawsBarcode(const FrameRecord& record, int slot)
{
    // Only a text frame whose style is a customer-barcode layout draws bars; the slot counts
    // through FrameKindOf.
    return IsCustomerBarcodeLayout(record.Style) && FrameKindOf(record, slot) == FrameKindValue::Text;
}

ComposedFrame ComposeFrame(const FrameTable& frames, int slot, QSizeF paperMm, const PageServices& services,
    std::vector<PageNote>* notes, const PageBarcode* barcode)
{
    TextMeasurer& measurer = services.Measure();
    const FrameRecord& stored = frames[slot];
    ComposedFrame f;
    f.Slot = slot;
    f.Kind = FrameKindOf(stored, slot);
    // The record is copied, so the layout, the numeral conversion and the size changes below never
    // touch the frame table.
    f.Record = stored;
    f.Picture = frames.FramePicture(slot);
    // The size the page lays the frame out at: grown text, a fitted picture.
    if (stored.InUse)
        f.Grown = ApplyFrameLayout(f.Record, LayoutFrame(stored, slot, f.Picture, kPageCanvasScale, measurer))
            && f.Kind == FrameKindValue::Text;
    // The box in canvas pixels at the page scale of 3: a 50 mm wide frame gives 150, and a
    // negative size gives 0.
    f.BoxWidth = std::max(0, f.Record.WidthMm * kPageCanvasScale);
    f.BoxHeight = std::max(0, f.Record.HeightMm * kPageCanvasScale);
    // A frame not in use is on no page: there is nothing to measure.
    if (!stored.InUse)
        return f;
    switch (f.Kind) {
    case FrameKindValue::Picture:
        if (f.Picture.isNull())
            NoteUnmade(f, notes, PageNote::Kind::MissingPicture, QStringLiteral("画像がありません"));
        return f;
    case FrameKindValue::Shape:
        return f;
    case FrameKindValue::Text:
        break;
    }
    if (DrawsBarcode(stored, slot)) {
        std::optional<PageBarcode> asked;
        // Composed alone, the frame asks the source itself; the optional keeps that answer alive
        // while the pointer refers to it.
        if (!barcode)
            barcode = &asked.emplace(services.Barcodes ? services.Barcodes->Barcode(frames) : NoBarcodeSource());
        ComposeBarcode(f, paperMm, *barcode, notes);
        return f;
    }
    // A box without width or height draws nothing; the note is given only when there was text to
    // lose.
    if (f.BoxWidth == 0 || f.BoxHeight == 0) {
        if (!f.Record.Text.isEmpty())
            NoteUnmade(f, notes, PageNote::Kind::NothingToDraw, QStringLiteral("枠に幅か高さがないため文字を描けません"));
        return f;
    }
    // An address in kanji numerals: only what follows the place name is read as numbers. The
    // composed record carries the numerals themselves.
    if (f.Record.Style == LayoutVerticalKanji) {
        qsizetype head = -1;
        if (slot == kFirstMergeSlot + FieldAddress1 && services.Barcodes)
            head = services.Barcodes->PlaceNameLength(frames[kFirstMergeSlot + FieldPostalCode].Text, f.Record.Text);
        else if (slot == kFirstMergeSlot + FieldAddress2)
            head = 0;
        const FrameOptions options = FrameOptionsOf(f.Record.FlagText);
        QStringList lines = SplitTextLines(f.Record.Text);
        for (QString& line : lines) {
            line = KanjiAddress(line, options, head);
            head = -1;
        }
        // Lines are rejoined with CRLF and the style becomes plain vertical, so the frame is then
        // laid out as ordinary vertical text.
        f.Record.Text = lines.join(QStringLiteral("\r\n"));
        f.Record.Style = LayoutVertical;
    }
    f.MeasureSize = CanvasFontSize(measurer, f.Record, kPageCanvasScale, f.BoxWidth, f.BoxHeight);
    // An automatic size (0) on paper is the canvas measuring size divided by kCanvasFontRatio.
    f.PaperFontSize = f.Record.FontSize > 0 ? f.Record.FontSize : static_cast<float>(f.MeasureSize / kCanvasFontRatio);
    // An automatic size goes down to 1 point and no further; a text that still overflows says so.
    if (f.Record.FontSize == 0 && f.MeasureSize <= 1 && !f.Record.Text.isEmpty()
        && f.Record.Style >= LayoutLeft && f.Record.Style <= LayoutDistributed) {
        // Measured at the smallest size; for left and right styles whose frame narrows long lines,
        // the width may shrink to kNarrowestLine of itself before the text counts as too large.
        const QSizeF measured = MeasureText(measurer, f.Record.Text, f.Record, f.MeasureSize);
        const double narrowest = NarrowsLongLines(f.Record) && f.Record.Style <= LayoutRight ? kNarrowestLine : 1;
        if (measured.width() * narrowest > f.BoxWidth || measured.height() > f.BoxHeight)
            Note(notes, slot, PageNote::Kind::TextTooLarge, QStringLiteral("文字が枠に入りきりません（一番小さい大きさでもはみ出します）"));
    }
    return f;
}

ComposedPage ComposePage(const Document& doc, const PageRecords& records, const PageServices& services)
{
    ComposedPage page;
    page.PaperWidthMm = doc.PaperWidthMm;
    page.PaperHeightMm = doc.PaperHeightMm;
    const FrameTable* frames = &doc.Frames;
    FrameTable merged;
    // The document's own table is used unless a record is given; then a copy takes the merged
    // texts, so the document is never changed.
    if (records.Merged || records.Sender) {
        merged = doc.Frames;
        if (records.Merged) {
            SetMergeTexts(merged, *records.Merged);
            SetJointNamesFrame(merged, *records.Merged);
        }
        if (records.Sender)
            SetSenderTexts(merged, *records.Sender);
        frames = &merged;
    }
    const std::vector<int> order = PageDrawingOrder(*frames);
    page.Frames.reserve(order.size());
    // One barcode a page, however many frames draw it.
    std::optional<PageBarcode> barcode;
    for (int slot : order) {
        // The barcode is asked for when the first frame that draws it comes up, and that one
        // answer is handed to every later frame.
        if (DrawsBarcode((*frames)[slot], slot) && !barcode)
            barcode = services.Barcodes ? services.Barcodes->Barcode(*frames) : NoBarcodeSource();
        page.Frames.push_back(
            ComposeFrame(*frames, slot, page.PaperMm(), services, &page.Notes, barcode ? &*barcode : nullptr));
    }
    return page;
}

QStringList PageNoteLines(const ComposedPage& page)
{
    QStringList lines;
    // One line a note, led by its slot number.
    for (const PageNote& note : page.Notes)
        lines << QStringLiteral("枠%1: %2").arg(note.Slot).arg(note.Text);
    return lines;
}

} // namespace kavrel
