#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace kavrel::test {

// Points HOME and XDG_DATA_HOME at a fresh temporary folder for the whole test run,
// so that no test reads or writes the developer's own files.
void IsolateHome();

// Path of a file under tests/fixtures.
QString Fixture(const QString& name);

// Whole contents of a file, or an empty array when it cannot be read.
QByteArray ReadAll(const QString& path);

// Writes bytes to a file, creating its folder; returns false on failure.
bool WriteAll(const QString& path, const QByteArray& bytes);

// Copies a folder with everything in it to `to`, making the folders it needs.
void CopyTree(const QString& from, const QString& to);

// Path of a built program (kavrel, turn) in the build tree.
QString BuiltProgram(const QString& name);

} // namespace kavrel::test
