#include "shell/commandline.h"
#include "address/ui/addressbookwindow.h"
#include "common/ui/inputmethodprobe.h"
#include "print/ui/calibrationcommand.h"
#include "print/ui/mergeprint.h"
#include "print/ui/printcommand.h"
#include "shell/ui/designer.h"

#include <cstring>

int main(int argc, char** argv)
{
    kavrel::EnableInputMethodProbe();
    // `kavrel address` alone is the address book window; with more words it is a batch command.
    if (argc == 2 && std::strcmp(argv[1], "address") == 0)
        return kavrel::RunAddressBook(argc, argv);
    // What needs the printing library: printing, and merges that may go to a printer.
    static const kavrel::SubCommand printing[] = {
        {"print", "print TEMPLATE [--printer NAME] [--copies N] [--offset-left MM] [--offset-top MM] [SENDER]",
            kavrel::RunPrintCommand, "印刷（既定のプリンタ、テンプレートの印刷位置、1 部） / prints the page"},
        {"calibration", "calibration [--paper はがき|長形3号|A4] (OUT.pdf | --printer NAME)\n"
                        "       kavrel calibration --printer NAME --paper NAME --set DX,DY[,SCALE%]\n"
                        "       kavrel calibration --show [--printer NAME]",
            kavrel::RunCalibrationCommand,
            "印刷位置の調整用紙と、プリンタごとの調整 / the calibration card and each printer's correction"},
        {"merge", "", kavrel::RunMergeCommandWithPrinters, nullptr},
    };
    return kavrel::RunKavrel(argc, argv, &kavrel::RunDesigner, printing);
}
