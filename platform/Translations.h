#pragma once

class QApplication;

// Loads Qt's own translations for the system's language, so that the buttons of Qt's dialogs
// speak it. The program's own texts do not depend on it. False when none was found.
bool installTranslations(QApplication &application);
