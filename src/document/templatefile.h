#pragma once

#include "document/frametable.h"

#include <QString>

namespace kavrel {

enum class TemplateLayout { Current, Intermediate, Oldest };

struct TemplateReadResult {
    bool Ok = false;
    QString Error;               // for the user, e.g. "<name> は読み込めません"
    TemplateLayout Layout = TemplateLayout::Current;
};

struct TemplateWriteResult {
    bool Ok = false;
    QString Error;               // the reason, shown after "保存できませんでした"
};

// Reads the template file at path (its pictures from path + ".files") into doc.
// doc's underlay adjustments on entry are the current ones: the oldest layout keeps them.
// On failure doc is unchanged.
TemplateReadResult ReadTemplateFile(const QString& path, Document& doc);

// Writes doc as the template file at path with its ".files" picture folder, atomically:
// on failure the previous template and its pictures are left as they were.
TemplateWriteResult WriteTemplateFile(const QString& path, const Document& doc);

} // namespace kavrel
