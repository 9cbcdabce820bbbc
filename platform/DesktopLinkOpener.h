#pragma once

#include "dialogs/LinkOpener.h"

// Opens web addresses in the user's browser and "mailto:" addresses in the user's mail program.
class DesktopLinkOpener : public LinkOpener
{
public:
    bool openLink(const QUrl &url) override;
};
