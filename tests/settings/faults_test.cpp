#include "core/settings/SettingsStore.h"
#include "support/FakeSecretStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <iostream>

#include <fcntl.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The settings file under real faults: a full filesystem, permissions seen by an ordinary user,
// symbolic links, damaged files, two processes writing at once.

namespace
{

constexpr uid_t kNobody = 65534;
// Keys of their own for two writers racing.
constexpr SettingsKey kWriterKeys[] = {{"Writer0", "", SettingsKey::Form::Text},
                                       {"Writer1", "", SettingsKey::Form::Text}};
const QByteArray kAccount("[Mail%20Notification]\nUsername=jo@example.com\nPassword=old clear\n"
                          "Update%20On=1\n");
// A line no INI writer makes: the file counts as damaged.
const QByteArray kDamaged("\xff\xfe[Mail%20Notification]\nUsername=jo@example.com\njunk\n"
                          "Password=old clear\nUpdate%20On=1\n");

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

void write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

mode_t modeOf(const QString& path)
{
    struct stat info {
    };
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

void own(const QString& path, uid_t user, mode_t mode)
{
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), user, user), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

// Runs `work` in a child process as the user "nobody" (root ignores permissions) and returns
// the lines it gave.
QStringList asNobody(const std::function<QStringList()>& work)
{
    int out[2];
    if (::pipe(out) != 0)
        return {"(no pipe)"};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        QByteArray said;
        if (::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0)
            said = work().join('\n').toUtf8();
        else
            said = "(cannot become nobody)";
        const ssize_t written = ::write(out[1], said.constData(), size_t(said.size()));
        ::_exit(written == said.size() ? 0 : 1);
    }
    ::close(out[1]);
    QByteArray heard;
    char buffer[4096];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        heard.append(buffer, n);
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return QString::fromUtf8(heard).split('\n');
}

// What a start reads: the account, "Update On", the password.
QStringList whatAStartReads(SettingsStore& store)
{
    return {store.Get(SettingsKeys::UserName), store.Get(SettingsKeys::UpdateOn),
            store.GetProtected(SettingsKeys::Password)};
}

class SettingsFaults : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // "nobody" must reach the folders below.
        ASSERT_EQ(::chmod(QFile::encodeName(base.path()).constData(), 0755), 0);
        ::umask(022);
    }
    QString path(const QString& name) const { return base.filePath(name); }

    QTemporaryDir base;
    FakeSecretStore secrets;
};

// Why a save failed, as the system said it; 0 when it did not fail so.
int errorOf(const SaveResult& result)
{
    return result.failure() && result.failure()->cause == SaveFailure::Cause::System
               ? result.failure()->error
               : 0;
}

// A small tmpfs mounted for the test (needs root), filled up to the last byte or to the room
// asked for.
class FullDisk
{
public:
    explicit FullDisk(const QString& dir) : m_dir(dir)
    {
        QDir().mkpath(dir);
        if (::mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", 0,
                    "size=256k,mode=0755") != 0) {
            m_error = std::strerror(errno);
            return;
        }
        m_mounted = true;
    }
    ~FullDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir).constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    QString path() const { return m_dir; }
    std::string error() const { return m_error; }
    // Takes every free byte but about `room` (whole pages: tmpfs counts no less).
    void fill(off_t room = 0)
    {
        const int fd = ::open(QFile::encodeName(m_dir + "/filler").constData(),
                              O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const QByteArray block(1024, 'x');
        off_t taken = 0;
        for (ssize_t n; (n = ::write(fd, block.constData(), size_t(block.size()))) > 0;)
            taken += n;
        if (room > 0 && ::ftruncate(fd, taken > room ? taken - room : 0) != 0)
            m_error = std::strerror(errno);
        ::fsync(fd);
        ::close(fd);
    }
    void free() { QFile::remove(m_dir + "/filler"); }

private:
    QString m_dir;
    bool m_mounted = false;
    std::string m_error;
};

} // namespace

