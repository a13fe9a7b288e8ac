#pragma once

#include "print/pdfreading.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <pwd.h>
#include <unistd.h>

// The real print queue "PDF" (cups-pdf) that scripts/cups-pdf-queue sets up, and the files it
// writes.
namespace kavrel::test {

inline const QString kPdfQueue = QStringLiteral("PDF");

inline bool QueueExists(const QString& queue)
{
    QProcess p;
    p.start(QStringLiteral("lpstat"), {QStringLiteral("-p"), queue});
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Starts the spooler and makes the queue when a test program runs without scripts/test.
inline bool EnsurePdfQueue()
{
    if (QueueExists(kPdfQueue))
        return true;
    QProcess p;
    p.start(QStringLiteral(KAVREL_FIXTURES "/../../scripts/cups-pdf-queue"), {});
    p.waitForFinished(120000);
    return QueueExists(kPdfQueue);
}

// Where cups-pdf puts the jobs of this user: the "Out" line of its configuration, with ${HOME}
// the user's home folder as the password database has it and ${USER} the user's name.
inline QString CupsPdfOutputFolder()
{
    const passwd* user = getpwuid(getuid());
    const QString home = user ? QString::fromLocal8Bit(user->pw_dir) : QDir::homePath();
    const QString name = user ? QString::fromLocal8Bit(user->pw_name) : QString();
    QString out = QStringLiteral("/var/spool/cups-pdf/${USER}");
    QFile conf(QStringLiteral("/etc/cups/cups-pdf.conf"));
    if (conf.open(QIODevice::ReadOnly)) {
        static const QRegularExpression line(QStringLiteral(R"(^\s*Out\s+(\S+))"));
        for (const QByteArray& raw : conf.readAll().split('\n'))
            if (const auto m = line.match(QString::fromLocal8Bit(raw)); m.hasMatch())
                out = m.captured(1);
    }
    out.replace(QStringLiteral("${HOME}"), home);
    out.replace(QStringLiteral("${USER}"), name);
    return out;
}

// A job title that cups-pdf keeps as it is in the file name and that no other run uses.
inline QString UniqueJobTitle(const QString& stem)
{
    static int counter = 0;
    return QStringLiteral("kavreltest-%1-%2-%3").arg(stem).arg(QCoreApplication::applicationPid()).arg(++counter);
}

// Waits for the PDF that cups-pdf writes for the job title and returns its path, or an empty
// string when none is complete within the time.
inline QString WaitForCupsPdf(const QString& title, int seconds = 90)
{
    const QDir folder(CupsPdfOutputFolder());
    for (int tick = 0; tick < seconds * 4; ++tick) {
        const QStringList found =
            folder.entryList({title + QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
        if (!found.isEmpty()) {
            const QString path = folder.filePath(found.first());
            // Complete once poppler reads its pages.
            if (ReadPdfFacts(path).Pages > 0)
                return path;
        }
        QThread::msleep(250);
    }
    return {};
}

} // namespace kavrel::test
