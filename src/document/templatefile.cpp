#include "document/templatefile.h"

#include "common/folderlock.h"
#include "common/numbers.h"
#include "common/outputfile.h"
#include "common/picturefile.h"
#include "common/regularfile.h"
#include "common/textfile.h"
#include "common/wholefile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kavrel {

namespace {

TemplateSaveFaultHook& FaultHook()
{
    static TemplateSaveFaultHook hook;
    return hook;
}

TemplateSaveFault FaultAt(TemplateSaveStep step)
{
    const TemplateSaveFaultHook& hook = FaultHook();
    return hook ? hook(step) : TemplateSaveFault::None;
}

// ---- files on disk ----

QByteArray LocalName(const QString& path) { return QFile::encodeName(path); }

// Why a file that is there cannot be read, in Japanese.
QString ReadReason(int error)
{
    switch (error) {
    case EACCES:
    case EPERM: return QStringLiteral("読み取る権限がありません");
    case EIO: return QStringLiteral("入出力エラーが起きました");
    case ELOOP: return QStringLiteral("シンボリックリンクが循環しています");
    case ENAMETOOLONG: return QStringLiteral("名前が長すぎます");
    default: break;
    }
    return QStringLiteral("読み込めません（%1）").arg(QString::fromLocal8Bit(std::strerror(error)));
}

struct StoredPicture {
    QImage Image;
    bool Unread = false;   // there, or not known not to be, and not read
    QString Reason;
};

// A picture of the template's folder. Not there: no picture, as a deleted file leaves a frame;
// there (or hidden behind a folder that may not be searched) but unreadable: said so.
StoredPicture ReadStoredPicture(const QString& path)
{
    StoredPicture picture;
    const QByteArray name = LocalName(path);
    struct stat st;
    if (::stat(name.constData(), &st) != 0) {
        if (errno != ENOENT && errno != ENOTDIR)
            picture = {QImage(), true, ReadReason(errno)};
        return picture;
    }
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return {QImage(), true, ReadReason(errno)};
    ::close(fd);
    // Whatever picture format the file holds, whatever its name says.
    picture.Image = ReadPictureFile(path);
    if (picture.Image.isNull())
        picture = {QImage(), true, QStringLiteral("画像として読めません")};
    return picture;
}

// The bytes of a picture the document could not read, to be kept as they are.
bool ReadPictureBytes(const QString& path, QByteArray* bytes, QString* reason)
{
    constexpr qint64 kLargestPicture = qint64(2) << 30;
    const QByteArray name = LocalName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *reason = errno == ENOENT ? QStringLiteral("ファイルがありません") : ReadReason(errno);
        return false;
    }
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kLargestPicture;
    if (!ok)
        *reason = QStringLiteral("通常のファイルではありません");
    if (ok) {
        bytes->resize(qsizetype(st.st_size));
        qsizetype got = 0;
        while (ok && got < bytes->size()) {
            const ssize_t n = ::read(fd, bytes->data() + got, size_t(bytes->size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                *reason = ReadReason(n < 0 ? errno : EIO);
                ok = false;
            } else {
                got += n;
            }
        }
    }
    ::close(fd);
    return ok;
}

QString SystemError(int code) { return SystemErrorReason(code); }

bool PathExists(const QString& path)
{
    struct stat st;
    return ::lstat(LocalName(path).constData(), &st) == 0;
}

bool IsRealFolder(const QString& path)
{
    struct stat st;
    return ::lstat(LocalName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool RemovePath(const QString& path)
{
    if (!PathExists(path))
        return true;
    if (IsRealFolder(path))
        return QDir(path).removeRecursively();
    return QFile::remove(path);
}

// Replaces to with from in one step (a file over a file, or a folder onto a free name).
bool RenamePath(const QString& from, const QString& to, QString* error)
{
    if (::rename(LocalName(from).constData(), LocalName(to).constData()) == 0)
        return true;
    if (error)
        *error = QStringLiteral("%1 を %2 に置き換えられません: %3")
                     .arg(QFileInfo(from).fileName(), QFileInfo(to).fileName(), SystemError(errno));
    return false;
}

bool MakeFolder(const QString& path, QString* error)
{
    if (::mkdir(LocalName(path).constData(), 0777) == 0)
        return true;
    if (error)
        *error = QStringLiteral("フォルダ %1 を作成できません: %2").arg(QFileInfo(path).fileName(), SystemError(errno));
    return false;
}

QString WriteError(const QString& path, const QString& detail)
{
    return QStringLiteral("%1 を書き込めません: %2").arg(QFileInfo(path).fileName(), detail);
}

// Forces written files (and folders) to the disk before they are renamed into place, so that a crash
// never leaves a renamed file shorter than what was written. All are started at once and
// then waited for: one flush of the journal serves them all.
bool ForceToDisk(const QStringList& paths, QString* error)
{
    std::vector<std::string> names;
    for (const QString& path : paths)
        names.push_back(LocalName(path).toStdString());
    std::size_t failed = 0;
    if (const int code = wholefile::ForceToDisk(names, &failed)) {
        *error = WriteError(paths.value(static_cast<qsizetype>(failed)), SystemError(code));
        return false;
    }
    return true;
}

// A 24-bit Windows bitmap, rows bottom-up, each padded to four bytes: Qt's writer gives exactly
// that for a picture without alpha.
QByteArray EncodeBmp(const QImage& source)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "bmp");
    if (!writer.write(source.convertToFormat(QImage::Format_RGB32)))
        return {};
    return out;
}

struct PictureToWrite {
    QString FileName;
    QImage Image;
    QByteArray Kept;   // a picture that could not be read, written back byte for byte
};

QString PictureFileNameOf(int slot)
{
    return slot == 0 ? UnderlayPictureFileName() : FramePictureFileName(slot);
}

// What the save stores: the pictures in memory, and those the document could not read, kept as
// they are. False, with the reason, when one of those cannot be read now either: saving would
// lose it.
bool PicturesOf(const Document& doc, std::vector<PictureToWrite>* pictures, QString* error)
{
    for (int slot = kFirstSlot; slot <= kLastSlot; ++slot)
        if (SlotHasStoredPicture(doc, slot))
            pictures->push_back({FramePictureFileName(slot), doc.Frames.FramePicture(slot), {}});
    if (!doc.UnderlayPicture.isNull())
        pictures->push_back({UnderlayPictureFileName(), doc.UnderlayPicture, {}});
    for (const UnreadPicture& unread : UnreadPicturesInUse(doc)) {
        PictureToWrite kept{PictureFileNameOf(unread.Slot), QImage(), {}};
        QString reason;
        if (!ReadPictureBytes(unread.Path, &kept.Kept, &reason)) {
            *error = QStringLiteral("画像 %1 を読み込めません（%2）。保存すると画像が失われるため、保存しませんでした")
                         .arg(unread.Path, reason);
            return false;
        }
        pictures->push_back(std::move(kept));
    }
    return true;
}

const QString kInjectedFailure = QStringLiteral("書き込みに失敗しました");

} // namespace

