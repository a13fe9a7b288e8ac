#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QString>

#include <vector>

namespace kavrel::test {

// A word of a PDF page as pdftotext -bbox reads it, its box in millimetres from the top-left.
struct PdfWord {
    QString Text;
    double XMinMm;
    double YMinMm;
    double XMaxMm;
    double YMaxMm;
};

inline std::vector<PdfWord> PdfWords(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression word(QString::fromLatin1(
        R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re"));
    const auto mm = [](const QString& pt) { return pt.toDouble() * 25.4 / 72; };
    std::vector<PdfWord> words;
    for (const auto& m : word.globalMatch(html))
        words.push_back({m.captured(5), mm(m.captured(1)), mm(m.captured(2)), mm(m.captured(3)), mm(m.captured(4))});
    return words;
}

} // namespace kavrel::test
