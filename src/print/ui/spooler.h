#pragma once

#include <QString>

#include <optional>

// What the print spooler (CUPS) says about a queue and about the job just handed to it. Qt hands
// the job over without telling whether it was taken; these fill that gap.
namespace kavrel {

// Why the spooler would not take a job for the queue now (unknown queue, not accepting jobs,
// spooler not reachable), or nothing when it would.
std::optional<QString> SpoolerRefusal(const QString& printerName);

// The spooler's own words for an error of the given IPP status; when they say nothing (CUPS
// reports a lost connection as "Success"), what the status means, with its name.
QString SpoolerReason(int status, const QString& text);

// The spooler's error for the job just submitted on this thread, or nothing when it took it.
std::optional<QString> LastSpoolerError();

} // namespace kavrel
