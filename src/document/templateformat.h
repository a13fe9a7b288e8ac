#pragma once

#include "document/frametable.h"

#include <QString>
#include <QStringList>

// The template file's lines: what each of its 1320 lines holds and how a value is written and
// read back. Files on disk, the picture folder and the save are document/templatefile.h.
namespace kavrel {

enum class TemplateLayout { Current, Intermediate, Oldest };

// The lines of the oldest layout, 14 header lines and 52 records of 14: anything shorter is no
// template.
constexpr int kTemplateOldestLineCount = 742;

// The 1320 lines of the current layout for doc, without line ends.
QStringList TemplateLines(const Document& doc);

// Reads the lines of a template of any layout into doc's fields (not its pictures). Lines past
// the end of a short file read as empty. doc's underlay adjustments on entry are the current
// ones: the oldest layout keeps them.
TemplateLayout ParseTemplateLines(const QStringList& lines, Document& doc);

// Picture folder and picture file names of a template.
QString TemplatePictureFolder(const QString& templatePath);
QString FramePictureFileName(int slot);        // "kavrWPic007.bmp"
QString UnderlayPictureFileName();             // "Image0.bmp"

// True when a save stores the slot's picture: a picture frame that has one.
bool SlotHasStoredPicture(const Document& doc, int slot);

} // namespace kavrel
