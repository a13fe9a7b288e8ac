/*
 * Test helpers: a private home folder, paths into the fixture and build folders fixed at compile
 * time, whole-file reading, writing and copying, and a gtest printer for QString.
 */
#include "support/testsupport.h"
#include "support/printers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <ostream>

namespace kavrel::test {

void IsolateHome()
{
    // Being static, the folder is made on the first call and lives until the program exits.
    static QTemporaryDir home(QDir::tempPath() + "/kavrel-test-home-XXXXXX");
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toUtf8());
}

QString Fixture(const QString& name)
{
    return QStringLiteral(KAVREL_FIXTURES) + "/" + name;
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void CopyTree(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    // Subfolders are copied by recursion; QFile::copy does not replace a file that already exists
    // at the target.
    for (const QFileInfo& entry : QDir(from).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        if (entry.isDir())
            CopyTree(entry.filePath(), to + u'/' + entry.fileName());
        else
            QFile::copy(entry.filePath(), to + u'/' + entry.fileName());
    }
}

bool WriteAll(const QString& path, const QByteArray& bytes)
{
    // Makes the parent folder first, so a path in a new folder works.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

QString BuiltProgram(const QString& name)
{
    return QStringLiteral(KAVREL_BIN_DIR) + "/" + name;
}

} // namespace kavrel::test

void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << "\" [";
    // Each UTF-16 code unit is listed in hex after the text, so strings that look alike show where
    // they differ.
    for (QChar c : text)
        *os << ' ' << std::hex << unsigned(c.unicode()) << std::dec;
    *os << " ]";
}
