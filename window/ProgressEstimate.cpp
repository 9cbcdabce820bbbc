#include "window/ProgressEstimate.h"

#include "dialogs/ApplicationTitle.h"
#include "engine/GroupedNumber.h"
#include "engine/WriteOutPace.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// Of the planned bytes: written, and on the device, from 0 to 1.
double writtenFraction(const RunProgress::State &state)
{
    if (state.planned <= 0)
        return 0;
    const double done = state.sourceBytes > 0
        ? double(state.bytes) / (double(state.planned) * double(state.sourceBytes))
        : double(state.made + state.failed) / double(state.planned);
    return std::clamp(done, 0.0, 1.0);
}

double onDeviceFraction(const RunProgress::State &state)
{
    if (state.planned <= 0 || state.sourceBytes <= 0)
        return writtenFraction(state);
    if (state.onDevice < 0)
        return writtenFraction(state);
    const double onDevice =
        double(state.onDevice) / (double(state.planned) * double(state.sourceBytes));
    return std::clamp(onDevice, 0.0, 1.0);
}

// A shown time left is taken back up only when the run is clearly slower than it said: by a
// quarter and a few seconds. Smaller rises are the pace's noise, and the time is held instead.
constexpr double kRiseShare = 1.25;
constexpr double kRiseSeconds = 3;

} // namespace

double doneFraction(const RunProgress::State &state)
{
    return (writtenFraction(state) + onDeviceFraction(state)) / 2;
}

void ProgressEstimate::add(qint64 ms, const RunProgress::State &state)
{
    const bool bySize = state.sourceBytes > 0;
    Sample now;
    now.ms = ms;
    now.done = bySize ? double(state.bytes) : double(state.made + state.failed);
    now.onDevice = bySize && state.onDevice >= 0 ? double(state.onDevice) : now.done;

    // The wait for the device has a pace of its own: the writing's says nothing of it.
    if (state.waitingForDevice != m_writingOut) {
        m_writingOut = state.waitingForDevice;
        m_samples.clear();
        // Until a second of the new phase is seen, the device's pace so far stands for it.
        m_speed = m_writingOut ? m_devicePace : -1;
    }
    m_samples.push_back(now);
    while (m_samples.size() > 2 && m_samples[1].ms <= ms - kSpeedWindowMs)
        m_samples.pop_front();

    const Sample &first = m_samples.front();
    const qint64 span = ms - first.ms;
    if (span >= kFirstEstimateAfterMs) {
        // The system's count of unwritten data is shared with every other program, so the part
        // on the device may seem to shrink.
        const auto rate = [](const Sample &from, const Sample &to, double Sample::*part) {
            return std::max(0.0, (to.*part - from.*part) * 1000 / double(to.ms - from.ms));
        };
        m_speed = rate(first, now, m_writingOut ? &Sample::onDevice : &Sample::done);
        const Sample &previous = m_samples[m_samples.size() - 2];
        if (m_writePace < 0) {
            // The first pace: the whole first second's.
            m_writePace = rate(first, now, &Sample::done);
            m_devicePace = rate(first, now, &Sample::onDevice);
        } else if (now.ms > previous.ms) {
            const double share =
                1 - std::exp(-double(now.ms - previous.ms) / 1000 / kPaceSmoothingSeconds);
            m_writePace += share * (rate(previous, now, &Sample::done) - m_writePace);
            m_devicePace += share * (rate(previous, now, &Sample::onDevice) - m_devicePace);
        }
    }
    m_rawSeconds = estimate(state, now);
    steady(m_rawSeconds, ms);
}

double ProgressEstimate::estimate(const RunProgress::State &state, const Sample &now) const
{
    if (state.waitingForDevice) {
        if (state.onDevice < 0)
            return -1;
        const qint64 unwritten = state.bytes - state.onDevice;
        if (unwritten <= 0)
            return 0;
        // The device's own pace since the wait began decides; until it tells, the pace the
        // device kept during the copies.
        const qint64 atStart =
            state.onDeviceAtWaitStart < 0 ? -1 : state.bytes - state.onDeviceAtWaitStart;
        const double left = writeOutSecondsLeft(atStart, unwritten, state.waitMs);
        if (left >= 0)
            return left;
        return m_devicePace > 0 ? double(unwritten) / m_devicePace : -1;
    }
    if (state.planned <= 0)
        return -1;
    const double total =
        double(state.planned) * (state.sourceBytes > 0 ? double(state.sourceBytes) : 1.0);
    const double toWrite = std::max(0.0, total - now.done);
    if (toWrite > 0 && !(m_writePace > 0))
        return -1;
    const double writing = toWrite > 0 ? toWrite / m_writePace : 0;
    // The run ends when its data is on the device: once the device has some of it, its pace
    // decides, and it is never faster than the writing.
    if (now.onDevice > 0 && m_devicePace > 0)
        return std::max(writing, std::max(0.0, total - now.onDevice) / m_devicePace);
    return writing;
}

