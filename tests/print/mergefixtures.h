#pragma once

#include "common/textfile.h"
#include "address/addressreader.h"
#include "print/mergejob.h"

#include <QDir>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

// A small address book written for the merge tests.
namespace kavrel::test {

// A current-layout record: postal code, address, name 1 (honorific line empty: "様").
inline QStringList AddressRecord(const QString& postal, const QString& address, const QString& name1)
{
    QStringList lines = {postal, address, QString(), QString(), name1};
    while (lines.size() < 12)
        lines << QString();
    lines << QString::fromUtf16(kRecordHeader);
    while (lines.size() < 23)
        lines << QString();
    lines << QStringLiteral("[TextEnd]") << QString() << QStringLiteral("-");
    return lines;
}

// Writes root + "Add_Data/addex.ini" (preselected position, then the names) and, per group, its
// records as file name -> name 1. Returns root with a trailing "/".
struct FixtureRecord {
    int Group;
    QString File;
    QString Name;
};

inline QString WriteAddressBook(const QString& root, int preselect, const QStringList& groups,
    const std::vector<FixtureRecord>& records)
{
    const QString base = QDir(root).absolutePath() + u'/';
    QDir().mkpath(base + QStringLiteral("Add_Data"));
    EXPECT_TRUE(WriteTextFile(base + QStringLiteral("Add_Data/addex.ini"), QStringList{QString::number(preselect)} + groups));
    for (const FixtureRecord& r : records) {
        const QString folder = GroupFolder(base, r.Group);
        QDir().mkpath(folder);
        EXPECT_TRUE(WriteTextFile(folder + u'/' + r.File,
            AddressRecord(QStringLiteral("100-000%1").arg(r.Group), QStringLiteral("東京都"), r.Name)));
    }
    return base;
}

// One merge job of the entries into a PDF file (or "-"), as the command line runs one.
inline MergeOutcome MergeToPdf(const Document& doc, const MergeSource& source, std::vector<int> entries,
    bool honorific, int copies, const QString& out, const MergeProgress& progress = {},
    std::optional<LabelRun> labels = std::nullopt, const BarcodeSource* barcodes = nullptr)
{
    MergeRequest request;
    request.Doc = &doc;
    request.Source = &source;
    request.Entries = std::move(entries);
    request.Honorific = honorific;
    request.Copies = copies;
    request.Labels = std::move(labels);
    MergeJob job(std::move(request), PageServices{nullptr, barcodes});
    PdfMergeTarget target(out, SharedTextMeasurer());
    return job.Run(target, progress);
}

} // namespace kavrel::test
