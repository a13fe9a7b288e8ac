#include "document/templatefile.h"

#include "common/folderlock.h"
#include "common/numbers.h"
#include "common/outputfile.h"
#include "common/picturefile.h"
#include "common/regularfile.h"
#include "common/textfile.h"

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

constexpr int kHeaderLines = 14;
constexpr int kRecordLines = 14;
constexpr int kZOrderBlockLines = 11;
constexpr int kOldestLineCount = kHeaderLines + kSlotCount * kRecordLines;   // 742
constexpr int kExtensionLine = kOldestLineCount + 1;                           // 743
constexpr int kFirstZOrderLine = kExtensionLine + 6;                           // 749

const QString kCaption = QStringLiteral("Mirandol５");
const QString kArrow = QStringLiteral("↓");
const QString kExtensionMark = QStringLiteral("[V2.0.0 EXT]");
const QString kCurrentMark = QStringLiteral("V3.5");
const QString kLineBreakMark = QStringLiteral("<CRLF>");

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

// ---- values in the file ----

QString BoolText(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

QString Number(std::int64_t value) { return FileNumber(value); }

// A text line: every line break, lone CR and LF included, becomes "<CRLF>" so that the
// text stays on one line of the file and reads back with CR LF.
QString EncodeTextField(const QString& text) { return ReplaceLineBreaks(text, kLineBreakMark); }

// Fields that are written verbatim have no line breaks of their own; one that slipped in
// would shift every following line, so it is written as a blank.
QString SingleLineField(const QString& text) { return ReplaceLineBreaks(text, QStringLiteral(" ")); }

bool IsBlank(QChar c) { return c == u' ' || c == u'\t'; }

// The whole line is one decimal number, blanks around it allowed: what a hand-edited
// boolean or stacking line must hold to be taken.
bool IsNumberText(const QString& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && IsBlank(text[i]))
        ++i;
    if (i < n && (text[i] == u'-' || text[i] == u'+'))
        ++i;
    bool digit = false;
    bool point = false;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (c >= u'0' && c <= u'9')
            digit = true;
        else if (c == u'.' && !point)
            point = true;
        else
            break;
    }
    while (i < n && IsBlank(text[i]))
        ++i;
    return digit && i == n;
}

void ReadBool(const QString& line, bool& field)
{
    const QString t = line.trimmed();
    if (t.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0)
        field = true;
    else if (t.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0)
        field = false;
    else if (IsNumberText(t))
        field = LeadingNumber(t) != 0;
}

float ReadFloat(const QString& line)
{
    const double v = LeadingNumber(line);
    if (std::isnan(v))
        return 0;
    if (v > FLT_MAX)
        return FLT_MAX;
    if (v < -FLT_MAX)
        return -FLT_MAX;
    return static_cast<float>(v);
}

std::int16_t ReadInt16(const QString& line) { return RoundToInt16(LeadingNumber(line)); }

// Colours are 32-bit; a negative value keeps its bit pattern as a signed 32-bit number would.
std::uint32_t ReadColor(const QString& line)
{
    double v = RoundHalfEven(LeadingNumber(line));
    if (std::isnan(v))
        return 0;
    if (v < static_cast<double>(INT32_MIN))
        v = INT32_MIN;
    if (v > static_cast<double>(UINT32_MAX))
        v = UINT32_MAX;
    if (v < 0)
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(v));
    return static_cast<std::uint32_t>(v);
}

void ReadUnderlayExtra(const QString& line, int& field)
{
    const double v = RoundHalfEven(LeadingNumber(line));
    if (v >= kUnderlayExtraMin && v <= kUnderlayExtraMax)
        field = static_cast<int>(v);
}

// Hand-edited stacking values that are not 1..52 once each are ranked anew in their order.
void RenumberZOrder(FrameTable& frames)
{
    if (frames.ZOrderIsPermutation())
        return;
    const std::array<int, kSlotCount> order = frames.SlotsByZOrder();
    for (int rank = 0; rank < kSlotCount; ++rank)
        frames[order[rank]].ZOrder = static_cast<std::int16_t>(rank + 1);
}