// A failed save costs nothing already stored: what the file holds reads as before, in this
// store and in every other of the process; the save says the disk is full. With room left for
// the lock but not for the new file, the file that could not be written is never put in place.
TEST_F(SettingsFaults, OnAFullDiskEveryReadStillGivesTheFile)
{
    const QByteArray kLarge = kAccount + "Signature=" + QByteArray(40 * 1024, 's') + "\n";
    const struct {
        const char* disk;
        QByteArray stored;
        off_t room;
    } cases[] = {
        {"no byte free", kAccount, 0},
        {"room for the lock, not for the file", kLarge, 12 * 1024},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.disk);
        FullDisk disk(path(QString("disk%1").arg(++n)));
        if (!disk.mounted())
            GTEST_SKIP() << "cannot mount a tmpfs here (needs root): " << disk.error();
        const QString file = disk.path() + "/Ostrel/Ostrel.conf";
        write(file, c.stored);
        disk.fill(c.room);
        ASSERT_EQ(disk.error(), "");

        SettingsStore store(secrets, file);
        const SaveResult moved = store.ProtectClearValue(SettingsKeys::Password);
        EXPECT_EQ(moved.status(), SecretStore::Status::NotSaved);
        EXPECT_EQ(errorOf(moved), ENOSPC);
        EXPECT_FALSE(secrets.entries.contains("Password")) << "the keyring is put back";
        const SaveResult saved = store.Save(SettingsKeys::UpdateDelay, "15");
        EXPECT_FALSE(saved);
        EXPECT_EQ(errorOf(saved), ENOSPC);
        EXPECT_EQ(store.saveFailure(saved),
                  QString("The settings could not be saved to %1: %2.")
                      .arg(file, QString::fromLocal8Bit(std::strerror(ENOSPC))));
        EXPECT_EQ(whatAStartReads(store), QStringList({"jo@example.com", "1", "old clear"}));
        SettingsStore another(secrets, file);
        EXPECT_EQ(whatAStartReads(another), QStringList({"jo@example.com", "1", "old clear"}));
        EXPECT_EQ(bytesOf(file), c.stored);

        disk.free();
        EXPECT_TRUE(store.ProtectClearValue(SettingsKeys::Password));
        EXPECT_FALSE(bytesOf(file).contains("old clear"));
        EXPECT_EQ(whatAStartReads(store), QStringList({"jo@example.com", "1", "old clear"}));
        secrets.entries.clear();
    }
}

// A damaged file is kept whole until its replacement is written: on a full disk the next
// start still finds its account.
TEST_F(SettingsFaults, ADamagedFileOnAFullDiskStaysInPlace)
{
    FullDisk disk(path("disk"));
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root): " << disk.error();
    const QString file = path("disk/Ostrel/Ostrel.conf");
    write(file, kDamaged);
    disk.fill();

    SettingsStore store(secrets, file);
    EXPECT_EQ(errorOf(store.Save(SettingsKeys::PlaySound, "1")), ENOSPC);
    EXPECT_EQ(bytesOf(file), kDamaged);
    EXPECT_EQ(whatAStartReads(store), QStringList({"jo@example.com", "1", "old clear"}));

    disk.free();
    EXPECT_TRUE(store.Save(SettingsKeys::PlaySound, "1"));
    EXPECT_EQ(bytesOf(store.damagedFilePath()), kDamaged);
    EXPECT_FALSE(QFile::exists(store.damagedFilePath() + ".1")) << "one backup of one file";
    EXPECT_EQ(store.Get(SettingsKeys::PlaySound), "1");
    EXPECT_EQ(whatAStartReads(store), QStringList({"jo@example.com", "1", "old clear"}));
}

