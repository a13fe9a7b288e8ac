// Joint names and the sender: composing a postcard's address side whose name frame sets four
// people in the joint-name layout (against the same names one a line in a plain frame), and the
// 1000-record merge into one PDF with the sender's six frames filled on every page (against the
// same merge without a sender).

#include "render_document.h"

#include "address/csvaddress.h"
#include "print/mergejob.h"
#include "render/pagecomposition.h"
#include "render/textlayout.h"
#include "render/textmeasure.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace kavrel;

// Merge slots follow the field order from kFirstMergeSlot, so this is the frame that receives
// FieldName1.
constexpr int kNameSlot = kFirstMergeSlot + FieldName1;

// A card's address side: postcode boxes, two address lines, the names, and the sender block.
Document AddressSide(int nameStyle, bool senderFrames)
{
    Document doc;
    doc.PaperWidthMm = 100;
    doc.PaperHeightMm = 148;
    // Every merge slot gets its field caption as text, but only the frames passed to the frame
    // helper are marked in use here.
    for (int slot = kFirstMergeSlot; slot <= kLastSlot; ++slot)
        doc.Frames[slot].Text = MergeFieldCaptions()[slot - kFirstMergeSlot];
    // Sets one frame's place and size in millimetres, narrowed to int16, with its layout style and
    // a fixed font name.
    const auto frame = [&](int slot, int left, int top, int width, int height, int style) {
        FrameRecord& r = doc.Frames[slot];
        r.InUse = true;
        r.FontName = QStringLiteral("ＭＳ 明朝");
        r.LeftMm = static_cast<std::int16_t>(left);
        r.TopMm = static_cast<std::int16_t>(top);
        r.WidthMm = static_cast<std::int16_t>(width);
        r.HeightMm = static_cast<std::int16_t>(height);
        r.Style = static_cast<std::int16_t>(style);
        r.FontSize = 0;
    };
    frame(kFirstMergeSlot + FieldPostalCode, 44, 12, 48, 8, LayoutPostalCode);
    frame(kFirstMergeSlot + FieldAddress1, 12, 25, 76, 8, LayoutLeft);
    frame(kFirstMergeSlot + FieldAddress2, 12, 34, 76, 8, LayoutLeft);
    frame(kNameSlot, 15, 50, 70, 40, nameStyle);
    if (senderFrames) {
        const QStringList captions = SenderCaptions();
        for (int i = 0; i < captions.size(); ++i) {
            // The i-th sender caption goes to slot i + 1, 7 mm below the one before; for example,
            // i = 2 lands in slot 3 with its top at 114 mm. Only the first sender frame uses the
            // postcode layout.
            frame(i + 1, 5, 100 + i * 7, 45, 6, i == 0 ? LayoutPostalCode : LayoutLeft);
            doc.Frames[i + 1].Text = captions[i];
        }
    }
    return doc;
}

// The same family in two forms: FieldName1 holds the first person with an honorific, and Joint
// lists all four name and honorific pairs, the third without a family name.
MergeTexts Family()
{
    MergeTexts texts;
    texts[FieldPostalCode] = QStringLiteral("100-0001");
    texts[FieldAddress1] = QStringLiteral("東京都千代田区千代田１－１");
    texts[FieldName1] = QStringLiteral("山田 太郎 様");
    texts.Joint.Known = true;
    texts.Joint.People = {JointName{QStringLiteral("山田 太郎"), QStringLiteral("様")},
        JointName{QStringLiteral("山田 花子"), QStringLiteral("様")}, JointName{QStringLiteral("一郎"), QStringLiteral("くん")},
        JointName{QStringLiteral("山田 桃"), QStringLiteral("ちゃん")}};
    return texts;
}

// range(0): 1 for the joint-name layout, 0 for the same four names one a line in a plain frame.
void BM_ComposeFamilyCard(benchmark::State& state)
{
    const bool joint = state.range(0) == 1;
    Document doc = AddressSide(joint ? LayoutJointNames : LayoutLeft, false);
    MergeTexts texts = Family();
    // For the plain case, the joint list is turned off and all four names go into FieldName1 as
    // CRLF-separated lines, so both cases set the same text.
    if (!joint) {
        texts.Joint.Known = false;
        texts[FieldName1] = QStringLiteral("山田 太郎 様\r\n山田 花子 様\r\n一郎 くん\r\n山田 桃 ちゃん");
    }
    const PageServices services{&SharedTextMeasurer(), nullptr};
    for (auto _ : state) {
        const ComposedPage page = ComposePage(doc, PageRecords{&texts, nullptr}, services);
        // Keeps the composed frames alive so that the composition is not optimised away.
        benchmark::DoNotOptimize(page.Frames.data());
    }
    state.SetLabel(joint ? "連名" : "plain");
}
BENCHMARK(BM_ComposeFamilyCard)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A header row and then one row per record, each marked ○ in the 印刷 column. For example, i = 42
// gives 100-0042, 千代田7丁目43番 and 山田 太郎42.
QByteArray Csv(int rows)
{
    QString text = QStringLiteral("印刷,郵便番号,住所1,氏名,連名,敬称,敬称2\r\n");
    for (int i = 0; i < rows; ++i)
        text += QStringLiteral("○,100-%1,東京都千代田区千代田%2丁目%3番,山田 太郎%4,山田 花子,様,様\r\n")
                    .arg(i % 10000, 4, 10, QLatin1Char('0'))
                    .arg(i % 9 + 1)
                    .arg(i % 50 + 1)
                    .arg(i);
    return text.toUtf8();
}

// range(0): 1 with the sender's frames and record, 0 without.
void BM_Merge1000RecordsWithSenderToPdf(benchmark::State& state)
{
    const bool withSender = state.range(0) == 1;
    constexpr int records = 1000;
    const Document card = AddressSide(LayoutJointNamesVertical, withSender);
    const CsvSource source(ParseCsvAddresses(Csv(records)));
    // The run below expects exactly one page per row, so every row must come back from
    // MarkedEntries.
    const std::vector<int> entries = MarkedEntries(source);
    MergeTexts sender;
    sender[FieldPostalCode] = QStringLiteral("104-0061");
    sender[FieldAddress1] = QStringLiteral("東京都中央区銀座１－２－３");
    sender[FieldName1] = QStringLiteral("見本 太郎");
    sender[FieldName2] = QStringLiteral("見本 花子");
    sender[FieldTel1] = QStringLiteral("03-1234-5678");
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("merge.pdf"));
    for (auto _ : state) {
        MergeRequest request;
        request.Doc = &card;
        request.Source = &source;
        request.Entries = entries;
        if (withSender)
            request.Sender = sender;
        // A new job and target are made in each iteration, so every run writes merge.pdf from
        // scratch.
        MergeJob job(std::move(request), PageServices{});
        PdfMergeTarget target(out, SharedTextMeasurer());
        const MergeOutcome result = job.Run(target);
        // The run counts as failed if the job reports an error or yields a page count other than
        // the number of records.
        if (!result.Ok || result.Pages != records)
            state.SkipWithError(result.Error.toUtf8().constData());
    }
    state.SetItemsProcessed(state.iterations() * records);
    state.SetLabel(withSender ? "with sender" : "without");
}
BENCHMARK(BM_Merge1000RecordsWithSenderToPdf)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

KAVREL_BENCHMARK_MAIN()
