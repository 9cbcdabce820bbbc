#pragma once

#include "dialogs/FolderBrowser.h"

// A directories-only Qt file dialog that starts at the user's desktop.
class QtFolderBrowser : public FolderBrowser
{
public:
    QString browseForFolder(QWidget *parent) override;
};