// As an ordinary user: a file or folder that cannot be written fails the save, for want of
// permission, and nothing else.
TEST_F(SettingsFaults, AFileThatCannotBeWrittenStillReads)
{
    const struct {
        const char* fault;
        mode_t fileMode;
        mode_t dirMode;
        uid_t fileOwner;
    } cases[] = {
        {"a read-only file", 0444, 0755, kNobody},
        {"a read-only folder", 0644, 0555, kNobody},
        {"a file of another user", 0644, 0755, 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        const QString dir = path(QString("case%1/Ostrel").arg(++n));
        const QString file = dir + "/Ostrel.conf";
        write(file, kAccount);
        own(QFileInfo(dir).absolutePath(), kNobody, 0755);
        own(file, c.fileOwner, c.fileMode);
        own(dir, kNobody, c.dirMode);

        const QStringList heard = asNobody([&] {
            SettingsStore store(secrets, file);
            QStringList said;
            const SaveResult saved = store.Save(SettingsKeys::UpdateDelay, "15");
            said << QString::number(bool(saved)) << QString::number(errorOf(saved))
                 << QString::number(int(store.ProtectClearValue(SettingsKeys::Password).status()));
            said << whatAStartReads(store);
            SettingsStore another(secrets, file);
            said << whatAStartReads(another);
            return said;
        });
        EXPECT_EQ(heard, QStringList({"0", QString::number(EACCES),
                                      QString::number(int(SecretStore::Status::NotSaved)),
                                      "jo@example.com", "1", "old clear", "jo@example.com", "1",
                                      "old clear"}));
        EXPECT_EQ(bytesOf(file), kAccount);
    }
}

// A settings path that is a symbolic link (to a file kept with the person's other dotfiles)
// stays a link: writes go to the file it names, a damaged one included.
TEST_F(SettingsFaults, ALinkAtTheSettingsPathIsFollowed)
{
    const QString real = path("dotfiles/ostrel.conf");
    const QString file = path("config/Ostrel/Ostrel.conf");
    write(real, kAccount);
    QDir().mkpath(QFileInfo(file).absolutePath());
    ASSERT_TRUE(QFile::link("../../dotfiles/ostrel.conf", file));
    SettingsStore store(secrets, file);

    EXPECT_TRUE(store.Save(SettingsKeys::UpdateDelay, "15"));
    EXPECT_TRUE(QFileInfo(file).isSymLink());
    EXPECT_TRUE(bytesOf(real).contains("Update%20Delay=15"));

    write(real, kDamaged);
    EXPECT_TRUE(store.Save(SettingsKeys::PlaySound, "1"));
    EXPECT_TRUE(QFileInfo(file).isSymLink()) << "the link is no backup";
    EXPECT_TRUE(bytesOf(real).contains("PlaySound=1"));
    EXPECT_EQ(bytesOf(store.damagedFilePath()), kDamaged);
    EXPECT_EQ(store.Get(SettingsKeys::UserName), "jo@example.com");

    QFile::remove(real);
    EXPECT_TRUE(store.Save(SettingsKeys::PlaySound, "0"));
    EXPECT_TRUE(QFileInfo(file).isSymLink()) << "a link to a file not there yet";
    EXPECT_EQ(bytesOf(real), "[Mail%20Notification]\nPlaySound=0\n");
}

// Each damaged file gets a backup of its own; none is written over or removed.
TEST_F(SettingsFaults, DamagedBackupsAreNumberedAndKept)
{
    const QString file = path("Ostrel/Ostrel.conf");
    SettingsStore store(secrets, file);
    const QByteArray second = QByteArray(kDamaged).replace("junk", "more junk");
    write(file, kDamaged);
    EXPECT_TRUE(store.Save(SettingsKeys::PlaySound, "1"));
    write(file, second);
    EXPECT_TRUE(store.Save(SettingsKeys::PlaySound, "0"));
    EXPECT_EQ(bytesOf(store.damagedFilePath()), kDamaged);
    EXPECT_EQ(bytesOf(store.damagedFilePath() + ".1"), second);
    EXPECT_EQ(store.GetStored(SettingsKeys::PlaySound), "0");
}

// Once the keyring holds the password, no backup keeps it in the clear: neither the one this
// move made nor one an earlier version left.
TEST_F(SettingsFaults, NoBackupKeepsThePasswordOnceTheKeyringHoldsIt)
{
    const QString file = path("Ostrel/Ostrel.conf");
    SettingsStore store(secrets, file);
    write(file, kDamaged);
    ASSERT_TRUE(store.ProtectClearValue(SettingsKeys::Password));
    EXPECT_EQ(secrets.entries.value("Password"), "old clear");
    EXPECT_FALSE(bytesOf(file).contains("old clear"));
    EXPECT_FALSE(bytesOf(store.damagedFilePath()).contains("old clear"));
    EXPECT_TRUE(bytesOf(store.damagedFilePath()).contains("junk")) << "the rest stays";
    EXPECT_EQ(modeOf(store.damagedFilePath()), 0600);
    EXPECT_EQ(store.GetProtected(SettingsKeys::Password), "old clear");

    write(store.damagedFilePath() + ".1", kDamaged); // an earlier version's
    ASSERT_EQ(::chmod(QFile::encodeName(store.damagedFilePath() + ".1").constData(), 0644), 0);
    EXPECT_TRUE(store.ProtectClearValue(SettingsKeys::Password));
    EXPECT_FALSE(bytesOf(store.damagedFilePath() + ".1").contains("old clear"));
    EXPECT_EQ(modeOf(store.damagedFilePath() + ".1"), 0600);
}

// A new settings file is the user's alone; an existing one keeps the mode it has.
TEST_F(SettingsFaults, ANewFileIsPrivateAndAnOldOneKeepsItsMode)
{
    const QString file = path("Ostrel/Ostrel.conf");
    SettingsStore store(secrets, file);
    ASSERT_TRUE(store.Save(SettingsKeys::UserName, "jo@example.com"));
    EXPECT_EQ(modeOf(file), 0600);
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0640), 0);
    ASSERT_TRUE(store.Save(SettingsKeys::UserName, "al@example.com"));
    EXPECT_EQ(modeOf(file), 0640);
}

