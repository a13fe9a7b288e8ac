#include "shell/subcommand.h"

#include "address/addresscommand.h"
#include "address/postcodecommand.h"
#include "print/mergecommand.h"

#include <cstdio>
#include <vector>

namespace kavrel {

namespace {

const SubCommand kSubCommands[] = {
    {"dump", "dump TEMPLATE", RunDumpCommand},
    {"build", "build JSON TEMPLATE   (JSON may be - for standard input)", RunBuildCommand},
    {"export", "export TEMPLATE OUT [--dpi N] [--format pdf|png|bmp]   (OUT ending in .bmp, .png or .pdf; - for standard output)",
        RunExportCommand},
    {"merge", "merge TEMPLATE [--data ROOT] --group N (--all | --record NAME...) [--no-honorific] [--copies N] (--pdf OUT | --printer NAME)\n"
              "       kavrel merge TEMPLATE --csv FILE (--all | --row N...) [--no-honorific] [--copies N] (--pdf OUT | --printer NAME)\n"
              "         either with [--sheet NAME [--start N] [--outline]]   (NAME from kavrel sheets, or\n"
              "         custom,PAPERW,PAPERH,COLS,ROWS,LEFT,TOP,PITCHX,PITCHY in mm; the label is the template's page)",
        RunMergeCommand},
    {"fields", "fields FILE", RunFieldsCommand},
    {"sheets", "sheets", RunSheetsCommand},
    {"address", "address   (the address book window)\n"
                "       kavrel address list [--data ROOT] [--group N]\n"
                "       kavrel address import FILE --group N [--data ROOT]   (CSV or vCard)\n"
                "       kavrel address export --group N [--data ROOT] OUT.csv",
        RunAddressCommand},
    {"postcode", "postcode import FILE [--dict INDEX]   (KEN_ALL.CSV, the UTF-8 edition, or either zip)\n"
                 "       kavrel postcode [--dict INDEX] QUERY   (seven digits, or an address)",
        RunPostcodeCommand},
};

// The built-in rows, then those the program adds from libraries the core cannot name.
std::vector<SubCommand>& Table()
{
    static std::vector<SubCommand> table(std::begin(kSubCommands), std::end(kSubCommands));
    return table;
}

void WriteError(const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
}

} // namespace

std::span<const SubCommand> SubCommands()
{
    return Table();
}

void AddSubCommands(std::span<const SubCommand> more)
{
    for (const SubCommand& command : more)
        if (!FindSubCommand(QLatin1String(command.Name)))
            Table().push_back(command);
}

const SubCommand* FindSubCommand(const QString& name)
{
    for (const SubCommand& command : Table())
        if (name == QLatin1String(command.Name))
            return &command;
    return nullptr;
}

int PrintUsage(const SubCommand* only)
{
    QByteArray text;
    for (const SubCommand& command : Table()) {
        if (only && only != &command)
            continue;
        text += (text.isEmpty() ? "usage: kavrel " : "       kavrel ") + QByteArray(command.Usage) + '\n';
    }
    WriteError(text);
    return kExitUsage;
}

} // namespace kavrel
