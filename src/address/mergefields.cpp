#include "address/mergefields.h"

#include "address/postcodedictionary.h"

#include <algorithm>

namespace kavrel {

MergeTexts ReadMergeTexts(const FrameTable& frames)
{
    MergeTexts texts;
    for (int field = 0; field < kMergeFieldCount; ++field)
        texts[field] = frames[kFirstMergeSlot + field].Text;
    return texts;
}

void SetMergeTexts(FrameTable& frames, const MergeTexts& texts)
{
    for (int field = 0; field < kMergeFieldCount; ++field)
        frames[kFirstMergeSlot + field].Text = texts[field];
}

QString ShownPostcode(const QString& typed)
{
    const QString digits = NormalizePostcode(typed);
    return digits.isEmpty() ? typed : digits.left(3) + u'-' + digits.mid(3);
}

bool HasNameOrAddress(const MergeTexts& texts)
{
    for (const int f : {FieldName1, FieldName2, FieldCompany, FieldAddress1, FieldAddress2})
        if (!texts[static_cast<size_t>(f)].trimmed().isEmpty())
            return true;
    return false;
}

QString LimitMergeText(const QString& text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    qsizetype cut = std::max<qsizetype>(0, limit);
    if (cut > 0 && (text[cut - 1].isHighSurrogate() || (text[cut - 1] == u'\r' && text[cut] == u'\n')))
        --cut;
    return text.left(cut);
}

void LimitMergeTexts(MergeTexts& texts)
{
    for (QString& text : texts)
        if (text.size() > kMergeTextLimit)
            text = LimitMergeText(text);
}

QString WithHonorific(const QString& name, const QString& honorificLine)
{
    QString honorific = honorificLine;
    if (honorific.isEmpty())
        honorific = QStringLiteral("様");
    else if (honorific == u"-")
        honorific.clear();
    if (honorific.isEmpty() || name.isEmpty())
        return name;
    return name + u' ' + honorific;
}

} // namespace kavrel
