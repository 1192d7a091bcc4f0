// The framework's standard texts (message-box buttons, the file dialog) in the
// programs' language, Chinese, as on a Chinese desktop: Qt's own translations.
#pragma once

namespace platform::ui {

// Installs Qt's Simplified Chinese translation into the running application once;
// without the translation files (qt6-translations-l10n) Qt's English texts stay.
void InstallStandardTranslations();

}  // namespace platform::ui
