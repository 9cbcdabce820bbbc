#pragma once

class QUrl;

// Hands an address to the user's browser or mail program.
class LinkOpener
{
public:
    virtual ~LinkOpener() = default;
    virtual bool openLink(const QUrl &url) = 0;
};
