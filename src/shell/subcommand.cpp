/*
 * Holds the sub-command table behind `kavrel NAME ARGS...` and turns it into usage, help and
 * version text. Table() builds a function-local vector from kSubCommands on first use.
 * AddSubCommands changes or extends that vector, while SubCommands and FindSubCommand hand out
 * views into it, so rows must be added before any span or pointer is taken, because an appended
 * row can move the vector's storage. The usage text splits each row's Usage into forms and
 * continuation lines, prefixes each form with kavrel, and aligns the summaries at one column.
 */
#include "shell/subcommand.h"

#include "address/addresscommand.h"
#include "address/barcodecommand.h"
#include "address/postcodecommand.h"
#include "common/folders.h"
#include "print/mergecommand.h"

#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace kavrel {

namespace {

// Each row gives the name, the usage forms (later forms begin with kavrel, other lines continue
// the form before them), the function that runs the command and the two-language summary. The
// merge row runs without printers here; a row added later under the same name swaps in a way of
// running that can print.
const SubCommand kSubCommands[] = {
    {"dump", "dump TEMPLATE", RunDumpCommand, "テンプレートを JSON で出力 / writes the template as JSON"},
    {"build", "build JSON TEMPLATE   (JSON may be - for standard input)", RunBuildCommand,
        "JSON からテンプレートを作成 / writes a template from JSON"},
    {"export", "export TEMPLATE OUT [--dpi N] [--format pdf|png|bmp] [SENDER]   (OUT ending in .bmp, .png or .pdf; - for standard output)",
        RunExportCommand, "用紙を画像（.bmp, .png）または PDF に出力 / draws the page into a bitmap or a PDF"},
    {"merge", "merge TEMPLATE [--data ROOT] --group N (--all | --record NAME...) [--no-honorific] [--copies N] (--pdf OUT | --printer NAME)\n"
              "       kavrel merge TEMPLATE [--data ROOT] --group N --year YYYY (--all | --unsent | --reply | --mourning-only | --record NAME...)\n"
              "         [--include-mourning] [--record-sent] [--no-honorific] [--copies N] (--pdf OUT | --printer NAME)\n"
              "       kavrel merge TEMPLATE --csv FILE (--all | --row N...) [--no-honorific] [--copies N] (--pdf OUT | --printer NAME)\n"
              "         either with [--sheet NAME [--start N] [--outline]]   (NAME from kavrel sheets, or\n"
              "         custom,PAPERW,PAPERH,COLS,ROWS,LEFT,TOP,PITCHX,PITCHY in mm; the label is the template's page)\n"
              "         and [SENDER]\n"
              "       SENDER (export, print, merge): [--data ROOT] --sender-group N --sender RECORD   (RECORD as kavrel address list shows it)",
        [](const QStringList& args) { return RunMergeCommand(args, nullptr); },
        "住所録または CSV ファイルから差し込み印刷（ラベル用紙にも） / merge-prints addresses into a PDF or on a printer, also on label sheets"},
    {"fields", "fields FILE", RunFieldsCommand,
        "CSV の見出しがどの差込枠に入るかを表示 / shows which column of a CSV file feeds which merge frame"},
    {"sheets", "sheets [WORD...]   (part numbers, counts, sizes: L7651, 65面, 38.1x21.2)\n"
               "       kavrel sheets --import FILE [PART...]   (a label template file in gLabels' XML format)",
        RunSheetsCommand, "ラベル用紙の一覧と検索、ラベル用紙の読み込み / lists, searches and imports label sheets"},
    {"address", "address   (the address book window)\n"
                "       kavrel address list [--data ROOT] [--group N]\n"
                "       kavrel address import FILE --group N [--data ROOT]   (CSV or vCard)\n"
                "       kavrel address export --group N [--data ROOT] OUT.csv\n"
                "       kavrel address history [--data ROOT] --group N [--year YYYY]\n"
                "       kavrel address mark [--data ROOT] --group N --year YYYY (--sent|--received|--mourning) [--clear] RECORD...\n"
                "       kavrel address check [--data ROOT] [--group N] [--dict INDEX]   (postcodes against the data, duplicates)\n"
                "       kavrel address merge --group N [--data ROOT] FILE FILE...   (the later records into the first)",
        RunAddressCommand,
        "住所録の画面、グループの一覧、CSV・vCard の読み込み、CSV への書き出し、年賀状の記録、郵便番号の点検と重複の統合 / the address book: its window, listing, CSV and vCard import, CSV export, the New Year card history, checking postcodes and merging duplicates"},
    {"postcode", "postcode import FILE [--dict INDEX] [--month YYYY-MM]   (KEN_ALL.CSV, utf_ken_all.csv,\n"
                 "         JIGYOSYO.CSV, the monthly ADD_/DEL_/JADD/JDEL files, plain or zipped)\n"
                 "       kavrel postcode [--dict INDEX] QUERY   (seven digits, an address or an office's name)\n"
                 "       kavrel postcode --status [--dict INDEX]",
        RunPostcodeCommand,
        "郵便番号データの読み込みと月ごとの更新、郵便番号・住所・事業所の検索 / imports Japan Post's postcode data and its monthly changes, looks up a code, an address or an office",
        false},
    {"barcode", "barcode [--dict INDEX] POSTCODE ADDRESS   (the customer barcode's data and symbols)", RunBarcodeCommand,
        "住所のカスタマバーコードのデータとバーの並び / the customer barcode of an address: its data and symbols"},
};

// The forms without a sub-command, first in the table.
const SubCommand kProgramForms[] = {
    {"", "", nullptr, "デザイン画面を開く / opens the designer window"},
    {"", "TEMPLATE", nullptr, "テンプレートを開いてデザイン画面を開く / opens the designer window with that template"},
    {"--help", "--help", nullptr, "この表と、説明書などのファイルの場所を表示 / prints this table and where the program's files are"},
    {"--version", "--version", nullptr, "版を表示 / prints the version"},
};

// Where the summaries start; a longer form puts its summary on a line of its own.
constexpr qsizetype kSummaryColumn = 36;

// The built-in rows, then those the program adds from libraries the core cannot name.
std::vector<SubCommand>& Table()
{
    // Built on the first call, so rows added with AddSubCommands last for the rest of the run and
    // every caller sees the same vector.
    static std::vector<SubCommand> table(std::begin(kSubCommands), std::end(kSubCommands));
    return table;
}

void Write(std::FILE* stream, const QString& text)
{
    // The text goes out as UTF-8 bytes, unchanged, with no newline added.
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
}

// The lines of a row: each form as the words after "kavrel", or a line that goes on with the
// form before it (Continued), kept as written.
struct UsageLine {
    QString Text;
    bool Continued = false;
};
// The first line is always a form. A later line is a form only when its trimmed text starts with
// kavrel, and "kavrel " is then stripped; any other line is a continuation kept with its
// indentation. An empty Usage gives one empty form, which prints as bare kavrel.
QList<UsageLine> UsageLines(const SubCommand& row)
{
    QList<UsageLine> lines;
    for (const QString& written : QString::fromUtf8(row.Usage).split(u'\n')) {
        QString form = written.trimmed();
        if (!lines.isEmpty() && !form.startsWith(QLatin1String("kavrel"))) {
            lines.append({written, true});
            continue;
        }
        if (form.startsWith(QLatin1String("kavrel ")))
            form = form.mid(7);
        lines.append({form, false});
    }
    return lines;
}

// "usage: kavrel FORM" for the first line, "       kavrel FORM" for the others; with summaries,
// each row's summary follows its last line.
QString FormatRows(std::span<const SubCommand* const> rows, bool summaries)
{
    QString text;
    for (const SubCommand* row : rows) {
        const QList<UsageLine> lines = UsageLines(*row);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QString line;
            if (lines[i].Continued) {
                line = lines[i].Text;
            } else {
                // Only the very first line of the whole text gets the usage: prefix; both prefixes
                // are 13 characters wide, so the forms line up.
                line = text.isEmpty() ? QStringLiteral("usage: kavrel") : QStringLiteral("       kavrel");
                if (!lines[i].Text.isEmpty())
                    line += u' ' + lines[i].Text;
            }
            // The summary follows only the row's last line. For example, "usage: kavrel" is 13
            // characters, so 23 blanks bring the summary to column 36; a line of 34 characters
            // gets two blanks, and one of 35 or more moves the summary to a new line indented by
            // 36.
            if (summaries && i == lines.size() - 1 && row->Summary) {
                if (line.size() + 2 > kSummaryColumn)
                    line += u'\n' + QString(kSummaryColumn, u' ');
                else
                    line += QString(kSummaryColumn - line.size(), u' ');
                line += QString::fromUtf8(row->Summary);
            }
            text += line + u'\n';
        }
    }
    return text;
}

