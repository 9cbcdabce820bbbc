#pragma once

class QApplication;

// Makes Russian the language of everything that Qt draws, whatever the user's locale: Qt's own
// translations and the program's supplement to them for the texts of Qt's dialogs and buttons,
// and Russian as the default locale for the dates, numbers and file types those dialogs show.
// The program's own texts do not depend on it. False when a translation was not found.
bool installTranslations(QApplication &application);
