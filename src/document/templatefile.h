#pragma once

#include "document/frametable.h"

#include <QString>

#include <functional>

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

// Reads the template file at path (its pictures from path + ".files") into doc, changing
// nothing on disk.
// doc's underlay adjustments on entry are the current ones: the oldest layout keeps them.
// On failure doc is unchanged.
TemplateReadResult ReadTemplateFile(const QString& path, Document& doc);

// Writes doc as the template file at path with its ".files" picture folder, atomically:
// on failure the previous template and its pictures are left as they were. A link is followed
// (the template it points at is replaced); a folder or device under the name is refused.
TemplateWriteResult WriteTemplateFile(const QString& path, const Document& doc);

// True when a template can be saved under the file name: saving writes beside it under
// hidden names 13 bytes longer (".N.files.kvnew"), and no name on disk exceeds 255 bytes.
bool TemplateFileNameFits(const QString& fileName);

// The 1320 lines of the current layout for doc, without line ends.
QStringList TemplateLines(const Document& doc);

// Picture folder and picture file names of a template.
QString TemplatePictureFolder(const QString& templatePath);
QString FramePictureFileName(int slot);        // "kavrWPic007.bmp"
QString UnderlayPictureFileName();             // "Image0.bmp"

// True when WriteTemplateFile stores the slot's picture: a picture frame that has one.
bool SlotHasStoredPicture(const Document& doc, int slot);

// A save replaces the template in steps; these are the hidden names it works under, beside
// the template. A save that was cut short (the process killed) leaves some of them behind:
// once its new text was complete the save counts as done, otherwise as not begun, so the
// template and its pictures always belong together. Reading goes by that rule and changes
// nothing; RecoverTemplateSave, which the next save runs first, finishes or clears what was
// left. It never removes a picture folder before its complete replacement is in place.
// Returns false when leftovers could not be settled.
//
// Saves of a folder's templates hold an exclusive lock on the folder, reads a shared one: a
// read sees the template before a save or after it, pictures included.
struct TemplateSaveNames {
    QString NewText;        // the complete new text, before it replaces the old one
    QString TextTemporary;  // the new text while it is written
    QString NewFolder;      // the new picture folder, being filled
    QString OldFolder;      // the old picture folder set aside
};
TemplateSaveNames SaveNamesFor(const QString& templatePath);
bool RecoverTemplateSave(const QString& templatePath, QString* error = nullptr);

// Test seam: the steps of a save in order. A hook may make a step fail (the save must then
// report it and leave the old template) or stop the save there as if the process had died.
enum class TemplateSaveStep {
    WritePicture,       // before each picture file, in the new folder
    WriteText,          // before the new template text; once it is written the save counts as done
    SetOldFolderAside,
    PlaceNewFolder,
    ReplaceText,
    RemoveOldFolder,
};
enum class TemplateSaveFault { None, Fail, Die };
using TemplateSaveFaultHook = std::function<TemplateSaveFault(TemplateSaveStep)>;
void SetTemplateSaveFaultHook(TemplateSaveFaultHook hook);

} // namespace kavrel
