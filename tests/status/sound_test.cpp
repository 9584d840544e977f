#include "desktop/sound/CanberraSound.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

#include <cstdio>

namespace
{

qint64 soundBytes(const QString& path)
{
    return QFileInfo(path).exists() ? QFileInfo(path).size() : 0;
}

TEST(CanberraSound, PlaysTheNewMailEventOnTheDefaultDevice)
{
    const QString sink = qEnvironmentVariable("OSTREL_SOUND_FILE");
    if (sink.isEmpty())
        GTEST_SKIP() << "needs the test desktop's sound sink (scripts/with-desktop)";
    const qint64 before = soundBytes(sink);

    CanberraSound sound;
    QElapsedTimer clock;
    clock.start();
    sound.play();
    std::printf("play() returned after %lld ms\n", static_cast<long long>(clock.elapsed()));

    // Playing goes on in the background; give it as long as a slow machine needs.
    while (soundBytes(sink) == before && clock.elapsed() < 20000)
        QThread::msleep(50);
    EXPECT_GT(soundBytes(sink), before);
    std::printf("%lld bytes of samples after %lld ms\n",
                static_cast<long long>(soundBytes(sink) - before),
                static_cast<long long>(clock.elapsed()));
}

TEST(CanberraSound, PlayingTwiceAtOnceIsHarmless)
{
    CanberraSound sound;
    sound.play();
    sound.play();
    SUCCEED();
}

} // namespace
