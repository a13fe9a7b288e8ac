#pragma once

#include "common/message.h"
#include "document/templatestore.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace kavrel {

enum class TemplateDialogMode { Open, Save };

// Captions of the dialog and of its action button in each mode.
inline const QString kOpenCaption = QStringLiteral("開く");
inline const QString kOpenActionCaption = QStringLiteral("開　く");
inline const QString kSaveCaption = QStringLiteral("保存");
inline const QString kSaveActionCaption = QStringLiteral("保　存");
inline const QString kDeleteCaption = QStringLiteral("削　除");
inline const QString kSearchCaption = QStringLiteral("検索");
inline const QString kBrowseCaption = QStringLiteral("参照…");

// Result codes read by the caller.
inline const QString kResultOpened = QStringLiteral("O");
inline const QString kResultSaved = QStringLiteral("S");
inline const QString kResultClosed = QStringLiteral("-");

// The mode is told by the action button's caption: "開　く" opens, anything else saves.
TemplateDialogMode ModeForActionCaption(const QString& actionCaption);
QString DialogCaption(TemplateDialogMode mode);
QString ActionCaption(TemplateDialogMode mode);

// The template files of the folder in listing order: files only, without hidden names (which
// include the temporary files of an unfinished save) and without the ".files" folders.
QStringList ListTemplateFiles(const QString& templateFolder);

// A name that stays inside the template folder and shows in the list: not empty, no "/" and
// no control character, and not starting with "." ("." and ".." included).
bool IsUsableTemplateName(const QString& name);

// What the name box may hold: a usable name, or a full path ("/…") to a template anywhere whose
// file name is a usable name and (for saving) not a folder.
bool IsUsableTemplateEntry(const QString& entry, TemplateDialogMode mode);

// The name box's form of the template file at path: its name when it lies in the template
// folder, the whole path otherwise.
QString TemplateEntryFor(const QString& templateFolder, const QString& path);

// Search: true when text is contained in name in any of the nine forms, both converted alike
// and compared without regard to letter case.
bool TemplateNameMatches(const QString& name, const QString& text);

// The first entry that matches, visiting every entry once from the one after selected,
// wrapping round and ending with selected itself; -1 when none matches.
// selected must be a valid index.
int FindTemplateEntry(const QStringList& entries, int selected, const QString& text);

// Deletes template name and its picture folder (its "Thumbs.db" first, then every file in it,
// then the folder). Failures are passed over.
void DeleteTemplate(const QString& templateFolder, const QString& name);

// The messages of the dialog.
Message EmptyNameMessage(const QString& actionCaption);
Message UnusableNameMessage(const QString& actionCaption);
Message NothingToDeleteMessage(const QString& dialogCaption);
Message ConfirmDeleteMessage(const QString& name);
Message SearchFailedMessage();

// The action button. A refusal (empty or unusable name) keeps the dialog open; otherwise the
// template is opened or saved and the dialog hides with Result. In save mode a name (not a full
// path) is first turned into full-width characters and Name holds that form for the name box.
// Result is "O" or "S" only when the template was really opened or saved, "-" otherwise.
struct TemplateActionOutcome {
    std::optional<Message> Refusal;
    QString Name;
    QString Result = kResultClosed;
};
TemplateActionOutcome RunTemplateAction(const QString& actionCaption, const QString& templateFolder,
    const QString& typedName, Document& doc, TemplatePrompts& prompts);

} // namespace kavrel