TemplateLayout ParseTemplateLines(const QStringList& lines, Document& doc)
{
    static const QString kNoLine;
    // Lines past the end of a short file read as empty.
    auto line = [&lines](int number) -> const QString& {
        return number <= lines.size() ? lines[number - 1] : kNoLine;
    };

    doc.PaperWidthMm = ReadFloat(line(8));
    doc.PaperHeightMm = ReadFloat(line(9));
    doc.PrintOffsetLeft = SingleLineField(line(10));
    doc.PrintOffsetTop = SingleLineField(line(11));
    doc.UnderlayLeftMm = ReadInt16(line(12));
    doc.UnderlayTopMm = ReadInt16(line(13));

    for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) {
        const int base = kHeaderLines + (slot - kFirstSlot) * kRecordLines;
        FrameRecord& r = doc.Frames[slot];
        // A lone CR inside a line is read as the writer would store it, so that reading
        // and writing again changes nothing.
        r.Text = EncodeTextField(line(base + 1));
        if (r.Text.contains(kLineBreakMark))
            r.Text.replace(kLineBreakMark, QStringLiteral("\r\n"));
        r.FontName = SingleLineField(line(base + 2));
        r.FontSize = ReadFloat(line(base + 3));
        r.LeftMm = ReadInt16(line(base + 4));
        r.TopMm = ReadInt16(line(base + 5));
        r.WidthMm = ReadInt16(line(base + 6));
        r.HeightMm = ReadInt16(line(base + 7));
        ReadBool(line(base + 8), r.Bold);
        ReadBool(line(base + 9), r.Italic);
        ReadBool(line(base + 10), r.Underline);
        r.Color = ReadColor(line(base + 11));
        r.Style = ReadInt16(line(base + 12));
        r.FlagText = SingleLineField(line(base + 13));
        ReadBool(line(base + 14), r.InUse);
    }

    TemplateLayout layout = TemplateLayout::Oldest;
    if (lines.size() < kExtensionLine || line(kExtensionLine) != kExtensionMark) {
        for (int slot = kFirstSlot; slot <= kLastSlot; ++slot)
            doc.Frames[slot].ZOrder = static_cast<std::int16_t>(slot);
    } else {
        if (line(kExtensionLine + 1) == kCurrentMark) {
            layout = TemplateLayout::Current;
            ReadUnderlayExtra(line(kExtensionLine + 2), doc.UnderlayExtraWidthMm);
            ReadUnderlayExtra(line(kExtensionLine + 3), doc.UnderlayExtraHeightMm);
        } else {
            layout = TemplateLayout::Intermediate;
            doc.UnderlayExtraWidthMm = 0;
            doc.UnderlayExtraHeightMm = 0;
        }
        for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) {
            const QString& z = line(kFirstZOrderLine + (slot - kFirstSlot) * kZOrderBlockLines);
            if (IsNumberText(z))
                doc.Frames[slot].ZOrder = RoundToInt16(LeadingNumber(z));
        }
    }
    RenumberZOrder(doc.Frames);
    return layout;
}

// Loads whatever picture format the file holds, whatever its name says.
QImage LoadPicture(const QString& path) { return ReadPictureFile(path); }

// ---- files on disk ----

QByteArray LocalName(const QString& path) { return QFile::encodeName(path); }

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
    std::vector<int> fds;
    bool ok = true;
    for (const QString& path : paths) {
        const int fd = ::open(LocalName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            *error = WriteError(path, SystemError(errno));
            ok = false;
            break;
        }
        ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
        fds.push_back(fd);
    }
    for (size_t i = 0; i < fds.size(); ++i) {
        if (ok && ::fdatasync(fds[i]) != 0 && errno != EINVAL) {
            *error = WriteError(paths[static_cast<qsizetype>(i)], SystemError(errno));
            ok = false;
        }
        ::close(fds[i]);
    }
    return ok;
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
};

