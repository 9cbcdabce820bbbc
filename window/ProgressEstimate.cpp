#include "window/ProgressEstimate.h"

#include "dialogs/ApplicationTitle.h"
#include "engine/GroupedNumber.h"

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
    if (state.planned <= 0 || state.sourceBytes <= 0 || state.onDevice < 0)
        return writtenFraction(state);
    const double onDevice =
        double(state.onDevice) / (double(state.planned) * double(state.sourceBytes));
    return std::clamp(onDevice, 0.0, 1.0);
}

bool deviceTells(const RunProgress::State &state)
{
    return state.sourceBytes > 0 && state.onDevice >= 0;
}

double plannedTotal(const RunProgress::State &state)
{
    return double(std::max<qint64>(0, state.planned)) *
        (state.sourceBytes > 0 ? double(state.sourceBytes) : 1.0);
}

// Bytes written, or copies done for an empty source.
double doneCount(const RunProgress::State &state)
{
    return state.sourceBytes > 0 ? double(state.bytes) : double(state.made + state.failed);
}

} // namespace

double doneFraction(const RunProgress::State &state)
{
    if (state.checking) {
        return state.checkBytes > 0
            ? std::clamp(double(state.checkedBytes) / double(state.checkBytes), 0.0, 1.0)
            : state.toCheck > 0
            ? std::clamp(double(state.checked) / double(state.toCheck), 0.0, 1.0)
            : 1.0;
    }
    return (writtenFraction(state) + onDeviceFraction(state)) / 2;
}

void ProgressEstimate::add(qint64 ms, const RunProgress::State &state)
{
    const Phase phase = state.checking ? Phase::Check
        : state.writingOut             ? Phase::FinalWait
        : state.waitingForDevice       ? Phase::BatchWait
                                       : Phase::Copying;
    const bool turned = phase != m_phase;
    m_phase = phase;
    if (turned && phase != Phase::Copying)
        m_wait.clear();
    // The final wait's time left rests on its own pace alone, and shows again once it has that.
    if (turned && (phase == Phase::FinalWait || phase == Phase::Check))
        m_shownSeconds = -1;
    if (phase == Phase::Check)
        m_check.add(ms, double(state.checkedBytes));
    if (phase == Phase::Copying) {
        // The copying's own clock: the run's, less the batch waits, so that a wait neither slows
        // the copying's pace nor makes it jump when the copies go on.
        m_copyingMs = std::max(m_copyingMs, ms - state.waitedMs);
        m_writing.add(m_copyingMs, doneCount(state));
    }
    if (deviceTells(state)) {
        // The device's count began with the run, at nothing: its pace counts from there, not
        // from when it was first heard.
        if (!m_deviceHeard)
            m_device.add(0, 0);
        m_deviceHeard = true;
        m_device.add(ms, double(state.onDevice));
        if (phase != Phase::Copying)
            m_wait.add(ms, double(state.onDevice));
    }

    m_rawSeconds = estimate(state);
    const bool show = turned || m_shownAtMs < 0 || ms - m_shownAtMs >= kEstimateTextsEveryMs;
    steady(m_rawSeconds, ms, show);
    if (!show)
        return;
    m_shownAtMs = ms;
    if (phase == Phase::Copying) {
        m_shownSpeed = m_writing.perSecond();
    } else if (phase == Phase::Check) {
        m_shownSpeed = m_check.perSecond();
    } else if (deviceTells(state)) {
        // The wait's own pace once it has a second of it; until then the device's last seconds.
        const double waitPace = m_wait.perSecond();
        m_shownSpeed = waitPace >= 0 ? waitPace : m_device.perSecond();
    } else {
        m_shownSpeed = -1;
    }
}

// What the device still has to write of the run: a failed copy counts the source's size in the
// bytes written, but leaves nothing for the device, so it would hold the rest above zero.
qint64 leftForDevice(const RunProgress::State &state)
{
    const qint64 toWrite = state.bytes - state.failed * state.sourceBytes;
    return std::max<qint64>(0, toWrite - std::max<qint64>(0, state.onDevice));
}

