#pragma once

// Qt's own file dialog keeps its state (the folders visited, the last folder, the view) in the
// user's settings file of Qt, ~/.config/QtProject.conf, reading it when a dialog is made and
// writing it when one is destroyed; nothing turns that off. Klovix writes nothing but the copies
// and the list files the user saves, so the user's settings of Qt are pointed at a place where
// no file can be made: the dialogs then start where the program puts them and forget the rest
// when they close. Call it before a dialog is made; a second call changes nothing.
void keepQtSettingsOffDisk();
