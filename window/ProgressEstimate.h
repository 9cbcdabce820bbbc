#pragma once

#include "engine/WriteOutPace.h"
#include "window/RunProgress.h"

#include <QString>
#include <QtGlobal>

// How often the texts of the speed and the time left may change: the window looks at the run
// five times a second, and figures that change as often cannot be read.
inline constexpr qint64 kEstimateTextsEveryMs = 1000;
// The rule for a shown time left that is shorter than the estimate: it goes up only once the
// estimate has stayed above it at every look for kRisesApartMs, by a quarter of itself at most
// (kLargestRise), and then only after another kRisesApartMs above it. Meanwhile it stays as it
// is (it does not count down, the run being slower than it says). An uneven pace, the device's
// bursts and a moment of another program's writes dip below it now and then and never make it
// climb; a run that has slowed for good is followed up in steps.
inline constexpr double kLargestRise = 1.25;
inline constexpr qint64 kRisesApartMs = 5000;
// While copying, a device slower than this is taken to be idle (the kernel holds the data in
// memory, and the device writes only the system's own bits): its pace would say hours. A device
// as slow as that shows its pace in the waits for it.
inline constexpr double kIdleDevicePace = 1 << 20;

// How much of the run is done, from 0 to 1: by bytes, or by copies when the source is empty.
// The reading back of the copies, a phase of its own, has its own share from 0 to 1.
// Writing a byte and its reaching the device count half each, so that the waits for the device
// have their share of the bar; where the device cannot tell, by the writing alone.
double doneFraction(const RunProgress::State &state);

// The speed and the time left of a run, from looks at its state a few times a second.
//
// In the check, the speed is the reading back's, and the time left its rest at that pace.
// Copying: the speed is the writing's over the last few seconds of copying; a batch wait for the
// device is no copying, and its time is left out of that pace. Any wait for the device: the speed
// is the device's own over the last few seconds, the wait's alone once it has lasted a second.
// The time left is the whole run's: while copying, the longer of the writing's rest at its pace
// and the device's rest (everything not on it yet) at the device's pace; in a batch wait, that
// wait's rest and the copying after it, or the device's rest if longer, at the wait's pace; in
// the final wait, what is left at its pace.
//
// The time left shows once its pace has been watched for kTimeLeftAfterMs: in the run's copying
// and in a batch wait (until then the time shown before stays), and again in the final wait
// (none shows until then). Once shown it follows the estimate down at once, and up as the rule
// at kLargestRise says; while there is no estimate it stays. The shown speed and time left change
// once in kEstimateTextsEveryMs, and at once when the run goes from copying to a wait or back.
class ProgressEstimate
{
public:
    // A look at the run, `ms` after it began; the looks come in the order of their times.
    void add(qint64 ms, const RunProgress::State &state);

    // Bytes a second, or copies a second for an empty source; negative while unknown.
    double speed() const { return m_shownSpeed; }
    // The time left as the last look alone says it, in seconds; negative while unknown.
    double rawSecondsLeft() const { return m_rawSeconds; }
    // The time left to show, steadied and calm; negative while none is shown.
    double secondsLeft() const { return m_shownSeconds; }

private:
    enum class Phase { Copying, BatchWait, FinalWait, Check };

    double estimate(const RunProgress::State &state) const;
    double copyingSecondsLeft(const RunProgress::State &state) const;
    // Takes the estimate of every look; what is shown changes only when `show`.
    void steady(double raw, qint64 ms, bool show);

    Phase m_phase = Phase::Copying;
    RecentPace m_writing; // by the run's time less its batch waits
    RecentPace m_device; // bytes on the device, by the run's time
    RecentPace m_wait; // the same in the wait in hand
    RecentPace m_check; // bytes read back
    bool m_deviceHeard = false;
    qint64 m_copyingMs = 0;
    double m_rawSeconds = -1;
    double m_shownSpeed = -1;
    double m_shownSeconds = -1;
    qint64 m_shownAtMs = -1; // the texts' last change; -1: none yet
    qint64 m_aboveSinceMs = -1; // since when the estimate has stayed above the time shown
};

// A size in Russian binary units with a decimal comma: "512 байт", "2,1 ГиБ", "480 МиБ". From
// 1000 of a unit up, the next: "1,0 ГиБ" for 1000 МиБ, so that a figure never has four digits.
QString byteSizeText(qint64 bytes);
// Bytes done of a total, the unit once after the total: "2,1 из 20,0 ГиБ". The part done shows
// as the total only once it is all done.
QString bytesDoneText(qint64 done, qint64 total);
// "480 МиБ/с"; nothing for a negative speed.
QString speedText(double bytesPerSecond);

// What the device still has to write of the run's copies made and in hand, by its own count.
qint64 leftForDevice(const RunProgress::State &state);

// "Сохранение на диск…", with what is left to write when it is known.
QString writeOutText(const RunProgress::State &state);

// "Проверка копий…", with the copy being read back of all to be.
QString checkText(const RunProgress::State &state);
// "Проверено N из M", and ", не совпало K" once a copy has read back wrong.
QString checkCountText(const RunProgress::State &state);

// "Записано N из M", N counting files (a copy that replaced an earlier one of the run adds none),
// and ", не удалось K" once a copy has failed.
QString countText(const RunProgress::State &state);

// The time left as a rough Russian phrase: in steps of 5 s under a minute, of 10 s under two,
// then in minutes; nothing for a negative number.
QString timeLeftText(double seconds);

// The progress window's title: "37 % — Кловикс", the percentage whole and never rounded up.
QString progressTitle(double done);
