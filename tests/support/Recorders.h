#pragma once

#include "core/check/CheckHost.h"
#include "core/check/EventLog.h"
#include "core/check/NewMailSound.h"

#include <QApplication>
#include <QList>
#include <QStringList>

#include <utility>

// An event log that keeps its entries, and apart those that came while a modal box was open.
class RecordingEventLog : public EventLog
{
public:
    void write(const QString& entry) override
    {
        entries << entry;
        if (QApplication::activeModalWidget() != nullptr)
            whileBoxOpen << entry;
    }
    void clear()
    {
        entries.clear();
        whileBoxOpen.clear();
    }
    QStringList entries;
    QStringList whileBoxOpen;
};

// The main window's side of a check, written down: every call in the order it happens
// ("icon:NewMail", "tip:...", "shutdown", "popup"), and each kind on its own.
class RecordingHost : public CheckHost
{
public:
    void setTrayIcon(TrayPicture picture) override
    {
        static const char* names[] = {"NewMail", "NoNewMail", "CheckFailed"};
        calls << QStringLiteral("icon:") + QLatin1String(names[int(picture)]);
        icons << picture;
    }
    void setTrayToolTip(const QString& text) override
    {
        calls << QStringLiteral("tip:") + text;
        tips << text;
    }
    void shutDownNow() override
    {
        calls << QStringLiteral("shutdown");
        ++shutdowns;
    }
    void showNewMailPopup() override
    {
        calls << QStringLiteral("popup");
        ++popups;
    }
    // The calls so far, which are then forgotten.
    QStringList take() { return std::exchange(calls, {}); }

    QStringList calls;
    QList<TrayPicture> icons;
    QStringList tips;
    int shutdowns = 0;
    int popups = 0;
};

// A sound that only counts: the test machine has no audio device.
class CountingSound : public NewMailSound
{
public:
    void play() override { ++played; }
    int played = 0;
};