TemplateSaveNames SaveNamesFor(const QString& templatePath)
{
    const QFileInfo info(templatePath);
    const QString folder = info.path() + u'/';
    const QString hidden = folder + u'.' + info.fileName();
    return {hidden + QStringLiteral(".kvnew"), hidden + QStringLiteral(".kvtmp"), hidden + QStringLiteral(".files.kvnew"),
        hidden + QStringLiteral(".files.kvold")};
}

namespace {

// A whole template text under the hidden name: the mark that a save got through.
bool IsCompleteTemplateText(const QString& path)
{
    constexpr qint64 kLargestTemplate = 64 * 1024 * 1024;
    QFile f(path);
    if (!IsRegularFile(path) || f.size() > kLargestTemplate || !f.open(QIODevice::ReadOnly))
        return false;
    const DecodedText decoded = DecodeTextLines(f.readAll());
    return decoded.Ok && decoded.Lines.size() >= kTemplateOldestLineCount;
}

// Where a template's text and pictures are read from. A save that was cut short after its new
// text was complete has happened: that text is the template, with the new pictures wherever
// they are by then. Any other leftover is not the template. Nothing is changed here.
struct TemplateSources {
    QString Text;
    QString Pictures;
};

TemplateSources SourcesOf(const QString& templatePath)
{
    const TemplateSaveNames names = SaveNamesFor(templatePath);
    if (PathExists(names.NewText) && IsCompleteTemplateText(names.NewText))
        return {names.NewText, IsRealFolder(names.NewFolder) ? names.NewFolder : TemplatePictureFolder(templatePath)};
    return {templatePath, TemplatePictureFolder(templatePath)};
}

QString LeftoverError(const QString& reason)
{
    return QStringLiteral("前回の保存の残りを片付けられません: ") + reason;
}

} // namespace

