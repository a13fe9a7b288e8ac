/*
 * Turns CUPS statuses and texts into one-line Japanese reasons for the user. SpoolerRefusal asks
 * CUPS about a named destination before a job, and LastSpoolerError reads the thread's last CUPS
 * error after one; both word their failures through SpoolerReason.
 */
#include "print/ui/spooler.h"

#include <cups/cups.h>

#include <cstring>

namespace kavrel {

QString SpoolerReason(int status, const QString& text)
{
    // CUPS words a lost connection as the system error that was current then, often none at
    // all ("Success"): the status says more.
    const QString words = text.trimmed();
    // Text that is empty, or is only the wording of error number 0, carries nothing, so the status
    // decides.
    if (!words.isEmpty() && words != QString::fromLocal8Bit(std::strerror(0)) && words != u"Success")
        return words;
    const auto ipp = static_cast<ipp_status_t>(status);
    QString meaning;
    switch (ipp) {
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
    case IPP_STATUS_ERROR_INTERNAL:
        meaning = QStringLiteral("印刷システム（CUPS）との接続が切れました");
        break;
    case IPP_STATUS_ERROR_NOT_FOUND:
        meaning = QStringLiteral("プリンタが見つかりません");
        break;
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
        meaning = QStringLiteral("プリンタが印刷を受け付けていません");
        break;
    case IPP_STATUS_ERROR_FORBIDDEN:
    case IPP_STATUS_ERROR_NOT_AUTHORIZED:
    case IPP_STATUS_ERROR_NOT_AUTHENTICATED:
        meaning = QStringLiteral("印刷する権限がありません");
        break;
    default:
        meaning = QStringLiteral("印刷システム（CUPS）がエラーを返しました");
        break;
    }
    // The reason ends with the status's name in full-width brackets.
    return meaning + QStringLiteral("（") + QString::fromLatin1(ippErrorString(ipp)) + QStringLiteral("）");
}

std::optional<QString> SpoolerRefusal(const QString& printerName)
{
    // "queue/instance" names an instance of a queue.
    const QByteArray queue = printerName.section(QLatin1Char('/'), 0, 0).toLocal8Bit();
    const QByteArray instance = printerName.section(QLatin1Char('/'), 1).toLocal8Bit();
    cups_dest_t* dest =
        cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.constData(), instance.isEmpty() ? nullptr : instance.constData());
    if (!dest) {
        const ipp_status_t status = cupsLastError();
        // A missing destination with a not-found or success status means the name is unknown; any
        // other status is a connection problem.
        if (status == IPP_STATUS_ERROR_NOT_FOUND || status <= IPP_STATUS_OK_EVENTS_COMPLETE)
            return QStringLiteral("プリンタ「%1」が見つかりません").arg(printerName);
        return QStringLiteral("プリンタ「%1」に接続できません (%2)")
            .arg(printerName, SpoolerReason(status, QString::fromLocal8Bit(cupsLastErrorString())));
    }
    const char* accepting = cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    const bool refuses = accepting && std::strcmp(accepting, "false") == 0;
    // refuses is worked out first, because accepting points into the options freed here.
    cupsFreeDests(1, dest);
    if (refuses)
        return QStringLiteral("プリンタ「%1」が印刷を受け付けていません").arg(printerName);
    return std::nullopt;
}

std::optional<QString> LastSpoolerError()
{
    const ipp_status_t status = cupsLastError();
    // Statuses up to the last successful code mean the spooler took the job.
    if (status <= IPP_STATUS_OK_EVENTS_COMPLETE)
        return std::nullopt;
    return SpoolerReason(status, QString::fromLocal8Bit(cupsLastErrorString()));
}

} // namespace kavrel
