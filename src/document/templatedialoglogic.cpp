/*
 * Holds the template dialog's logic without widgets. The mode is told by the action button's
 * caption. Names are listed, checked, searched and deleted here. RunTemplateAction checks the
 * typed name, hands it to ReadTemplate or WriteTemplate, and reports through Message values and a
 * result code. DeleteTemplate holds the folder's exclusive lock, so it never overlaps a save or
 * read of that folder.
 */
#include "document/templatedialoglogic.h"

#include "common/folderlock.h"
#include "common/widthkana.h"
#include "document/templatefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>

namespace kavrel {

TemplateDialogMode ModeForActionCaption(const QString& actionCaption)
{
    // Any other caption, an empty one included, selects Save.
    return actionCaption == kOpenActionCaption ? TemplateDialogMode::Open : TemplateDialogMode::Save;
}

QString DialogCaption(TemplateDialogMode mode) { return mode == TemplateDialogMode::Open ? kOpenCaption : kSaveCaption; }

QString ActionCaption(TemplateDialogMode mode)
{
    return mode == TemplateDialogMode::Open ? kOpenActionCaption : kSaveActionCaption;
}

QStringList ListTemplateFiles(const QString& templateFolder)
{
    // An empty path returns nothing, because QDir("") would list the current directory.
    if (templateFolder.isEmpty())
        return {};
    // Without QDir::Hidden and QDir::System: no dot names, no sockets or broken links.
    return QDir(templateFolder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}

bool IsUsableTemplateName(const QString& name)
{
    // A leading dot excludes ".", "..", and hidden save leftovers such as ".name.kvnew".
    if (name.isEmpty() || name.startsWith(u'.'))
        return false;
    for (QChar c : name) {
        // Only "/", C0 controls and DEL are refused; backslashes and non-ASCII characters pass.
        if (c == u'/' || c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    }
    return true;
}

bool IsUsableTemplateEntry(const QString& entry, TemplateDialogMode mode)
{
    const QString name = IsFullTemplatePath(entry) ? QFileInfo(entry).fileName() : entry;
    if (!IsUsableTemplateName(name))
        return false;
    if (mode == TemplateDialogMode::Save)
        return TemplateFileNameFits(name) && !(IsFullTemplatePath(entry) && QFileInfo(entry).isDir());
    return true;
}

QString TemplateEntryFor(const QString& templateFolder, const QString& path)
{
    const QFileInfo file(path);
    // A file in the template folder whose name is unusable is shown as its full path instead, so
    // the entry still passes IsUsableTemplateEntry in open mode.
    if (!templateFolder.isEmpty() && QFileInfo(file.absolutePath()) == QFileInfo(templateFolder)
        && IsUsableTemplateName(file.fileName()))
        return file.fileName();
    return file.absoluteFilePath();
}

bool TemplateNameMatches(const QString& name, const QString& text)
{
    using Form = QString (*)(const QString&);
    // Name and text go through the same form before a case-insensitive search. A match in any form
    // is enough. An empty text is contained in every name, so it matches the first entry visited.
    static const std::array<Form, 9> forms = {
        [](const QString& s) { return s; },
        [](const QString& s) { return ToFullWidth(s); },
        [](const QString& s) { return ToHalfWidth(s); },
        [](const QString& s) { return ToProperCase(s); },
        [](const QString& s) { return s.toLower(); },
        [](const QString& s) { return s.toUpper(); },
        [](const QString& s) { return ToKatakana(s); },
        [](const QString& s) { return ToHiragana(s); },
        [](const QString& s) { return ToHiragana(ToFullWidth(s)); },
    };
    for (Form form : forms) {
        if (form(name).contains(form(text), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

int FindTemplateEntry(const QStringList& entries, int selected, const QString& text)
{
    const int count = static_cast<int>(entries.size());
    if (count == 0 || selected < 0 || selected >= count)
        return -1;
    // For example, with 5 entries and selected 2, the visits are 3, 4, 0, 1, 2. With selected 4,
    // they are 0..4.
    const int start = selected + 1 < count ? selected + 1 : 0;
    for (int k = 0; k < count; ++k) {
        const int index = (start + k) % count;
        if (TemplateNameMatches(entries[index], text))
            return index;
    }
    return -1;
}

void DeleteTemplate(const QString& templateFolder, const QString& name)
{
    const QString path = TemplatePath(templateFolder, name);
    // Not while a save or a read of the folder is under way; what a cut-short save of this
    // template left goes with it.
    const FolderLock lock(templateFolder, FolderLock::Kind::Exclusive);
    // Leftover files are removed first. A leftover folder is removed only when it is a real folder
    // and not a link, so nothing outside the template is emptied.
    const TemplateSaveNames leftovers = SaveNamesFor(path);
    for (const QString& file : {leftovers.NewText, leftovers.TextTemporary})
        QFile::remove(file);
    for (const QString& folder : {leftovers.NewFolder, leftovers.OldFolder})
        if (QFileInfo(folder).isDir() && !QFileInfo(folder).isSymLink())
            QDir(folder).removeRecursively();
    // Results are not checked, so a file that is already gone is passed over.
    QFile::remove(path);
    const QString pictures = path + QStringLiteral(".files");
    const QFileInfo info(pictures);
    if (info.isSymLink()) {
        // Only the link goes; what it points at is not the template's.
        QFile::remove(pictures);
        return;
    }
    if (!info.isDir())
        return;
    QDir folder(pictures);
    folder.remove(QStringLiteral("Thumbs.db"));
    // Only files are removed, not subfolders. A folder still holding anything makes the rmdir
    // fail, and the folder stays.
    for (const QString& file : folder.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        folder.remove(file);
    QDir(templateFolder).rmdir(info.fileName());
}

Message EmptyNameMessage(const QString& actionCaption)
{
    return Notice(MessageIcon::Warning, actionCaption, QStringLiteral("ファイル名を指定して下さい"));
}

Message UnusableNameMessage(const QString& actionCaption)
{
    return Notice(MessageIcon::Warning, actionCaption, QStringLiteral("このファイル名は使えません"));
}

Message NothingToDeleteMessage(const QString& dialogCaption)
{
    return Notice(MessageIcon::Warning, dialogCaption, QStringLiteral("削除するファイルを選択して下さい"));
}

Message ConfirmDeleteMessage(const QString& name)
{
    // The default answer is No, so deleting needs an explicit yes.
    return Question(MessageIcon::Question, kDeleteCaption, TwoLines(name, QStringLiteral(" を削除しますか？")),
        MessageAnswer::No);
}

Message SearchFailedMessage()
{
    return Notice(MessageIcon::Information, kSearchCaption, QStringLiteral("検索しましたが、見つかりませんでした"));
}

TemplateActionOutcome RunTemplateAction(const QString& actionCaption, const QString& templateFolder,
    const QString& typedName, Document& doc, TemplatePrompts& prompts)
{
    TemplateActionOutcome outcome;
    // Name starts as typed, so a refusal of empty input returns it unchanged.
    outcome.Name = typedName;
    if (typedName.isEmpty()) {
        outcome.Refusal = EmptyNameMessage(actionCaption);
        return outcome;
    }
    const TemplateDialogMode mode = ModeForActionCaption(actionCaption);
    // A path is the user's own choice of file, typed or from the file dialog: kept as it is.
    if (mode == TemplateDialogMode::Save && !IsFullTemplatePath(typedName))
        outcome.Name = ToFullWidth(typedName);
    if (!IsUsableTemplateEntry(outcome.Name, mode)) {
        outcome.Refusal = UnusableNameMessage(actionCaption);
        return outcome;
    }
    if (mode == TemplateDialogMode::Open) {
        // Result stays kResultClosed when the read or write does not report success.
        if (ReadTemplate(templateFolder, outcome.Name, doc, prompts) == TemplateOpenOutcome::Opened)
            outcome.Result = kResultOpened;
    } else {
        if (WriteTemplate(templateFolder, outcome.Name, doc, prompts) == TemplateSaveOutcome::Saved)
            outcome.Result = kResultSaved;
    }
    return outcome;
}

} // namespace kavrel
