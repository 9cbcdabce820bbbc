/*
 * Builds the three contact URLs from the header's constants, so that callers open ready-made
 * addresses.
 */
#include "about/AuthorContacts.h"

#include <QUrlQuery>

namespace AuthorContacts {

QUrl webPageUrl()
{
    return QUrl(kWebPageAddress);
}

QUrl messengerAddContactUrl()
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(kMessengerHost);
    url.setPath(QStringLiteral("/whitepages/cmd.php"));
    // The service reads the number first and the action second.
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("uin"), kMessengerNumber);
    query.addQueryItem(QStringLiteral("action"), QStringLiteral("add"));
    url.setQuery(query);
    return url;
}

QUrl emailUrl()
{
    return QUrl(QStringLiteral("mailto:") + kEmailAddress);
}

} // namespace AuthorContacts
