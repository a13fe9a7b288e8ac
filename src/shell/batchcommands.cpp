#include "shell/subcommand.h"

#include "common/outputfile.h"
#include "common/regularfile.h"
#include "document/documentjson.h"
#include "document/frametable.h"
#include "document/templatefile.h"
#include "render/fonts.h"
#include "shell/startup.h"

#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QJsonDocument>

#include <cstdio>

namespace kavrel {

namespace {

bool ReadInput(const QString& path, QByteArray& bytes, QString& error)
{
    if (path != QStringLiteral("-") && !IsRegularFile(path)) {
        error = QStringLiteral("%1: not a regular file").arg(path);
        return false;
    }
    QFile f;
    const bool ok = path == QStringLiteral("-") ? f.open(stdin, QIODevice::ReadOnly)
                                                : (f.setFileName(path), f.open(QIODevice::ReadOnly));
    if (!ok) {
        error = QStringLiteral("%1: %2").arg(path, f.errorString());
        return false;
    }
    bytes = f.readAll();
    return true;
}

// Start-up as the program does it (folders, settings file); the document takes the
// underlay adjustments that the settings file carries.
void StartUp(Document& doc)
{
    const StartupState state = RunStartup(CurrentEnvironment());
    doc.UnderlayExtraWidthMm = state.Adjustments.ExtraWidthMm;
    doc.UnderlayExtraHeightMm = state.Adjustments.ExtraHeightMm;
}

// JSON escapes the controls below 0x20 itself; DEL and the C1 controls it writes as they are,
// which a terminal would obey. Inside a JSON string "\u009b" means the same character.
QByteArray WithEscapedControls(const QByteArray& json)
{
    QByteArray out;
    out.reserve(json.size());
    for (qsizetype i = 0; i < json.size(); ++i) {
        const auto c = static_cast<unsigned char>(json[i]);
        if (c == 0x7F) {
            out += "\\u007f";
        } else if (c == 0xC2 && i + 1 < json.size() && static_cast<unsigned char>(json[i + 1]) >= 0x80
            && static_cast<unsigned char>(json[i + 1]) <= 0x9F) {
            out += "\\u00" + QByteArray::number(static_cast<unsigned char>(json[++i]), 16);
        } else {
            out += char(c);
        }
    }
    return out;
}

} // namespace

int RunDumpCommand(const QStringList& args)
{
    if (args.size() != 1)
        return kExitUsage;
    const QString path = args[0];

    // Opening a template reads into the document the program starts with.
    Document doc;
    NewDocument(doc, DefaultFontFace());
    StartUp(doc);
    const TemplateReadResult read = ReadTemplateFile(path, doc);
    if (!read.Ok)
        return CommandFailed(read.Error);

    const QByteArray json = WithEscapedControls(
        QJsonDocument(DocumentToJson(doc, read.Layout, QFileInfo(FollowSymbolicLinks(path)).absoluteFilePath()))
            .toJson(QJsonDocument::Indented));
    if (std::fwrite(json.constData(), 1, static_cast<size_t>(json.size()), stdout) != static_cast<size_t>(json.size())
        || std::fflush(stdout) != 0)
        return CommandFailed(QStringLiteral("standard output: write failed"));
    return kExitDone;
}

int RunBuildCommand(const QStringList& args)
{
    if (args.size() != 2)
        return kExitUsage;
    const QString jsonPath = args[0];
    const QString templatePath = args[1];
    // A template is a file with its picture folder beside it: "-" would make a file of that name.
    if (templatePath == u"-")
        return CommandFailed(QStringLiteral("保存できませんでした: テンプレートは標準出力には書き出せません。ファイル名を指定してください"));

    QByteArray bytes;
    QString error;
    if (!ReadInput(jsonPath, bytes, error))
        return CommandFailed(error);

    // Whatever the JSON leaves out is a free, default slot.
    Document doc;
    StartUp(doc);
    const QString baseFolder = jsonPath == QStringLiteral("-") ? QString() : QFileInfo(jsonPath).absolutePath();
    if (!DocumentFromJson(bytes, doc, error, baseFolder))
        return CommandFailed(QStringLiteral("%1: %2").arg(jsonPath, error));

    const TemplateWriteResult written = WriteTemplateFile(templatePath, doc);
    if (!written.Ok)
        return CommandFailed(QStringLiteral("保存できませんでした: ") + written.Error);
    return kExitDone;
}

} // namespace kavrel
