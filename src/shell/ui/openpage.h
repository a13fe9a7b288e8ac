#pragma once

#include <QUrl>

class QWidget;

namespace kavrel {

// Opens the page in the system's viewer; says so in a message box when that fails.
void OpenPage(QWidget* parent, const QUrl& url);

} // namespace kavrel
