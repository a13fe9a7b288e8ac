#pragma once

#include "common/folders.h"   // TurnProgramPath
#include "common/message.h"

#include <QImage>
#include <QString>

// Turning a picture by a quarter through the separate tool `turn`: the picture goes out as a
// hand-over bitmap in AppDataFolder, the tool writes "turnpic.bmp" beside it, and the result is
// read back. The rotation commands (underlay and picture frame) both go through here.
namespace kavrel {

inline const QString kUnderlayHandOverName = QStringLiteral("turnpic0.bmp");
inline const QString kPictureHandOverName = QStringLiteral("turnpicwpic.bmp");
inline const QString kTurnOutputName = QStringLiteral("turnpic.bmp");
inline const QString kTurnFailedText = QStringLiteral("画像を回転できませんでした");

enum class TurnFailure {
    None,
    Busy,              // another window of this user is turning a picture right now
    HandOverNotWritten,
    ToolMissing,       // no runnable `turn` beside the program
    ToolFailed,        // crashed or reported failure
    TimedOut,
    NoOutput,
    OutputUnreadable,
};

struct TurnResult {
    TurnFailure Failure = TurnFailure::None;
    QImage Image; // the turned picture when Failure is None

    bool Ok() const { return Failure == TurnFailure::None; }
};

struct TurnOptions {
    int TimeoutMs = 30000;  // how long the tool may take
    int LockWaitMs = 5000;  // how long to wait for another window's turn to finish
};

// Turns `in` by a quarter, clockwise or counter-clockwise, through the hand-over file
// `handOverPath`. Both the hand-over file and the tool's output are gone afterwards, whatever happened.
TurnResult RunQuarterTurn(const QImage& in, const QString& handOverPath, bool clockwise,
    const TurnOptions& options = {});

// What the window shows when a turn failed.
Message TurnFailedMessage();

} // namespace kavrel
