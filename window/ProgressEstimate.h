#pragma once

#include "window/RunProgress.h"

#include <QString>
#include <QtGlobal>

#include <deque>

// How far back the speed looks: long enough to even out the kernel's bursts of writeback, short
// enough to follow a device that slows down.
inline constexpr qint64 kSpeedWindowMs = 3000;
// How much of a run the first speed and time left need: before that they are the start's noise.
inline constexpr qint64 kFirstEstimateAfterMs = 1000;
// How slowly the pace behind the time left follows the pace between two looks: the time in
// which it goes most of the way to a new pace.
inline constexpr double kPaceSmoothingSeconds = 1.5;

// How much of the run is done, from 0 to 1: by bytes, or by copies when the source is empty.
// Writing a byte and its reaching the device count half each, so that the wait for the device at
// the end has its share of the bar.
double doneFraction(const RunProgress::State &state);

// The speed and the time left of a run, from looks at its state a few times a second. The speed
// is the last few seconds' (of the writing, then of the device during the wait for it). The time
// left goes by a smoothed pace and counts the wait for the device; once shown it only goes down,
// unless the run turns out clearly slower than it said.
class ProgressEstimate
{
public:
    // A look at the run, `ms` after it began; the looks come in the order of their times.
    void add(qint64 ms, const RunProgress::State &state);

    // Bytes a second, or copies a second for an empty source; negative while too early to tell.
    double speed() const { return m_speed; }
    // What the run has left, in seconds, as the pace alone says; negative while unknown.
    double rawSecondsLeft() const { return m_rawSeconds; }
    // The same, steadied for the eye; negative while unknown.
    double secondsLeft() const { return m_shownSeconds; }

private:
    struct Sample
    {
        qint64 ms = 0;
        double done = 0; // bytes written, or copies when the source is empty
        double onDevice = 0; // of those, what is no longer waiting in memory
    };

    double estimate(const RunProgress::State &state, const Sample &now) const;
    void steady(double raw, qint64 ms);

    std::deque<Sample> m_samples; // the last kSpeedWindowMs, of the present phase
    bool m_writingOut = false;
    double m_writePace = -1; // smoothed, per second
    double m_devicePace = -1;
    double m_speed = -1;
    double m_rawSeconds = -1;
    double m_shownSeconds = -1;
    qint64 m_shownMs = 0;
};

// A size in Russian binary units with a decimal comma: "512 байт", "2,1 ГиБ", "480 МиБ".
QString byteSizeText(qint64 bytes);
// Bytes done of a total, the unit once after the total: "2,1 из 20,0 ГиБ". The part done shows
// as the total only once it is all done.
QString bytesDoneText(qint64 done, qint64 total);
// "480 МиБ/с"; nothing for a negative speed.
QString speedText(double bytesPerSecond);

// "Сохранение на диск…", with what is left to write when it is known.
QString writeOutText(const RunProgress::State &state);

// "Записано N из M", N counting files (a copy that replaced an earlier one of the run adds none),
// and ", не удалось K" once a copy has failed.
QString countText(const RunProgress::State &state);

// The time left as a rough Russian phrase: in steps of 5 s under a minute, of 10 s under two,
// then in minutes; nothing for a negative number.
QString timeLeftText(double seconds);

// The progress window's title: "37 % — Кловикс", the percentage whole and never rounded up.
QString progressTitle(double done);
