#pragma once

#include "document/frametable.h"
#include "document/templatefile.h"

#include <QString>

namespace kavrel {

// The messages and the one question of opening and saving a template by name; the window
// shows them as message boxes, tests answer them directly.
class TemplatePrompts {
public:
    virtual ~TemplatePrompts() = default;
    // name + " は既に存在します" CR LF "上書き保存しますか？"; true for Yes.
    virtual bool ConfirmOverwrite(const QString& question) = 0;
    // name + " は存在しません"
    virtual void ShowMissing(const QString& message) = 0;
    // name + " は読み込めません"
    virtual void ShowUnreadable(const QString& message) = 0;
    // "保存できませんでした" CR LF the reason
    virtual void ShowSaveFailure(const QString& message) = 0;
};

enum class TemplateSaveOutcome { Saved, Declined, Failed };
enum class TemplateOpenOutcome { Opened, Missing, Unreadable };

// Path of template name in the template folder; a full path ("/…") names its file wherever it is.
QString TemplatePath(const QString& templateFolder, const QString& name);

// A name that is a whole path: "/" first.
bool IsFullTemplatePath(const QString& name);

// Saves doc as template name; asks before replacing an existing one.
TemplateSaveOutcome WriteTemplate(const QString& templateFolder, const QString& name, const Document& doc,
    TemplatePrompts& prompts);

// Replaces doc by template name; doc is unchanged unless it opens. layout, when given,
// receives the layout the file was in.
TemplateOpenOutcome ReadTemplate(const QString& templateFolder, const QString& name, Document& doc,
    TemplatePrompts& prompts, TemplateLayout* layout = nullptr);

} // namespace kavrel