// Saves quicker than the file system's clock still read back at once, in every store.
TEST_F(SettingsFaults, QuickSavesReadBackAtOnce)
{
    const QString file = path("Ostrel/Ostrel.conf");
    SettingsStore store(secrets, file);
    SettingsStore another(secrets, file);
    for (int i = 0; i < 40; ++i) {
        const QString value = QString::number(i % 10);
        ASSERT_TRUE(store.Save(SettingsKeys::UpdateDelay, value));
        ASSERT_EQ(another.Get(SettingsKeys::UpdateDelay), value) << "save " << i;
    }
}

// Two copies writing at once over a damaged file: each keeps the other's change, and the
// original stays in a backup.
TEST_F(SettingsFaults, TwoWritersRacingLoseNothing)
{
    constexpr int kRounds = 20;
    int lost = 0;
    for (int round = 0; round < kRounds; ++round) {
        const QString file = path(QString("round%1/Ostrel/Ostrel.conf").arg(round));
        write(file, kDamaged);
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        pid_t writers[2];
        for (int w = 0; w < 2; ++w) {
            writers[w] = ::fork();
            if (writers[w] == 0) {
                ::close(go[1]);
                char c;
                while (::read(go[0], &c, 1) > 0) {
                }
                SettingsStore store(secrets, file);
                ::_exit(store.Save(kWriterKeys[w], "done") ? 0 : 1);
            }
        }
        ::close(go[0]);
        ::close(go[1]); // both start now
        bool saved = true;
        for (const pid_t writer : writers) {
            int status = 0;
            ::waitpid(writer, &status, 0);
            saved = saved && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        SettingsStore store(secrets, file);
        bool originalKept = false;
        for (const QString& name : QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files))
            originalKept =
                originalKept || bytesOf(QFileInfo(file).absolutePath() + "/" + name) == kDamaged;
        if (!saved || !originalKept || store.Get(kWriterKeys[0]) != "done" ||
            store.Get(kWriterKeys[1]) != "done" ||
            store.Get(SettingsKeys::UserName) != "jo@example.com")
            ++lost;
    }
    EXPECT_EQ(lost, 0) << "rounds that lost a change or the original, of " << kRounds;
}

