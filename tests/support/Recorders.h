#pragma once

#include "core/check/EventLog.h"
#include "core/check/NewMailSound.h"

#include <QStringList>

// An event log that keeps its entries.
class RecordingEventLog : public EventLog
{
public:
    void write(const QString& entry) override { entries << entry; }
    QStringList entries;
};

// A sound that only counts: the test machine has no audio device.
class CountingSound : public NewMailSound
{
public:
    void play() override { ++played; }
    int played = 0;
};
