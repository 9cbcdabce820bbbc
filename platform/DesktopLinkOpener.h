#pragma once

#include "dialogs/LinkOpener.h"

// Opens web addresses in the user's browser, "mailto:" addresses in the user's mail program and
// "file:" addresses of folders in the file manager.
class DesktopLinkOpener : public LinkOpener
{
public:
    bool openLink(const QUrl &url) override;
};
