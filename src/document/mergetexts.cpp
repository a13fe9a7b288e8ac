/*
 * Moves the merge texts between merge frames and a MergeTexts, field by field at slot
 * kFirstMergeSlot + field, and caps their length. SetMergeTexts writes only the texts, never
 * Joint.
 */
#include "document/mergetexts.h"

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

QString LimitMergeText(const QString& text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    // A negative limit gives an empty string.
    qsizetype cut = std::max<qsizetype>(0, limit);
    // At most one unit is given back: "abc\r\n" with limit 4 has cut 4, text[3] is CR and text[4]
    // is LF, so the result is "abc".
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

bool HasNameOrAddress(const MergeTexts& texts)
{
    for (int field : {FieldName1, FieldName2, FieldCompany, FieldAddress1, FieldAddress2})
        if (!texts[field].trimmed().isEmpty())
            return true;
    return false;
}

} // namespace kavrel
