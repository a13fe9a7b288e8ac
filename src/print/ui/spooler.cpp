#include "print/ui/spooler.h"

#include <cups/cups.h>

#include <cstring>

namespace kavrel {

std::optional<QString> SpoolerRefusal(const QString& printerName)
{
    // "queue/instance" names an instance of a queue.
    const QByteArray queue = printerName.section(QLatin1Char('/'), 0, 0).toLocal8Bit();
    const QByteArray instance = printerName.section(QLatin1Char('/'), 1).toLocal8Bit();
    cups_dest_t* dest =
        cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.constData(), instance.isEmpty() ? nullptr : instance.constData());
    if (!dest) {
        const ipp_status_t status = cupsLastError();
        if (status == IPP_STATUS_ERROR_NOT_FOUND || status <= IPP_STATUS_OK_EVENTS_COMPLETE)
            return QStringLiteral("プリンタ「%1」が見つかりません").arg(printerName);
        return QStringLiteral("プリンタ「%1」に接続できません (%2)")
            .arg(printerName, QString::fromLocal8Bit(cupsLastErrorString()));
    }
    const char* accepting = cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    const bool refuses = accepting && std::strcmp(accepting, "false") == 0;
    cupsFreeDests(1, dest);
    if (refuses)
        return QStringLiteral("プリンタ「%1」が印刷を受け付けていません").arg(printerName);
    return std::nullopt;
}

std::optional<QString> LastSpoolerError()
{
    if (cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE)
        return std::nullopt;
    return QString::fromLocal8Bit(cupsLastErrorString());
}

} // namespace kavrel
