#pragma once

#include <QString>

class QCoreApplication;

namespace velmora::platform {

// Gives Qt's own texts (the standard dialogs, their buttons and labels, the
// text fields' context menus) in Chinese, so they match the programs' own
// texts. Loads Qt's translation from its installed folder, or from `folder`.
// False, with nothing installed, when the translation cannot be loaded there;
// the texts then stay English.
bool installChineseTranslations(QCoreApplication& app);
bool installChineseTranslations(QCoreApplication& app, const QString& folder);

}  // namespace velmora::platform