// Saves cut short by kill -9 leave their new files and QSettings' locks of them beside the
// settings file. The next start removes those unchanged for a minute; a fresh one (a save of
// another copy under way) stays, as do the file, its lock, its backups and other files' leftovers.
TEST_F(SettingsFaults, LeftoversOfKilledSavesGoAtTheNextStart)
{
    const QString file = path("Ostrel/Ostrel.conf");
    write(file, kAccount);
    const QDir dir = QFileInfo(file).absoluteDir();
    constexpr int kKills = 30;
    for (int round = 0; round < kKills; ++round) {
        const pid_t saver = ::fork();
        if (saver == 0) {
            SettingsStore store(secrets, file);
            for (int i = 0;; ++i)
                store.Save(SettingsKeys::UpdateDelay, QString::number(i % 10));
        }
        // Somewhere in the first few saves.
        ::usleep(useconds_t(30000 + 37000 * round % 200000));
        ::kill(saver, SIGKILL);
        ::waitpid(saver, nullptr, 0);
    }
    const QStringList killed = dir.entryList({"Ostrel.conf.*"}, QDir::Files | QDir::Hidden);
    std::cout << kKills << " kills left " << killed.join(' ').toStdString() << "\n";

    const struct {
        const char* name;
        bool old;
        bool stays;
    } cases[] = {
        {"Ostrel.conf.Ab3dEf", true, false},        // a new file never renamed into place
        {"Ostrel.conf.Ab3dEf.lock", true, false},   // QSettings' lock while writing it
        {"Ostrel.conf.Ab3dEf.Gh4iJk", true, false}, // what QSettings was writing into it
        {"Ostrel.conf.Zz9xYw", false, true},        // another copy's save under way
        {"Ostrel.conf.Zz9xYw.lock", false, true},
        {"Ostrel.conf.Zz9xYw.Gh4iJk", false, true},
        {"Ostrel.conf.damaged", true, true}, // backups
        {"Ostrel.conf.damaged.1", true, true},
        {"Other.conf.Ab3dEf", true, true}, // another settings file's
        {"Ostrel.conf.Ab3dE", true, true}, // names no save makes
        {"Ostrel.conf.Ab3dEfG", true, true},
        {"Ostrel.conf.Ab-dEf", true, true},
        {"Ostrel.conf.Ab3dEf.Gh4iJ", true, true},
        {"Ostrel.conf.Ab3dEf.Gh4iJk.lock", true, true},
    };
    const auto age = [](const QString& name, bool old) {
        const QDateTime when = QDateTime::currentDateTime().addSecs(old ? -120 : -5);
        QFile touched(name);
        ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
        ASSERT_TRUE(touched.setFileTime(when, QFileDevice::FileModificationTime));
    };
    // What the kills left is as old as anything else a minute later.
    for (const QString& name : killed)
        age(dir.filePath(name), true);
    for (const auto& c : cases) {
        write(dir.filePath(c.name), "x");
        age(dir.filePath(c.name), c.old);
    }
    SettingsStore store(secrets, file);
    {
        // Not while another copy holds the lock: its save is under way.
        QLockFile held(file + ".lock");
        ASSERT_TRUE(held.tryLock(0));
        EXPECT_EQ(store.removeLeftovers(), 0);
    }
    EXPECT_GE(store.removeLeftovers(), 3);

    for (const auto& c : cases)
        EXPECT_EQ(dir.exists(c.name), c.stays) << c.name;
    const QStringList left = dir.entryList({"Ostrel.conf.*"}, QDir::Files | QDir::Hidden);
    for (const QString& name : killed) {
        if (name != "Ostrel.conf.lock") {
            EXPECT_FALSE(left.contains(name)) << name.toStdString();
        }
    }
    EXPECT_EQ(store.Get(SettingsKeys::UserName), "jo@example.com");
}