QString ExitStatusLine()
{
    return QStringLiteral("終了コード / exit status:\n"
                          "  0 成功 / done\n"
                          "  1 失敗（標準エラーに1行） / failed, with one line on standard error\n"
                          "  2 使い方の誤り / bad usage\n");
}

// The program's own files as this program finds them, so that a missing one shows.
QString FilesText()
{
    // The rotation tool counts as present only when it is an executable file, and the samples only
    // when they are a folder.
    const QString manual = ManualPath();
    const QString turn = TurnProgramPath();
    const QString samples = BundledSamplesFolder();
    const struct {
        const char* what;
        QString path;
        bool present;
    } rows[] = {
        {"説明書 / manual", manual, QFileInfo(manual).isFile()},
        {"回転ツール / rotation tool", turn, QFileInfo(turn).isFile() && QFileInfo(turn).isExecutable()},
        {"サンプル / samples", samples, QFileInfo(samples).isDir()},
    };
    QString text = QStringLiteral("ファイル / files:\n");
    for (const auto& row : rows) {
        text += QStringLiteral("  %1: %2").arg(QString::fromUtf8(row.what), row.path);
        if (!row.present)
            text += QStringLiteral("  （ありません / missing）");
        text += u'\n';
    }
    return text;
}

} // namespace

