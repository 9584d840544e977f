#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <cstdlib>

// A desktop of the test's own in which stand-in programs are registered as the default
// handlers of HTML documents or web addresses, with real .desktop files and mimeapps.list. Each
// stand-in is a shell script that records its name, its environment's startup id and activation
// token and its arguments, one file per start. GIO reads the desktop's associations once per
// process: create this before anything touches GIO, i.e. as a global of the test, constructed
// before main().
class FakeBrowserDesktop
{
public:
    enum class Kind {
        HtmlDefault,       // the default application for HTML documents, and nothing else
        WebAddressOnly,    // registered only as the handler of http addresses
        BrokenProgram,     // the default for HTML, but it cannot be started where it must run
        EditorAndBrowsers, // an editor for HTML documents; one browser for https addresses,
                           // another for http ones, as Debian desktops often have them
        Nothing,           // no program for HTML documents or web addresses
    };

    struct Launch {
        QByteArray program; // the stand-in's .desktop name without ".desktop"
        QByteArray startupId;
        QByteArray activationToken;
        QList<QByteArray> arguments;
    };

    explicit FakeBrowserDesktop(Kind kind)
    {
        const QString root = m_dir.path();
        QDir().mkpath(root + "/data/applications");
        QDir().mkpath(root + "/config");
        QDir().mkpath(root + "/system");
        QDir().mkpath(root + "/launches");
        setenv("XDG_DATA_HOME", qPrintable(root + "/data"), 1);
        setenv("XDG_CONFIG_HOME", qPrintable(root + "/config"), 1);
        // No system-wide associations may leak in.
        setenv("XDG_DATA_DIRS", qPrintable(root + "/system"), 1);
        setenv("XDG_CONFIG_DIRS", qPrintable(root + "/system"), 1);

        switch (kind) {
        case Kind::HtmlDefault:
            addProgram("fake-browser", {"text/html"});
            break;
        case Kind::WebAddressOnly:
            addProgram("fake-browser", {"x-scheme-handler/http"});
            break;
        case Kind::BrokenProgram:
            addProgram("fake-browser", {"text/html"}, "Path=/nonexistent/directory\n");
            break;
        case Kind::EditorAndBrowsers:
            addProgram("fake-editor", {"text/html", "text/plain"});
            addProgram("fake-browser", {"x-scheme-handler/https", "text/html"});
            addProgram("other-browser", {"x-scheme-handler/http", "text/html"});
            break;
        case Kind::Nothing:
            break;
        }
        writeAssociations(root + "/config");
    }

    // Makes the stand-in the default in another configuration folder too, such as the one of
    // a program started with an XDG_CONFIG_HOME of its own.
    void writeAssociations(const QString& configDir) const
    {
        write(configDir + "/mimeapps.list", "[Default Applications]\n" + m_defaults);
    }

    QString launchesDir() const { return m_dir.path() + "/launches"; }

    // The starts so far, oldest first (each name begins with its start time).
    QList<Launch> launches() const
    {
        QList<Launch> result;
        const QDir dir(launchesDir());
        for (const QString& name : dir.entryList({"*"}, QDir::Files, QDir::Name)) {
            if (name.endsWith(".tmp"))
                continue;
            QFile file(dir.filePath(name));
            file.open(QIODevice::ReadOnly);
            QList<QByteArray> fields = file.readAll().split('\0');
            fields.removeLast(); // after the last terminator
            Launch launch;
            launch.program = fields.takeFirst();
            launch.startupId = fields.takeFirst();
            launch.activationToken = fields.takeFirst();
            launch.arguments = fields;
            result.append(launch);
        }
        return result;
    }

    // Waits until `count` starts are recorded, or 60 s have passed.
    QList<Launch> waitForLaunches(int count) const
    {
        QDeadlineTimer deadline(60000);
        while (launches().size() < count && !deadline.hasExpired()) {
            QCoreApplication::processEvents();
            QThread::msleep(20);
        }
        return launches();
    }

    // Waits until no stand-in runs, up to 30 s; false when one still does then. A start made
    // before the call has recorded itself by then: a launch returns once the program runs.
    bool waitUntilNoneRuns() const
    {
        QDeadlineTimer deadline(30000);
        while (standInRuns()) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents();
            QThread::msleep(20);
        }
        return true;
    }

private:
    // Whether a process runs whose command line names this desktop's folder: a stand-in, or
    // the commands it records with.
    bool standInRuns() const
    {
        const QByteArray folder = m_dir.path().toUtf8();
        const QDir proc(QStringLiteral("/proc"));
        for (const QString& pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile commandLine(proc.filePath(pid + "/cmdline"));
            if (pid.front().isDigit() && commandLine.open(QIODevice::ReadOnly) &&
                commandLine.readAll().contains(folder))
                return true;
        }
        return false;
    }

    // A stand-in registered for the types, and their default unless an earlier one is.
    void addProgram(const QByteArray& name, const QList<QByteArray>& types,
                    const QByteArray& extra = {})
    {
        const QString program = m_dir.path() + "/" + name;
        write(program,
              "#!/bin/sh\nout=" + launchesDir().toUtf8() +
                  "/$(date +%s%N)-$$\n"
                  "printf '%s\\0' " +
                  name +
                  " \"${DESKTOP_STARTUP_ID-(none)}\" \"${XDG_ACTIVATION_TOKEN-(none)}\" \"$@\""
                  " > \"$out.tmp\"\n"
                  "mv \"$out.tmp\" \"$out\"\n");
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        write(m_dir.path() + "/data/applications/" + name + ".desktop",
              "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + program.toUtf8() +
                  " %u\nMimeType=" + types.join(';') + ";\n" + extra);
        for (const QByteArray& type : types) {
            if (!m_defaults.contains(type + "="))
                m_defaults += type + "=" + name + ".desktop\n";
        }
    }

    static void write(const QString& path, const QByteArray& content)
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(content);
    }

    QTemporaryDir m_dir;
    QByteArray m_defaults;
};
