#pragma once

#include <QStringList>

namespace kavrel {

// `kavrel calibration [--paper NAME] OUT.pdf` writes the calibration card, `--printer NAME`
// instead of OUT.pdf prints it; `kavrel calibration --printer NAME --paper NAME --set DX,DY[,SCALE%]`
// stores a printer's correction and `--show [--printer NAME]` lists the stored ones. args are the
// words after "calibration". 0 done, 1 failed (one line on standard error), 2 bad usage.
int RunCalibrationCommand(const QStringList& args);

} // namespace kavrel
