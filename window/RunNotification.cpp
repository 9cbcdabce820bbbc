/*
 * Takes the closing message's first line and adds a zero count of the planned copies when none was
 * made though an output folder existed and the write-out went well. It then names the first failed
 * copy with its reason and counts the other failures.
 */
#include "window/RunNotification.h"

#include "engine/ClosingMessage.h"

namespace {

// "из 21 копии", "из 40 копий"
QString ofCopies(qint64 n)
{
    // Russian agreement: 21 and 101 take «копии», but 11 and 111 end in 11 and take «копий».
    const bool one = n % 10 == 1 && n % 100 != 11;
    return QStringLiteral("из ") + groupedNumber(n) +
        (one ? QStringLiteral(" копии") : QStringLiteral(" копий"));
}

} // namespace

QString runNotificationBody(const CopyRequest &request, const CopyOutcome &outcome)
{
    QString body = closingMessage(request, outcome).section(u'\n', 0, 0);
    if (outcome.made == 0 && outcome.planned > 0 && !outcome.noOutputFolder &&
        outcome.writeOut.ok())
        body += QStringLiteral(" (0 ") + ofCopies(outcome.planned) + u')';
    if (!outcome.failures.isEmpty()) {
        const CopyFailure &first = outcome.failures.first();
        body += u'\n' + (u'«' + isolatedName(first.name) + QStringLiteral("»: ")) +
            failureReason(first.status);
        const qint64 more = outcome.failed - 1;
        if (more > 0)
            body += QStringLiteral(" (и ещё ") + groupedNumber(more) + u')';
    }
    return body;
}
