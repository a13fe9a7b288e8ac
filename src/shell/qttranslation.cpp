#include "shell/qttranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace kavrel {

QTranslator* InstallQtTranslation()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return nullptr;
    // The program speaks Japanese whatever the system's language, and so do Qt's dialogs.
    auto* translator = new QTranslator(app);
    if (!translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return nullptr;
    }
    return translator;
}

} // namespace kavrel
