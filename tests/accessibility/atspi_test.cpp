#include "support/Desktop.h"
#include "support/DevServer.h"
#include "support/ProgramUnderTest.h"
#include "support/TrayHosts.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDateTime>
#include <QLocale>
#include <QProcess>
#include <gtest/gtest.h>

#include <algorithm>

// The real program as a screen reader finds it: its windows read over AT-SPI from the desktop's
// accessibility bus (pyatspi, as Orca reads them), with Qt's bridge on as an assistive tool
// turns it on.

namespace
{

const QString kReader = QStringLiteral(OSTREL_SOURCE_DIR "/tests/accessibility/atspi_reader.py");

// One object as the reader prints it: role, name, states, the names of its labels.
struct Spoken {
    QString role;
    QString name;
    QStringList states;
    QStringList labelledBy;
    bool showing = true;
};

QList<Spoken> parse(const QString& output)
{
    QList<Spoken> objects;
    for (QString line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        Spoken object;
        if (line.startsWith(QLatin1String("hidden\t"))) {
            object.showing = false;
            line = line.mid(7);
        }
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() < 4)
            continue;
        object.role = fields[0];
        object.name = fields[1];
        object.states = fields[2].split(QLatin1Char(','), Qt::SkipEmptyParts);
        object.labelledBy = fields[3].split(QLatin1Char(','), Qt::SkipEmptyParts);
        objects.append(object);
    }
    return objects;
}

QString read(const QStringList& arguments, int timeoutMs, int* exitCode = nullptr)
{
    QProcess reader;
    reader.start(QStringLiteral("/usr/bin/python3"), QStringList{kReader} + arguments);
    if (!reader.waitForFinished(timeoutMs)) {
        reader.kill();
        reader.waitForFinished();
    }
    if (exitCode)
        *exitCode = reader.exitStatus() == QProcess::NormalExit ? reader.exitCode() : -1;
    return QString::fromUtf8(reader.readAllStandardOutput());
}

void withScreenReaderOn(ProgramUnderTest& program)
{
    QProcessEnvironment environment = program.process().processEnvironment();
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    program.process().setProcessEnvironment(environment);
}

const Spoken* find(const QList<Spoken>& objects, const QString& role, const QString& name)
{
    for (const Spoken& object : objects)
        if (object.showing && object.role == role && object.name == name)
            return &object;
    return nullptr;
}

QString dump(const QList<Spoken>& objects)
{
    QString text;
    for (const Spoken& o : objects)
        text += (o.showing ? QString() : QStringLiteral("(hidden) ")) + o.role + " | " + o.name +
                " | " + o.labelledBy.join(',') + '\n';
    return text;
}

TEST(ScreenReader, NamesEveryControlOfTheWindowAndTheOptionsDialogByItsLabel)
{
    // No account yet: the start shows the "Ostrel Mail Check" window and the Options dialog.
    ProgramUnderTest program("[Mail%20Notification]\n");
    withScreenReaderOn(program);
    program.start();
    ASSERT_TRUE(Desktop::waitFor([&] { return !program.windowNamed("Options").isEmpty(); }, 30000));
    ASSERT_FALSE(program.windowNamed("Ostrel Mail Check").isEmpty());

    QList<Spoken> objects;
    ASSERT_TRUE(Desktop::waitFor(
        [&] {
            objects = parse(read({"tree", QString::number(program.pid())}, 30000));
            return find(objects, "password text", "Password:") != nullptr;
        },
        40000))
        << dump(objects).toStdString();
    SCOPED_TRACE(dump(objects).toStdString());

    // What Orca says for each control: its name (then its role).
    const struct {
        const char* role;
        const char* name;
        const char* labelledBy; // the label tied to it first; empty: named by its own caption
    } spoken[] = {
        {"frame", "Ostrel Mail Check", ""},
        {"check box", "Check Mail", ""},
        {"text", "Minutes:", "Minutes:"},
        {"push button", "Ok", ""},
        {"push button", "Cancel", ""},
        {"dialog", "Options", ""},
        {"page tab", "General", ""},
        {"text", "Email Address:", "Email Address:"},
        {"password text", "Password:", "Password:"},
        {"check box", "Remember me", ""},
        {"check box", "Play sound when new mail arrives", ""},
        {"check box", "Show popup notification", ""},
        {"check box", "Show a desktop notification", ""},
        {"push button", "OK", ""},
        {"push button", "Apply", ""},
    };
    for (const auto& s : spoken) {
        const Spoken* object = find(objects, s.role, s.name);
        ASSERT_NE(object, nullptr) << s.role << " " << s.name;
        // Qt adds the frame round a control as a further label; the control's own comes first.
        if (*s.labelledBy) {
            EXPECT_EQ(object->labelledBy.value(0), QString::fromUtf8(s.labelledBy)) << s.name;
        }
    }
    // No box is left to the frame's caption, the way unlabelled boxes were read.
    for (const Spoken& object : objects) {
        if (object.showing && object.role.endsWith(QLatin1String("text"))) {
            EXPECT_NE(object.name, QString("User Preferences")) << object.role.toStdString();
        }
    }

    // The pages no tab shows, and the hidden server box, are not read as showing.
    for (const char* parked : {"Sample 2", "Sample 3", "Sample 4", "Server:"}) {
        for (const Spoken& object : objects) {
            if (object.name == QLatin1String(parked)) {
                EXPECT_FALSE(object.showing) << parked;
            }
        }
    }

    // The window's picture of the tray icon is named by the tip (here the start-up check's
    // failure: no account and no server).
    const auto picture = std::find_if(objects.cbegin(), objects.cend(), [](const Spoken& o) {
        return o.showing && o.role == QLatin1String("image");
    });
    ASSERT_NE(picture, objects.cend());
    EXPECT_FALSE(picture->name.isEmpty());
    Desktop::screenshot("screen-reader-window-and-options");
}