void ProgressEstimate::steady(double raw, qint64 ms)
{
    if (!(raw >= 0)) {
        // No estimate for a moment (the first half second of the wait for the device): what was
        // shown counts down meanwhile.
        if (m_shownSeconds >= 0)
            m_shownSeconds = std::max(0.0, m_shownSeconds - double(ms - m_shownMs) / 1000);
    } else if (m_shownSeconds < 0 || raw > m_shownSeconds * kRiseShare + kRiseSeconds) {
        m_shownSeconds = raw;
    } else {
        m_shownSeconds = std::min(m_shownSeconds, raw);
    }
    m_shownMs = ms;
}

namespace {

struct ByteUnit
{
    double size;
    const char16_t *name;
};

ByteUnit unitFor(qint64 bytes)
{
    static const char16_t *const units[] = {u"КиБ", u"МиБ", u"ГиБ", u"ТиБ", u"ПиБ"};
    if (bytes < 1024)
        return {1, u"байт"};
    double size = 1024;
    int unit = 0;
    while (double(bytes) / size >= 1023.95 && unit + 1 < int(std::size(units))) {
        size *= 1024;
        ++unit;
    }
    return {size, units[unit]};
}

// Whole bytes, and whole units from a hundred up; one decimal below.
int decimalsFor(qint64 bytes, const ByteUnit &unit)
{
    return unit.size > 1 && double(bytes) / unit.size < 99.95 ? 1 : 0;
}

QString amountText(double value, int decimals)
{
    return QString::number(value, 'f', decimals).replace(u'.', u',');
}

} // namespace

QString byteSizeText(qint64 bytes)
{
    bytes = qMax<qint64>(0, bytes);
    const ByteUnit unit = unitFor(bytes);
    return amountText(double(bytes) / unit.size, decimalsFor(bytes, unit)) + u' ' +
        QString::fromUtf16(unit.name);
}

QString bytesDoneText(qint64 done, qint64 total)
{
    total = qMax<qint64>(0, total);
    done = std::clamp<qint64>(done, 0, total);
    const ByteUnit unit = unitFor(total);
    const int decimals = decimalsFor(total, unit);
    const double step = std::pow(10.0, -decimals);
    double shown = std::round(double(done) / unit.size / step) * step;
    if (done < total) {
        const double totalShown = std::round(double(total) / unit.size / step) * step;
        shown = std::max(0.0, std::min(shown, totalShown - step));
    }
    return amountText(shown, decimals) + QStringLiteral(" из ") + byteSizeText(total);
}

QString speedText(double bytesPerSecond)
{
    if (!(bytesPerSecond >= 0) || bytesPerSecond >= 9e18)
        return QString();
    return byteSizeText(qint64(std::llround(bytesPerSecond))) + QStringLiteral("/с");
}

QString writeOutText(const RunProgress::State &state)
{
    QString text = QStringLiteral("Сохранение на диск…");
    if (state.onDevice >= 0 && state.bytes > state.onDevice)
        text += QStringLiteral(" осталось ") + byteSizeText(state.bytes - state.onDevice);
    return text;
}

QString countText(const RunProgress::State &state)
{
    // Files on the disk: a copy that took the place of an earlier one added none.
    QString text =
        QStringLiteral("Записано %1 из %2")
            .arg(groupedNumber(state.made - state.replaced), groupedNumber(state.planned));
    if (state.failed > 0)
        text += QStringLiteral(", не удалось %1").arg(groupedNumber(state.failed));
    return text;
}

QString timeLeftText(double left)
{
    if (!(left >= 0) || left >= 1e7) // more than a hundred days: no guess is worth showing
        return QString();
    // Coarser as the time grows, so that the text changes seldom and never claims more than it
    // knows; at the boundaries of the steps, to the nearest.
    if (left < 57.5) {
        const qint64 seconds = qMax<qint64>(5, std::llround(left / 5) * 5);
        return QStringLiteral("Осталось около %1 с").arg(seconds);
    }
    if (left < 115) {
        const qint64 seconds = std::llround(left / 10) * 10 - 60;
        if (seconds == 0)
            return QStringLiteral("Осталось около 1 мин");
        return QStringLiteral("Осталось около 1 мин %1 с").arg(seconds);
    }
    const qint64 minutes = std::llround(left / 60);
    if (minutes < 60)
        return QStringLiteral("Осталось около %1 мин").arg(minutes);
    if (minutes % 60 == 0)
        return QStringLiteral("Осталось около %1 ч").arg(minutes / 60);
    return QStringLiteral("Осталось около %1 ч %2 мин").arg(minutes / 60).arg(minutes % 60);
}

QString progressTitle(double done)
{
    const int percent = int(std::clamp(std::floor(done * 100 + 1e-9), 0.0, 100.0));
    return QStringLiteral("%1 % — ").arg(percent) + kApplicationTitle;
}
