/*
 * Hands each link to the desktop's handler and reports whether it succeeded.
 */
#include "platform/DesktopLinkOpener.h"

#include <QDesktopServices>
#include <QUrl>

bool DesktopLinkOpener::openLink(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}