TEST(ScreenReader, HearsThePopupsNoticeWhenItRises)
{
    DevServer server;
    server.control("/control/account", {{"email", "jo@example.com"}, {"password", "pw"}});
    const QString now = DevServer::mailDate();
    server.control("/control/mail", {{"email", "jo@example.com"}, {"count", "12"}, {"date", now}});
    ProgramUnderTest program("[Mail%20Notification]\nSrvURL=" + server.host().toUtf8() +
                             "\nUsername=jo@example.com\nPassword=pw\n"
                             "Update%20Delay=0.05\nUpdate%20On=1\nShowPopup=1\nPlaySound=0\n"
                             "ShowNotification=0\n");
    withScreenReaderOn(program);

    // Listening from before the start, as a screen reader runs all along.
    QProcess listener;
    listener.start(QStringLiteral("/usr/bin/python3"),
                   {kReader, QStringLiteral("announce"), qEnvironmentVariable("OSTREL_NOTIFIER"),
                    QStringLiteral("90")});
    ASSERT_TRUE(listener.waitForReadyRead(30000)) << "the reader listens";
    program.start();
    ASSERT_TRUE(listener.waitForFinished(100000));
    const QString heard = QString::fromUtf8(listener.readAllStandardOutput());
    const QList<Spoken> objects = parse(heard.section(QLatin1Char('\n'), 1));
    SCOPED_TRACE(heard.toStdString());
    ASSERT_FALSE(objects.isEmpty()) << "a notification showed";

    // A notification, which Orca speaks as it shows, named by the program, holding the notice
    // as text.
    EXPECT_EQ(objects[0].role, QString("notification"));
    EXPECT_EQ(objects[0].name, QString("Ostrel Mail Notifier"));
    EXPECT_NE(find(objects, "label", "You have 12 new messages."), nullptr);
    Desktop::screenshot("screen-reader-popup");
}

// A StatusNotifierItem host lists the item by its title (KDE Plasma's tray settings, GNOME's
// extension, which a screen reader reads it by), and the program's captions stay as designed.
TEST(ScreenReader, TrayHostsListTheItemByTheProgramsNameAndCaptionsStayAsDesigned)
{
    if (!StatusNotifierPanel::installed(StatusNotifierPanel::Kind::Xfce))
        GTEST_SKIP() << "xfce4-panel is not installed";
    StatusNotifierPanel panel(StatusNotifierPanel::Kind::Xfce, StatusNotifierPanel::Edge::Bottom);
    ASSERT_TRUE(panel.ready());
    ProgramUnderTest program("[Mail%20Notification]\n");
    program.start();
    const QString item = StatusNotifierWatcher::waitForItem(30000);
    ASSERT_FALSE(item.isEmpty());
    QDBusInterface icon(item.section('/', 0, 0), "/" + item.section('/', 1),
                        "org.kde.StatusNotifierItem", QDBusConnection::sessionBus());
    EXPECT_EQ(icon.property("Title").toString(), QString("Ostrel Mail Notifier"));
    // What a host keeps the person's choices for the item under: the same in every language.
    EXPECT_EQ(icon.property("Id").toString(), QString("Ostrel Mail Notifier"));

    ASSERT_TRUE(Desktop::waitFor([&] { return !program.windowNamed("Options").isEmpty(); }, 30000))
        << "the caption is the dialog's own, with no name added";
    EXPECT_FALSE(program.windowNamed("Ostrel Mail Check").isEmpty());
}

} // namespace
