// Damaged and extreme files for the two importers of data made elsewhere: vCards (phones, PC
// tools) and Japan Post's postcode list, plain or zipped. Whatever the bytes, an import returns
// soon, with what it could read or one line saying why not; what it read can be stored and read
// back, and an index it built can be opened and answers for every code in it.
#include "address/addressexchange.h"
#include "address/addressrecord.h"
#include "address/postcodebuilder.h"
#include "address/postcodedictionary.h"
#include "support/testsupport.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <set>

namespace kavrel {
namespace {

using test::Fixture;
using test::ReadAll;

constexpr qsizetype kTwoMiB = 2 * 1024 * 1024;

// Runs `work` on a thread of its own; false when it is still busy after a generous while, which
// only a hang or a blow-up in the input's size can explain.
bool FinishesInTime(const std::function<void()>& work)
{
    auto done = std::async(std::launch::async, work);
    if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        done.wait();
        return false;
    }
    done.get();
    return true;
}

QByteArray Repeated(const QByteArray& piece, qsizetype atLeast)
{
    QByteArray out;
    out.reserve(atLeast + piece.size());
    while (out.size() < atLeast)
        out += piece;
    return out;
}

// The bytes with a few changes at random: a byte replaced by one of the characters the format
// gives meaning to or by any byte, the rest cut off, or a stretch doubled.
QByteArray Mutated(QByteArray bytes, QRandomGenerator& random, const char* meaningful)
{
    const int changes = 1 + static_cast<int>(random.bounded(6));
    const quint32 kinds = static_cast<quint32>(std::strlen(meaningful));
    for (int e = 0; e < changes && !bytes.isEmpty(); ++e) {
        const qsizetype at = random.bounded(static_cast<quint32>(bytes.size()));
        switch (random.bounded(4)) {
        case 0: bytes[at] = meaningful[random.bounded(kinds)]; break;
        case 1: bytes.truncate(at); break;
        case 2: bytes.insert(at, bytes.mid(at, 1 + random.bounded(40))); break;
        default: bytes[at] = static_cast<char>(random.bounded(256)); break;
        }
    }
    return bytes;
}

bool OneLine(const QString& text)
{
    return !text.isEmpty() && !text.contains(u'\n') && !text.contains(u'\r');
}

// What a vCard import gave: a failure in one line, or addresses that the address book can store
// and read back, and that read the same when stored again.
void ExpectCleanImport(const AddressImport& r)
{
    if (!r.Ok) {
        EXPECT_TRUE(OneLine(r.Error)) << r.Error.left(200).toStdString();
        EXPECT_TRUE(r.Addresses.empty());
        return;
    }
    for (const QString& problem : r.Problems)
        EXPECT_TRUE(OneLine(problem)) << problem.left(200).toStdString();
    for (const ImportedAddress& a : r.Addresses) {
        const AddressRecord stored = ParseAddressRecord(EncodeAddressRecord(a.Record));
        AddressRecord again;
        again.Fields = stored.Fields;
        again.Honorific1 = stored.Honorific1;
        again.Honorific2 = stored.Honorific2;
        const AddressRecord storedAgain = ParseAddressRecord(EncodeAddressRecord(again));
        ASSERT_EQ(storedAgain.Fields, stored.Fields);
        for (int f = 0; f < FieldMemo; ++f)
            ASSERT_FALSE(stored.Fields[f].contains(u'\n')) << f;
    }
}

TEST(ReaderFuzzVCard, DamagedAndExtremeCardsImportCleanly)
{
    const QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:山田;太郎;;;\r\nTEL:03-1111-2222\r\nEND:VCARD\r\n";
    const struct {
        const char* What;
        QByteArray Bytes;
    } extremes[] = {
        {"BEGIN without END", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:A\r\n"},
        {"END without BEGIN", "VERSION:3.0\r\nFN:A\r\nEND:VCARD\r\n"},
        {"a card inside a card", "BEGIN:VCARD\r\nBEGIN:VCARD\r\nFN:A\r\nEND:VCARD\r\nFN:B\r\nEND:VCARD\r\n"},
        {"20 000 cards", Repeated(card, 20000 * card.size())},
        {"a note folded over 2 MiB", "BEGIN:VCARD\r\nNOTE:a" + Repeated("\r\n x", kTwoMiB) + "\r\nEND:VCARD\r\n"},
        {"quoted-printable soft breaks without end",
            "BEGIN:VCARD\r\nVERSION:2.1\r\nN;ENCODING=QUOTED-PRINTABLE:" + Repeated("=\r\n", kTwoMiB)},
        {"quoted-printable cut after '='", "BEGIN:VCARD\r\nVERSION:2.1\r\nN;ENCODING=QUOTED-PRINTABLE:=8"},
        {"a structured value of a million parts", "BEGIN:VCARD\r\nADR:" + QByteArray(1000000, ';') + "\r\nEND:VCARD\r\n"},
        {"a million escapes", "BEGIN:VCARD\r\nN:" + Repeated("\\n", 2000000) + "\r\nEND:VCARD\r\n"},
        {"a million parameters", "BEGIN:VCARD\r\nTEL" + Repeated(";TYPE=CELL", 1000000) + ":1\r\nEND:VCARD\r\n"},
        {"NUL bytes", QByteArray("BEGIN:VCARD\r\nFN:a\0b\r\nN:\0;\0\r\nEND:VCARD\r\n", 36)},
        {"only BEGIN lines", Repeated("BEGIN:VCARD\r\n", kTwoMiB)},
        {"lone CRs", "BEGIN:VCARD\rFN:A\rEND:VCARD\r"},
        {"a charset no one knows", "BEGIN:VCARD\r\nFN;CHARSET=EBCDIC:\xC1\r\nEND:VCARD\r\n"},
        {"a line without a colon", "BEGIN:VCARD\r\nFN\r\n:\r\n;;;\r\nEND:VCARD\r\n"},
        {"a 2 MiB photo", "BEGIN:VCARD\r\nFN:A\r\nPHOTO;ENCODING=b:" + QByteArray(kTwoMiB, 'A') + "\r\nEND:VCARD\r\n"},
    };
    for (const auto& c : extremes) {
        SCOPED_TRACE(c.What);
        AddressImport r;
        ASSERT_TRUE(FinishesInTime([&] { r = ImportAddresses(c.Bytes); }));
        ExpectCleanImport(r);
        if (HasFatalFailure())
            return;
    }

    // The cards of the three fixtures, damaged at random.
    QRandomGenerator random(2112);
    for (const char* name : {"address/vcard21-sjis.vcf", "address/vcard30.vcf", "address/vcard40.vcf"}) {
        const QByteArray good = ReadAll(Fixture(QString::fromLatin1(name)));
        ASSERT_FALSE(good.isEmpty()) << name;
        for (int round = 0; round < 300; ++round) {
            const QByteArray bytes = Mutated(good, random, ":;=,\\\r\n \x81\xE3\x00");
            SCOPED_TRACE(std::string(name) + " round " + std::to_string(round));
            AddressImport r;
            ASSERT_TRUE(FinishesInTime([&] { r = ImportAddresses(bytes); }));
            ExpectCleanImport(r);
            if (HasFatalFailure())
                return;
        }
    }
}

// What building an index gave: a failure in one line, or an index that opens with as many areas
// as the import counted. Built from a plain file, every area is found by its code, and a code
// finds only its own areas: looking up each run of seven digits in the file finds them all, once.
void ExpectCleanIndex(const QByteArray& index, const PostcodeImportResult& result, const QByteArray& source)
{
    if (!result.Ok) {
        EXPECT_TRUE(OneLine(result.Error)) << result.Error.left(200).toStdString();
        return;
    }
    for (const QString& skipped : result.Skipped)
        ASSERT_TRUE(OneLine(skipped)) << skipped.left(200).toStdString();
    PostcodeDictionary dictionary;
    QString error;
    ASSERT_TRUE(dictionary.LoadBytes(index, &error)) << error.toStdString();
    ASSERT_EQ(dictionary.AreaCount(), result.Areas);
    if (!result.Member.isEmpty())
        return;   // the codes are packed inside the archive
    std::set<QString> runs;
    for (qsizetype at = 0; at + 7 <= source.size(); ++at) {
        qsizetype end = at;
        while (end < source.size() && end - at < 8 && source[end] >= '0' && source[end] <= '9')
            ++end;
        const bool digitBefore = at > 0 && source[at - 1] >= '0' && source[at - 1] <= '9';
        if (end - at == 7 && !digitBefore)
            runs.insert(QString::fromLatin1(source.mid(at, 7)));
    }
    int found = 0;
    for (const QString& code : runs) {
        for (const PostcodeArea& area : dictionary.Lookup(code)) {
            ASSERT_EQ(area.Code, code);
            ++found;
        }
    }
    EXPECT_EQ(found, result.Areas);
}

TEST(ReaderFuzzPostcode, DamagedPublishedFilesBuildSoundIndexesOrFailCleanly)
{
    const struct {
        const char* What;
        QByteArray Bytes;
    } extremes[] = {
        {"empty", QByteArray()},
        {"binary", QByteArray(kTwoMiB, '\xFF')},
        {"only line ends", Repeated("\r\n", kTwoMiB)},
        {"one row continued forever (an open bracket that never closes)",
            Repeated(QByteArray("01101,\"060  \",\"0600000\",\"ﾎｯｶｲﾄﾞｳ\",\"ｻｯﾎﾟﾛｼﾁｭｳｵｳｸ\",\"ｲｶ\",\"北海道\",\"札幌市中央区\","
                                "\"大通西（\",0,0,0,0,0,0\r\n"),
                kTwoMiB)},
        {"a zip that is only a header", "PK\x03\x04"},
        {"a zip whose directory points past its end",
            QByteArray("PK\x03\x04", 4) + QByteArray(26, '\0') + QByteArray("PK\x05\x06", 4) + QByteArray(6, '\0')
                + QByteArray("\x01\x00\xFF\xFF\xFF\x7F\xFF\xFF\xFF\x7F\x00\x00", 12)},
    };
    for (const auto& c : extremes) {
        SCOPED_TRACE(c.What);
        PostcodeImportResult result;
        QByteArray index;
        ASSERT_TRUE(FinishesInTime([&] { index = BuildPostcodeIndex(c.Bytes, result); }));
        ExpectCleanIndex(index, result, c.Bytes);
        if (HasFatalFailure())
            return;
    }

    // The published formats, plain and zipped, damaged at random; a damaged zip mostly fails its
    // checks, which is what it should do.
    QRandomGenerator random(7001);
    for (const char* name : {"postcode/KEN_ALL.CSV", "postcode/utf_ken_all.csv", "postcode/ken_all.zip",
             "postcode/utf_ken_all.zip"}) {
        const QByteArray good = ReadAll(Fixture(QString::fromLatin1(name)));
        ASSERT_FALSE(good.isEmpty()) << name;
        {
            PostcodeImportResult result;
            const QByteArray index = BuildPostcodeIndex(good, result);
            ASSERT_TRUE(result.Ok) << name << ": " << result.Error.toStdString();
            ExpectCleanIndex(index, result, good);
            EXPECT_GT(result.Areas, 5) << name;
        }
        for (int round = 0; round < 200; ++round) {
            const QByteArray bytes = Mutated(good, random, ",\"\r\n（）0\x81\x00");
            SCOPED_TRACE(std::string(name) + " round " + std::to_string(round));
            PostcodeImportResult result;
            QByteArray index;
            ASSERT_TRUE(FinishesInTime([&] { index = BuildPostcodeIndex(bytes, result); }));
            ExpectCleanIndex(index, result, bytes);
            if (HasFatalFailure())
                return;
        }
    }
}

} // namespace
} // namespace kavrel
