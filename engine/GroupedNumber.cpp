/*
 * Sets a number's digits in groups of three, parted by no-break spaces.
 */
#include "engine/GroupedNumber.h"

QString groupedNumber(qint64 n)
{
    QString digits = QString::number(n);
    const qsizetype firstDigit = n < 0 ? 1 : 0;
    if (digits.size() - firstDigit < 5)
        return digits;
    // Groups are counted from the right and the minus sign is skipped, so -12345 becomes "-12
    // 345".
    for (qsizetype at = digits.size() - 3; at > firstDigit; at -= 3)
        digits.insert(at, QChar(0x00A0));
    return digits;
}
