#pragma once

class QCoreApplication;

// Loads Qt's own Japanese translation (qtbase_ja) from Qt's translations folder into the
// application, so that the standard buttons and dialogs speak the suite's language. Returns
// false when the translation is not installed; the program then runs with Qt's English texts.
bool qvInstallQtTranslation(QCoreApplication& app);