double ProgressEstimate::copyingSecondsLeft(const RunProgress::State &state) const
{
    if (state.planned <= 0 || m_writing.watchedMs() < kTimeLeftAfterMs)
        return -1;
    const double toWrite = std::max(0.0, plannedTotal(state) - doneCount(state));
    const double pace = m_writing.perSecond();
    if (toWrite > 0 && !(pace > 0))
        return -1;
    return toWrite > 0 ? toWrite / pace : 0;
}

double ProgressEstimate::estimate(const RunProgress::State &state) const
{
    if (m_phase == Phase::Check)
        return writeOutSecondsLeft(m_check, state.checkBytes - state.checkedBytes);
    if (m_phase != Phase::Copying && !deviceTells(state))
        return -1;
    if (m_phase == Phase::FinalWait)
        return writeOutSecondsLeft(m_wait, leftForDevice(state));
    const double writing = copyingSecondsLeft(state);
    // The run ends when its bytes are on the device: at the device's pace, everything not on it
    // yet, the bytes still to write included.
    const double deviceRest = std::max(0.0, plannedTotal(state) - double(state.onDevice));
    if (m_phase == Phase::BatchWait) {
        // The device is at work in the wait, however slowly: its pace in the wait is the run's.
        const double pace = m_wait.perSecond();
        if (m_wait.watchedMs() < kTimeLeftAfterMs || !(pace > 0))
            return -1;
        const double wait = double(leftForDevice(state)) / pace;
        return std::max(wait + std::max(0.0, writing), deviceRest / pace);
    }
    const double pace = m_device.perSecond();
    if (deviceTells(state) && m_device.watchedMs() >= kTimeLeftAfterMs && pace >= kIdleDevicePace)
        return std::max(writing, deviceRest / pace);
    return writing;
}

void ProgressEstimate::steady(double raw, qint64 ms, bool show)
{
    // Whether the estimate has stayed above what is shown, look after look.
    if (m_shownSeconds >= 0 && raw > m_shownSeconds) {
        if (m_aboveSinceMs < 0)
            m_aboveSinceMs = ms;
    } else {
        m_aboveSinceMs = -1;
    }
    if (!show)
        return;
    if (!(raw >= 0))
        return; // nothing to go by for a moment: what is shown stays
    if (m_shownSeconds < 0 || raw <= m_shownSeconds) {
        m_shownSeconds = raw;
    } else if (m_aboveSinceMs >= 0 && ms - m_aboveSinceMs >= kRisesApartMs) {
        m_shownSeconds = std::min(raw, m_shownSeconds * kLargestRise);
        m_aboveSinceMs = raw > m_shownSeconds ? ms : -1;
    }
}

namespace {

struct ByteUnit
{
    double size;
    const char16_t *name;
};

// The largest unit in which the figure stays under 1000 as shown (whole units from a hundred up).
ByteUnit unitFor(qint64 bytes)
{
    static const char16_t *const units[] = {u"КиБ", u"МиБ", u"ГиБ", u"ТиБ", u"ПиБ"};
    if (bytes < 1000)
        return {1, u"байт"};
    double size = 1024;
    int unit = 0;
    while (double(bytes) / size >= 999.5 && unit + 1 < int(std::size(units))) {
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
    if (state.onDevice >= 0 && leftForDevice(state) > 0)
        text += QStringLiteral(" осталось ") + byteSizeText(leftForDevice(state));
    return text;
}

QString checkText(const RunProgress::State &state)
{
    return QStringLiteral("Проверка копий… %1 из %2")
        .arg(groupedNumber(qMin(state.checked + 1, state.toCheck)), groupedNumber(state.toCheck));
}

QString checkCountText(const RunProgress::State &state)
{
    QString text = QStringLiteral("Проверено %1 из %2")
                       .arg(groupedNumber(state.checked), groupedNumber(state.toCheck));
    if (state.checkFailed > 0)
        text += QStringLiteral(", не совпало %1").arg(groupedNumber(state.checkFailed));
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