std::span<const SubCommand> SubCommands()
{
    return Table();
}

void AddSubCommands(std::span<const SubCommand> more)
{
    // Matching is by exact name. A matching row keeps its usage, summary and position and takes
    // only the new Run, so a row with empty usage and no summary can supply just the way of
    // running; a name repeated within more replaces the Run added a moment before.
    for (const SubCommand& command : more) {
        std::vector<SubCommand>& table = Table();
        const auto same = std::find_if(table.begin(), table.end(),
            [&](const SubCommand& row) { return QLatin1String(row.Name) == QLatin1String(command.Name); });
        if (same != table.end())
            same->Run = command.Run;
        else
            table.push_back(command);
    }
}

const SubCommand* FindSubCommand(const QString& name)
{
    // Searches only the sub-command table, so --help, --version and a template name are never
    // found here; the first row with the name wins.
    for (const SubCommand& command : Table())
        if (name == QLatin1String(command.Name))
            return &command;
    return nullptr;
}

QString UsageTable()
{
    // The forms without a sub-command come first, so the very first printed line is "usage:
    // kavrel" alone, for starting the designer.
    std::vector<const SubCommand*> rows;
    for (const SubCommand& form : kProgramForms)
        rows.push_back(&form);
    for (const SubCommand& command : Table())
        rows.push_back(&command);
    return FormatRows(rows, true);
}

int PrintUsage(const SubCommand* only)
{
    // A single command's usage goes to standard error without its summary.
    if (only) {
        const SubCommand* rows[] = {only};
        Write(stderr, FormatRows(rows, false));
    } else {
        Write(stderr, UsageTable());
    }
    return kExitUsage;
}

int PrintCommandHelp(const SubCommand& command)
{
    const SubCommand* rows[] = {&command};
    // Unlike PrintUsage, the summary is kept and the text goes to standard output.
    Write(stdout, FormatRows(rows, true));
    return kExitDone;
}

int PrintHelp()
{
    Write(stdout, UsageTable() + u'\n' + ExitStatusLine() + u'\n' + FilesText());
    return kExitDone;
}

int PrintVersion()
{
    // Includes the patch number and leaves the minor number unpadded, so 5, 3 and 0 give kavrel
    // 5.3.0, where VersionLabel shows 5.03.
    Write(stdout, QStringLiteral("kavrel %1.%2.%3\n").arg(KAVREL_VERSION_MAJOR).arg(KAVREL_VERSION_MINOR)
        .arg(KAVREL_VERSION_PATCH));
    return kExitDone;
}

} // namespace kavrel
