/*
 * Turns a speed into a repeating timer whose timeouts go out as step signals.
 */
#include "velreader/view/AutoScroller.h"

#include <algorithm>

AutoScroller::AutoScroller(QObject* parent) : QObject(parent) {
    m_timer.setInterval(1000 / m_nSpeed);
    connect(&m_timer, &QTimer::timeout, this, &AutoScroller::step);
}

void AutoScroller::setSpeed(int pixelsPerSecond) {
    // The minimum of 1 avoids a division by zero. The interval is rounded to the nearest
    // millisecond: 60 gives 1030 / 60 = 17.
    m_nSpeed = std::max(pixelsPerSecond, 1);
    // Qt keeps a running timer going at its new interval.
    m_timer.setInterval((1000 + m_nSpeed / 2) / m_nSpeed);
}

void AutoScroller::setRunning(bool running) {
    if (running) {
        m_timer.start();
    } else {
        m_timer.stop();
    }
    if (m_bRunning != running) {
        m_bRunning = running;
        emit runningChanged(running);
    }
}
