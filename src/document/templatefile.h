#pragma once

#include "document/frametable.h"
#include "document/templateformat.h"

#include <QString>

#include <functional>

namespace kavrel {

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
// On failure doc is unchanged. A picture that is there but cannot be read (no right to read its
// folder, a damaged file) does not fail the read: doc.UnreadPictures names it.
TemplateReadResult ReadTemplateFile(const QString& path, Document& doc);

// Writes doc as the template file at path with its ".files" picture folder, atomically:
// on failure the previous template and its pictures are left as they were. A link is followed
// (the template it points at is replaced); a folder or device under the name is refused.
// The pictures doc could not read are written back byte for byte; where one cannot be read now
// either, the save is refused with the reason before anything is written.
TemplateWriteResult WriteTemplateFile(const QString& path, const Document& doc);

// For the user, one line for each picture of doc that could not be read when it was opened:
// "画像 /…/はがき.files/kavrWPic005.bmp を読み込めません（読み取る権限がありません）". The window
// says them when the template opens, `kavrel export` and `print` refuse with them, a merge warns.
QStringList UnreadPictureLines(const Document& doc);

// After doc was saved as the template at templatePath: the pictures it could not read are kept
// there now.
void UnreadPicturesSavedAs(Document& doc, const QString& templatePath);

// True when a template can be saved under the file name: saving writes beside it under
// hidden names 13 bytes longer (".N.files.kvnew"), and no name on disk exceeds 255 bytes.
bool TemplateFileNameFits(const QString& fileName);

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