// The save goes: new pictures into a hidden folder of their own; new text written under a
// temporary name, forced to disk with the pictures and renamed to its hidden name (from here on
// the save counts as done); old picture folder set aside; new folder put in place; new text
// renamed over the old one; old folder removed. So a whole new text under its hidden name tells
// that the save got through: finish it. Otherwise undo what it began. A picture folder is only
// ever removed once its complete replacement is in place.
bool RecoverTemplateSave(const QString& templatePath, QString* error)
{
    const TemplateSaveNames names = SaveNamesFor(templatePath);
    const QString folder = TemplatePictureFolder(templatePath);
    QString reason;
    const auto fail = [&](const QString& why) {
        if (error)
            *error = LeftoverError(why);
        return false;
    };
    if (!RemovePath(names.TextTemporary))
        return fail(QFileInfo(names.TextTemporary).fileName());
    const bool committed = PathExists(names.NewText) && IsCompleteTemplateText(names.NewText);
    if (committed) {
        if (PathExists(names.NewFolder)) {
            if (PathExists(folder)) {
                // Something stands in the old folder's place already: leave all of it to the user.
                if (PathExists(names.OldFolder))
                    return fail(QFileInfo(names.OldFolder).fileName());
                if (!RenamePath(folder, names.OldFolder, &reason))
                    return fail(reason);
            }
            if (!RenamePath(names.NewFolder, folder, &reason))
                return fail(reason);
        }
        if (!RenamePath(names.NewText, templatePath, &reason))
            return fail(reason);
        if (!RemovePath(names.OldFolder))
            return fail(QFileInfo(names.OldFolder).fileName());
        if (IsRealFolder(folder) && QDir(folder).isEmpty())
            QDir().rmdir(folder);
        return true;
    }
    // Not got through: what it wrote goes.
    if (!RemovePath(names.NewText))
        return fail(QFileInfo(names.NewText).fileName());
    if (!RemovePath(names.NewFolder))
        return fail(QFileInfo(names.NewFolder).fileName());
    if (PathExists(names.OldFolder)) {
        // With the template's folder in place the save had finished; without it the folder
        // aside is the only one there is and goes back.
        if (PathExists(folder) ? !RemovePath(names.OldFolder) : !RenamePath(names.OldFolder, folder, &reason))
            return fail(reason.isEmpty() ? QFileInfo(names.OldFolder).fileName() : reason);
    }
    return true;
}

QStringList UnreadPictureLines(const Document& doc)
{
    QStringList lines;
    for (const UnreadPicture& p : UnreadPicturesInUse(doc))
        lines << QStringLiteral("画像 %1 を読み込めません（%2）").arg(p.Path, p.Reason);
    return lines;
}

void UnreadPicturesSavedAs(Document& doc, const QString& templatePath)
{
    const QString folder = QFileInfo(TemplatePictureFolder(FollowSymbolicLinks(templatePath))).absoluteFilePath();
    std::vector<UnreadPicture> kept = UnreadPicturesInUse(doc);
    for (UnreadPicture& p : kept)
        p.Path = folder + u'/' + PictureFileNameOf(p.Slot);
    doc.UnreadPictures = std::move(kept);
}

void SetTemplateSaveFaultHook(TemplateSaveFaultHook hook) { FaultHook() = std::move(hook); }

