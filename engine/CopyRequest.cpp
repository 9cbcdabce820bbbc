/*
 * Turns the window's inputs into a copy run's values. It maps the three ticks onto a CopyMode, and
 * reads a box's leading number into a qint32. The parser gathers the number as ASCII into a
 * std::string and converts it with std::from_chars. A value beyond a double's range is settled as
 * zero or infinite from its decimal magnitude; the result is then rounded and clamped.
 */
#include "engine/CopyRequest.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

// With the list box ticked, only the folder tick matters. Without it, an unticked folder gives
// NumberedFlat whatever keep-name says.
CopyMode copyModeFor(bool listTicked, bool folderTicked, bool keepNameTicked)
{
    if (listTicked)
        return folderTicked ? CopyMode::ListFolders : CopyMode::ListFlat;
    if (!folderTicked)
        return CopyMode::NumberedFlat;
    return keepNameTicked ? CopyMode::NumberedFoldersKeepName : CopyMode::NumberedFolders;
}

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// A number too large or too small for a double: its decimal magnitude tells which it is.
double outOfRangeValue(const std::string &number)
{
    const bool negative = number.front() == '-';
    const std::size_t exponentAt = number.find('e');
    // With no 'e', exponentAt is npos, so the length is still past the end and substr takes the
    // rest of the string.
    const std::string mantissa = number.substr(negative ? 1 : 0, exponentAt - (negative ? 1 : 0));
    long long exponent = 0;
    if (exponentAt != std::string::npos) {
        std::size_t i = exponentAt + 1;
        const bool exponentNegative = number[i] == '-';
        if (number[i] == '-' || number[i] == '+')
            ++i;
        // Exponent digits stop being added past a billion, so a long exponent cannot overflow long
        // long; the magnitude stays far beyond either limit.
        for (; i < number.size() && exponent < 1'000'000'000; ++i)
            exponent = exponent * 10 + (number[i] - '0');
        if (exponentNegative)
            exponent = -exponent;
    }
    // The magnitude is the first significant digit's place. For "123.4e400": point 3, first 0, so
    // 403 and HUGE_VAL. For "0.001e-400": point 1, first 4, so -400-2 = -402 and zero.
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t firstSignificant = mantissa.find_first_not_of("0.");
    long long magnitude = exponent;
    if (firstSignificant == std::string::npos)
        return 0.0;
    if (firstSignificant < point)
        magnitude += static_cast<long long>(point - firstSignificant);
    else
        magnitude -= static_cast<long long>(firstSignificant - point - 1);
    if (magnitude <= 0)
        return 0.0;
    return negative ? -HUGE_VAL : HUGE_VAL;
}

} // namespace

qint32 numberFromBoxText(const QString &text)
{
    // Take the leading number (blanks, sign, digits, fraction, exponent) as plain ASCII, so the
    // conversion does not depend on the user's locale and works for a text of any length.
    qsizetype pos = 0;
    const qsizetype size = text.size();
    while (pos < size && (text[pos] == u' ' || text[pos] == u'\t'))
        ++pos;

    std::string number;
    if (pos < size && (text[pos] == u'+' || text[pos] == u'-')) {
        if (text[pos] == u'-')
            number += '-';
        ++pos;
    }
    bool haveDigits = false;
    while (pos < size && isDigit(text[pos])) {
        number += char(text[pos].unicode());
        haveDigits = true;
        ++pos;
    }
    if (pos < size && text[pos] == u'.') {
        number += '.';
        ++pos;
        while (pos < size && isDigit(text[pos])) {
            number += char(text[pos].unicode());
            haveDigits = true;
            ++pos;
        }
    }
    if (!haveDigits)
        return 0;
    // The exponent needs at least one character after 'e', and is appended only when digits
    // follow. So "5e" and "5e+" read as 5.
    if (pos + 1 < size && (text[pos] == u'e' || text[pos] == u'E')) {
        qsizetype exponentPos = pos + 1;
        std::string exponent = "e";
        if (text[exponentPos] == u'+' || text[exponentPos] == u'-') {
            exponent += char(text[exponentPos].unicode());
            ++exponentPos;
        }
        if (exponentPos < size && isDigit(text[exponentPos])) {
            while (exponentPos < size && isDigit(text[exponentPos])) {
                exponent += char(text[exponentPos].unicode());
                ++exponentPos;
            }
            number += exponent;
        }
    }

    double value = 0;
    // The string is always well formed here, so out of range is the only error that needs
    // handling.
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    Q_UNUSED(end)
    if (error == std::errc::result_out_of_range)
        value = outOfRangeValue(number);

    constexpr double lowest = std::numeric_limits<qint32>::min();
    constexpr double highest = std::numeric_limits<qint32>::max();
    const double rounded = std::nearbyint(value); // the default mode rounds halves to even
    // Infinities and values past the limits clamp; "-2147483648.7" rounds to -2147483649 and gives
    // the minimum.
    if (rounded <= lowest)
        return std::numeric_limits<qint32>::min();
    if (rounded >= highest)
        return std::numeric_limits<qint32>::max();
    return qint32(rounded);
}
