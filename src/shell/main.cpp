#include "shell/commandline.h"
#include "print/ui/mergeprint.h"
#include "print/ui/printcommand.h"
#include "shell/ui/designer.h"

int main(int argc, char** argv)
{
    return kavrel::RunKavrel(argc, argv, &kavrel::RunDesigner, &kavrel::RunPrintCommand, &kavrel::PrintMergeJob);
}
