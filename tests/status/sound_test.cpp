#include "desktop/sound/CanberraSound.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <cstdio>

namespace
{

qint64 soundBytes(const QString& path)
{
    return QFileInfo(path).exists() ? QFileInfo(path).size() : 0;
}

// What reached the sink after `from` bytes.
QByteArray soundSince(const QString& path, qint64 from)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(from))
        return {};
    return file.readAll();
}

TEST(CanberraSound, PlaysTheNewMailEventOnTheDefaultDevice)
{
    const QString sink = qEnvironmentVariable("OSTREL_SOUND_FILE");
    if (sink.isEmpty())
        GTEST_SKIP() << "needs the test desktop's sound sink (scripts/with-desktop)";
    // The sink's file is written anew for each sound: an earlier test's longer sound would
    // hide this one behind its length. Emptied first, all of it is this test's.
    QFile(sink).resize(0);
    const qint64 before = 0;
    // libcanberra keeps where it found each event in a cache under XDG_CACHE_HOME: a test that
    // played it with another data folder would have it play the system theme's sound here.
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));

    CanberraSound sound;
    QElapsedTimer clock;
    clock.start();
    sound.play();
    std::printf("play() returned after %lld ms\n", static_cast<long long>(clock.elapsed()));

    // The test desktop's theme has a new-mail sound whose samples spell a mark; another event
    // plays nothing, or the system theme's sound for it. Playing goes on in the background;
    // give it as long as a slow machine needs.
    const QByteArray mark = qgetenv("OSTREL_NEW_MAIL_SOUND_MARK").repeated(4);
    ASSERT_FALSE(mark.isEmpty());
    while (!soundSince(sink, before).contains(mark) && clock.elapsed() < 20000)
        QThread::msleep(50);
    EXPECT_GT(soundBytes(sink), before);
    EXPECT_TRUE(soundSince(sink, before).contains(mark)) << "the theme's new-mail sound played";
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