std::vector<PictureToWrite> PicturesOf(const Document& doc)
{
    std::vector<PictureToWrite> pictures;
    for (int slot = kFirstSlot; slot <= kLastSlot; ++slot)
        if (SlotHasStoredPicture(doc, slot))
            pictures.push_back({FramePictureFileName(slot), doc.Frames.FramePicture(slot)});
    if (!doc.UnderlayPicture.isNull())
        pictures.push_back({UnderlayPictureFileName(), doc.UnderlayPicture});
    return pictures;
}

const QString kInjectedFailure = QStringLiteral("書き込みに失敗しました");

} // namespace

QString TemplatePictureFolder(const QString& templatePath) { return templatePath + QStringLiteral(".files"); }

QString FramePictureFileName(int slot)
{
    return QStringLiteral("kavrWPic") + FormatPattern(slot, QStringLiteral("000")) + QStringLiteral(".bmp");
}

QString UnderlayPictureFileName() { return QStringLiteral("Image0.bmp"); }

bool SlotHasStoredPicture(const Document& doc, int slot)
{
    return FrameKindOf(doc.Frames[slot], slot) == FrameKindValue::Picture && !doc.Frames.FramePicture(slot).isNull();
}

QStringList TemplateLines(const Document& doc)
{
    QStringList lines;
    lines.reserve(kFirstZOrderLine - 1 + kSlotCount * kZOrderBlockLines);
    lines << kCaption << Number(KAVREL_VERSION_MAJOR) << Number(KAVREL_VERSION_MINOR) << Number(KAVREL_VERSION_PATCH)
          << QString() << QString() << QString();
    lines << FileNumber(doc.PaperWidthMm) << FileNumber(doc.PaperHeightMm) << SingleLineField(doc.PrintOffsetLeft)
          << SingleLineField(doc.PrintOffsetTop) << Number(doc.UnderlayLeftMm) << Number(doc.UnderlayTopMm) << kArrow;
    for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) {
        const FrameRecord& r = doc.Frames[slot];
        lines << EncodeTextField(r.Text) << SingleLineField(r.FontName) << FileNumber(r.FontSize) << Number(r.LeftMm)
              << Number(r.TopMm) << Number(r.WidthMm) << Number(r.HeightMm) << BoolText(r.Bold) << BoolText(r.Italic)
              << BoolText(r.Underline) << Number(r.Color) << Number(r.Style) << SingleLineField(r.FlagText)
              << BoolText(r.InUse);
    }
    lines << kExtensionMark << kCurrentMark << QString::number(ClampUnderlayExtra(doc.UnderlayExtraWidthMm))
          << QString::number(ClampUnderlayExtra(doc.UnderlayExtraHeightMm)) << QString() << QString();
    for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) {
        lines << Number(doc.Frames[slot].ZOrder);
        for (int k = 1; k < kZOrderBlockLines; ++k)
            lines << QString();
    }
    return lines;
}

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
    return decoded.Ok && decoded.Lines.size() >= kOldestLineCount;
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

    const std::vector<PictureToWrite> pictures = PicturesOf(doc);
    QString reason;
    QStringList written;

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
        const QByteArray bitmap = EncodeBmp(p.Image);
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
    if (!decoded.Ok || decoded.Lines.size() < kOldestLineCount) {
        result.Error = unreadable;
        return result;
    }

    Document next = doc;
    result.Layout = ParseTemplateLines(decoded.Lines, next);

    const QString& pictureFolder = sources.Pictures;
    const bool hasFolder = IsRealFolder(pictureFolder) || QFileInfo(pictureFolder).isDir();
    for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) {
        QImage& picture = next.Frames.FramePicture(slot);
        picture = QImage();
        if (hasFolder && FrameKindOf(next.Frames[slot], slot) == FrameKindValue::Picture)
            picture = LoadPicture(pictureFolder + u'/' + FramePictureFileName(slot));
    }
    next.UnderlayPicture = hasFolder ? LoadPicture(pictureFolder + u'/' + UnderlayPictureFileName()) : QImage();

    doc = std::move(next);
    result.Ok = true;
    return result;
}

} // namespace kavrel
