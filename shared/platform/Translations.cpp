#include "shared/platform/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace velmora::platform {

bool installChineseTranslations(QCoreApplication& app) {
    return installChineseTranslations(app, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

bool installChineseTranslations(QCoreApplication& app, const QString& folder) {
    // qtbase holds the texts of every widget the programs use.
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), folder) ||
        !QCoreApplication::installTranslator(translator.get())) {
        return false;
    }
    translator.release()->setParent(&app);  // lives as long as the application
    return true;
}

}  // namespace velmora::platform
