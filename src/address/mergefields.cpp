#include "address/mergefields.h"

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
