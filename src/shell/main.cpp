#include "shell/commandline.h"
#include "print/ui/mergeprint.h"
#include "print/ui/printcommand.h"
#include "shell/ui/designer.h"

int main(int argc, char** argv)
{
    static const kavrel::SubCommand printing[] = {
        {"print", "print TEMPLATE [--printer NAME] [--copies N] [--offset-left MM] [--offset-top MM]",
            kavrel::RunPrintCommand, "印刷（既定のプリンタ、テンプレートの印刷位置、1 部） / prints the page"},
    };
    kavrel::SetMergePrinter(&kavrel::PrintMergeJob);
    return kavrel::RunKavrel(argc, argv, &kavrel::RunDesigner, printing);
}
