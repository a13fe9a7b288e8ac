/*
 * Parses the print dialog's copy and offset texts into the numbers a job prints with.
 */
#include "print/printsettings.h"

#include "common/numbers.h"
#include "common/widthkana.h"

#include <algorithm>

namespace kavrel {

QStringList OffsetListEntries()
{
    QStringList entries;
    for (int mm = kOffsetListMin; mm <= kOffsetListMax; ++mm)
        entries << QString::number(mm);
    return entries;
}

int CopyCount(const QString& text)
{
    return std::clamp(RoundToInt(LeadingNumber(text)), 1, kMaxCopies);
}

float PrintOffsetMm(const QString& text)
{
    // A typed 3 gives 1, since the bias is taken off.
    return static_cast<float>(LeadingNumber(text)) - kPrintOffsetBiasMm;
}

QString StepCopiesText(const QString& text, int delta)
{
    const double n = LeadingNumber(text) + delta;
    return n < 1 ? QStringLiteral("1") : ShortestDouble(n);
}

QString NormalizeCopiesText(const QString& text)
{
    const QString half = ToHalfWidth(text);
    // The half-width text itself is returned, not its number, so trailing characters stay.
    return LeadingNumber(half) < 1 ? QStringLiteral("1") : half;
}

} // namespace kavrel
