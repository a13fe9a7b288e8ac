#include "shell/batchcommands.h"

#include "document/documentjson.h"
#include "document/frametable.h"
#include "document/templatefile.h"
#include "render/fonts.h"
#include "shell/startup.h"

#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QJsonDocument>

#include <cstdio>

namespace kavrel {

namespace {

int Failure(const QString& message)
{
    const QByteArray line = message.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    return 1;
}

bool ReadInput(const QString& path, QByteArray& bytes, QString& error)
{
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

} // namespace

int BatchUsage()
{
    std::fputs("usage: kavrel dump TEMPLATE\n"
               "       kavrel build JSON TEMPLATE   (JSON may be - for standard input)\n"
               "       kavrel export TEMPLATE OUT [--dpi N]   (OUT ending in .bmp, .png or .pdf)\n"
               "       kavrel print TEMPLATE [--printer NAME] [--copies N] [--offset-left MM] [--offset-top MM]\n"

               "       kavrel merge TEMPLATE (--group N [--data ROOT] | --csv FILE) (--all | --record NAME... | --row N...) (--pdf OUT | --printer NAME)\n"
               "       kavrel fields FILE\n",
        stderr);
    return 2;
}

int RunDumpCommand(const QStringList& args)
{
    if (args.size() != 1)
        return BatchUsage();
    const QString path = args[0];

    // Opening a template reads into the document the program starts with.
    Document doc;
    NewDocument(doc, DefaultFontFace());
    StartUp(doc);
    const TemplateReadResult read = ReadTemplateFile(path, doc);
    if (!read.Ok)
        return Failure(read.Error);

    const QByteArray json = QJsonDocument(DocumentToJson(doc, read.Layout, QFileInfo(path).absoluteFilePath()))
                                .toJson(QJsonDocument::Indented);
    if (std::fwrite(json.constData(), 1, static_cast<size_t>(json.size()), stdout) != static_cast<size_t>(json.size())
        || std::fflush(stdout) != 0)
        return Failure(QStringLiteral("standard output: write failed"));
    return 0;
}

int RunBuildCommand(const QStringList& args)
{
    if (args.size() != 2)
        return BatchUsage();
    const QString jsonPath = args[0];
    const QString templatePath = args[1];

    QByteArray bytes;
    QString error;
    if (!ReadInput(jsonPath, bytes, error))
        return Failure(error);

    // Whatever the JSON leaves out is a free, default slot.
    Document doc;
    StartUp(doc);
    const QString baseFolder = jsonPath == QStringLiteral("-") ? QString() : QFileInfo(jsonPath).absolutePath();
    if (!DocumentFromJson(bytes, doc, error, baseFolder))
        return Failure(QStringLiteral("%1: %2").arg(jsonPath, error));

    const TemplateWriteResult written = WriteTemplateFile(templatePath, doc);
    if (!written.Ok)
        return Failure(QStringLiteral("保存できませんでした: ") + written.Error);
    return 0;
}

} // namespace kavrel
