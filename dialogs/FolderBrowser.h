#pragma once

#include <QString>

class QWidget;

// The folder browser: the chosen folder as the platform gives it, or "" when cancelled.
class FolderBrowser
{
public:
    virtual ~FolderBrowser() = default;
    virtual QString browseForFolder(QWidget *parent) = 0;
};
