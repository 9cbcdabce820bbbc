#pragma once

#include <QString>
#include <QUrl>

// Who wrote Klovix and where to reach him: every address of the about window and of the contact
// message, kept together so that a change of address is made in one place. The addresses use
// reserved example domains.
namespace AuthorContacts {

inline const QString kAuthorName = QStringLiteral("Прохор Семицветов");
inline const QString kEmailAddress = QStringLiteral("prokhor@example.net");
inline const QString kWebPageCaption = QStringLiteral("example.net");
inline const QString kWebPageAddress = QStringLiteral("https://example.net/");
inline const QString kMessengerNumber = QStringLiteral("5820417");
inline const QString kMessengerHost = QStringLiteral("pager.example.org");

// The author's web page.
QUrl webPageUrl();
// The messenger's page that adds the author to the user's contacts.
QUrl messengerAddContactUrl();
// A new e-mail to the author.
QUrl emailUrl();

} // namespace AuthorContacts