bool TemplateFileNameFits(const QString& fileName)
{
    constexpr qsizetype kLongestName = 255;
    const qsizetype hiddenExtra = 1 + QStringLiteral(".files.kvnew").size();
    return LocalName(fileName).size() + hiddenExtra <= kLongestName;
}

TemplateWriteResult WriteTemplateFile(const QString& path, const Document& doc)
{
    TemplateWriteResult result;
    // Refused before anything is touched: the hidden names of the save would not fit.
    if (!TemplateFileNameFits(QFileInfo(path).fileName())) {
        result.Error = QStringLiteral("このファイル名は使えません");
        return result;
    }
    // A link is followed: the template it names is replaced, pictures beside it, the link stays.
    const QString target = FollowSymbolicLinks(path);
    struct stat st;
    if (::stat(LocalName(target).constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
        result.Error = WriteError(target,
            S_ISDIR(st.st_mode) ? SystemError(EISDIR) : QStringLiteral("通常のファイルではありません"));
        return result;
    }
    // Readers of this folder wait until the save is through, so they see the old template or the new one.
    const FolderLock lock(QFileInfo(target).path(), FolderLock::Kind::Exclusive);
    const TemplateSaveNames names = SaveNamesFor(target);
    const QString folder = TemplatePictureFolder(target);
    if (!RecoverTemplateSave(target, &result.Error))
        return result;

    // Before the new text is complete: what this save wrote goes, the old template stays.
    auto fail = [&](const QString& reason) {
        RemovePath(names.TextTemporary);
        RemovePath(names.NewFolder);
        result.Ok = false;
        result.Error = reason;
        return result;
    };
    // The process "dies": leave every file as it is.
    auto die = [&]() {
        result.Ok = false;
        result.Error = kInjectedFailure;
        return result;
    };

    std::vector<PictureToWrite> pictures;
    QString reason;
    QStringList written;
    // Before anything is written: a picture that would be lost refuses the save.
    if (!PicturesOf(doc, &pictures, &reason)) {
        result.Error = reason;
        return result;
    }

    // Made even without pictures: whether it is still there tells a repair whether it was put in place.
    if (!MakeFolder(names.NewFolder, &reason))
        return fail(reason);
    OutputFile::Options later;
    later.Sync = false;   // forced to disk all at once, below
    for (const PictureToWrite& p : pictures) {
        const QString file = names.NewFolder + u'/' + p.FileName;
        switch (FaultAt(TemplateSaveStep::WritePicture)) {
        case TemplateSaveFault::Die: return die();
        case TemplateSaveFault::Fail: return fail(WriteError(file, kInjectedFailure));
        case TemplateSaveFault::None: break;
        }
        const QByteArray bitmap = p.Image.isNull() ? p.Kept : EncodeBmp(p.Image);
        if (bitmap.isEmpty())
            return fail(WriteError(file, QStringLiteral("画像を変換できません")));
        if (!WriteOutputFile(file, bitmap, later, &reason))
            return fail(WriteError(file, reason));
        written << file;
    }
    written << names.NewFolder;

    switch (FaultAt(TemplateSaveStep::WriteText)) {
    case TemplateSaveFault::Die: return die();
    case TemplateSaveFault::Fail: return fail(WriteError(target, kInjectedFailure));
    case TemplateSaveFault::None: break;
    }
    if (!ForceToDisk(written, &reason))
        return fail(reason);
    OutputFile::Options text;
    text.Temporary = names.TextTemporary;
    if (!WriteOutputFile(names.NewText, EncodeTextLines(TemplateLines(doc)), text, &reason))
        return fail(WriteError(target, reason));

    // The save counts as done from here. A step that fails now is undone step by step; should
    // that fail too, the finished new text stays and the next save completes it.
    bool oldAside = false;
    bool newPlaced = false;
    auto undo = [&](const QString& why) {
        bool back = !newPlaced || RenamePath(folder, names.NewFolder, nullptr);
        back = back && (!oldAside || RenamePath(names.OldFolder, folder, nullptr));
        if (back) {
            RemovePath(names.NewText);
            RemovePath(names.NewFolder);
        }
        result.Ok = false;
        result.Error = why;
        return result;
    };
    switch (FaultAt(TemplateSaveStep::SetOldFolderAside)) {
    case TemplateSaveFault::Die: return die();
    case TemplateSaveFault::Fail: return undo(kInjectedFailure);
    case TemplateSaveFault::None: break;
    }
    if (PathExists(folder)) {
        if (!RenamePath(folder, names.OldFolder, &reason))
            return undo(reason);
        oldAside = true;
    }
    switch (FaultAt(TemplateSaveStep::PlaceNewFolder)) {
    case TemplateSaveFault::Die: return die();
    case TemplateSaveFault::Fail: return undo(kInjectedFailure);
    case TemplateSaveFault::None: break;
    }
    if (!RenamePath(names.NewFolder, folder, &reason))
        return undo(reason);
    newPlaced = true;
    switch (FaultAt(TemplateSaveStep::ReplaceText)) {
    case TemplateSaveFault::Die: return die();
    case TemplateSaveFault::Fail: return undo(kInjectedFailure);
    case TemplateSaveFault::None: break;
    }
    if (!RenamePath(names.NewText, target, &reason))
        return undo(reason);

    // The old folder goes, then the new one if it holds nothing; one left over here is
    // cleared by the next save.
    switch (FaultAt(TemplateSaveStep::RemoveOldFolder)) {
    case TemplateSaveFault::Die: return die();
    case TemplateSaveFault::Fail: break;
    case TemplateSaveFault::None:
        if (RemovePath(names.OldFolder) && pictures.empty())
            QDir().rmdir(folder);
        break;
    }
    result.Ok = true;
    return result;
}

TemplateReadResult ReadTemplateFile(const QString& path, Document& doc)
{
    TemplateReadResult result;
    const QString name = QFileInfo(path).fileName();
    const QString unreadable = name + QStringLiteral(" は読み込めません");

    // Nothing is changed here, leftovers of a save included: only a save settles those. While a
    // save of this folder runs, the read waits for it.
    const QString target = FollowSymbolicLinks(path);
    const FolderLock lock(QFileInfo(target).path(), FolderLock::Kind::Shared);
    const TemplateSources sources = SourcesOf(target);

    const QFileInfo info(sources.Text);
    if (!info.exists()) {
        result.Error = name + QStringLiteral(" は存在しません");
        return result;
    }
    // A template is a few kilobytes; anything huge is not one and is not pulled into memory.
    constexpr qint64 kLargestTemplate = 64 * 1024 * 1024;
    QFile f(sources.Text);
    if (!IsRegularFile(sources.Text) || info.size() > kLargestTemplate || !f.open(QIODevice::ReadOnly)) {
        result.Error = unreadable;
        return result;
    }
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        result.Error = unreadable;
        return result;
    }
    f.close();
    const DecodedText decoded = DecodeTextLines(bytes);
    // Shorter than the oldest layout means a damaged file: opening it would fill the
    // document with made-up values.
    if (!decoded.Ok || decoded.Lines.size() < kTemplateOldestLineCount) {
        result.Error = unreadable;
        return result;
    }

    Document next = doc;
    result.Layout = ParseTemplateLines(decoded.Lines, next);

    // A picture that is there but cannot be read is not taken for a missing one: the document
    // says which, and a save keeps it.
    const QString& pictureFolder = sources.Pictures;
    next.UnreadPictures.clear();
    const auto read = [&](int slot) {
        const QString file = pictureFolder + u'/' + PictureFileNameOf(slot);
        StoredPicture stored = ReadStoredPicture(file);
        if (stored.Unread)
            next.UnreadPictures.push_back({slot, QFileInfo(file).absoluteFilePath(), stored.Reason});
        return std::move(stored.Image);
    };
    for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) {
        QImage& picture = next.Frames.FramePicture(slot);
        picture = QImage();
        if (FrameKindOf(next.Frames[slot], slot) == FrameKindValue::Picture)
            picture = read(slot);
    }
    next.UnderlayPicture = read(0);

    doc = std::move(next);
    result.Ok = true;
    return result;
}

} // namespace kavrel
