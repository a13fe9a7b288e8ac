/*
 * Resolves a template name to a file path and runs saving and opening by name, reporting through
 * TemplatePrompts: WriteTemplate asks before replacing an existing file and shows any failure,
 * ReadTemplate reports a missing or unreadable file. The file work itself is WriteTemplateFile and
 * ReadTemplateFile.
 */
#include "document/templatestore.h"

#include <QFileInfo>

namespace kavrel {

bool IsFullTemplatePath(const QString& name)
{
    // Only a leading '/' makes a full path; "sub/a" is still joined to the template folder.
    return name.startsWith(u'/');
}

QString TemplatePath(const QString& templateFolder, const QString& name)
{
    if (IsFullTemplatePath(name))
        return name;
    // Avoids a doubled slash: "/t/" with "a" gives "/t/a", as does "/t".
    if (templateFolder.endsWith(u'/'))
        return templateFolder + name;
    return templateFolder + u'/' + name;
}

TemplateSaveOutcome WriteTemplate(const QString& templateFolder, const QString& name, const Document& doc,
    TemplatePrompts& prompts)
{
    const QString path = TemplatePath(templateFolder, name);
    // Declining writes nothing; a name that does not exist yet is saved without asking.
    if (QFileInfo::exists(path)
        && !prompts.ConfirmOverwrite(name + QStringLiteral(" は既に存在します\r\n上書き保存しますか？")))
        return TemplateSaveOutcome::Declined;
    const TemplateWriteResult written = WriteTemplateFile(path, doc);
    if (!written.Ok) {
        prompts.ShowSaveFailure(QStringLiteral("保存できませんでした\r\n") + written.Error);
        return TemplateSaveOutcome::Failed;
    }
    return TemplateSaveOutcome::Saved;
}

TemplateOpenOutcome ReadTemplate(const QString& templateFolder, const QString& name, Document& doc,
    TemplatePrompts& prompts, TemplateLayout* layout)
{
    const QString path = TemplatePath(templateFolder, name);
    // A missing file is told apart from one that exists but cannot be read, and doc is left
    // untouched.
    if (!QFileInfo::exists(path)) {
        prompts.ShowMissing(name + QStringLiteral(" は存在しません"));
        return TemplateOpenOutcome::Missing;
    }
    const TemplateReadResult read = ReadTemplateFile(path, doc);
    if (!read.Ok) {
        // The file's own name is the one the user typed.
        prompts.ShowUnreadable(name + QStringLiteral(" は読み込めません"));
        return TemplateOpenOutcome::Unreadable;
    }
    // layout is written only on success, so on failure the caller's value stays as it was.
    if (layout)
        *layout = read.Layout;
    return TemplateOpenOutcome::Opened;
}

} // namespace kavrel
