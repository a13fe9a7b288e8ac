#pragma once

#include <QString>

#include <iosfwd>

// GoogleTest prints a QString in failure messages as its text followed by its UTF-16 code units
// (many Japanese cases differ only there). Declared beside QString, in the global namespace, so
// that GoogleTest finds it. The build puts this header in front of every test file: a file that
// missed it would instantiate GoogleTest's byte dump, and the linker would keep either one.
void PrintTo(const QString& text, std::ostream* os);
