/*
 * Installs Qt's Simplified Chinese texts into the running application at most once, marking the
 * application with a dynamic property that later calls check first.
 */
#include "StandardTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <QVariant>

namespace platform::ui {
namespace {

constexpr const char* kInstalledProperty = "lumoStandardTranslations";

}  // namespace

void InstallStandardTranslations()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr || application->property(kInstalledProperty).toBool())
        return;
    // The mark is set before loading, so a missing translation file is not retried.
    application->setProperty(kInstalledProperty, true);
    // Owned by the application, so it goes when the application goes.
    auto* translator = new QTranslator(application);
    if (translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

}  // namespace platform::ui
