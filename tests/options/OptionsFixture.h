/*
 * Surrounds the options dialog with a settings store, shared state and a mail checker made afresh
 * for each test, and gives tests the moves of a person: open, type, click. The open overloads lead
 * into the last one, which records the dialog in opened so that TearDown can close what a test
 * left behind. Keyring answers arrive later than the call that asks, so open and click end by
 * waiting for them, and a test can check results on its next line.
 */
#pragma once

#include "core/check/BusyWait.h"
#include "core/check/MailChecker.h"
#include "core/settings/GlobalVar.h"
#include "core/settings/SettingsStore.h"
#include "core/status/CurlHttpGetter.h"
#include "desktop/keyring/KeychainSecretStore.h"
#include "support/Recorders.h"
#include "support/TempConfig.h"
#include "windows/options/OptionsDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace options_test
{

// The dialog over a private settings file and the test desktop's real keyring.
class OptionsFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The keyring outlives the process, so a run that was cut short may have left its password
        // here. Removing it before as well as after keeps runs apart.
        keyring.remove(QStringLiteral("Password"));
        state.bLogErrors = QStringLiteral("True");
    }

    void TearDown() override
    {
        // Dialogs that a test closed and deleted have become null and are skipped.
        for (const QPointer<OptionsDialog>& dialog : std::as_const(opened)) {
            if (dialog) {
                dialog->close();
            }
        }
        // No event loop runs after this point, so the deletions are carried out here, while the
        // state, store and checker given to the dialogs still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        keyring.remove(QStringLiteral("Password"));
    }

    // Opens the dialog as the main window does, and waits until it is the active window.
    OptionsDialog* open(QWidget* mainWindow = nullptr) { return open(settings, mainWindow); }
    OptionsDialog* open(SettingsStore& store, QWidget* mainWindow = nullptr)
    {
        return open(store, checker, mainWindow);
    }
    OptionsDialog* open(SettingsStore& store, MailChecker& mailChecker, QWidget* mainWindow)
    {
        auto* dialog = new OptionsDialog(state, store, mailChecker, log, mainWindow);
        opened.append(dialog);
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
        waitForKeyring();
        return dialog;
    }

    // Closing deletes the dialog once the event loop gets to it; true when it is gone.
    static bool closedAndGone(QPointer<OptionsDialog>& dialog)
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return dialog.isNull();
    }

    template <typename T>
    static T* control(QWidget* dialog, const char* name)
    {
        // A wrong name or type gives null. EXPECT records the failure but does not stop, so the
        // null reaches the caller.
        T* widget = dialog->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    static QLineEdit* text(QWidget* d, const char* name) { return control<QLineEdit>(d, name); }
    static QCheckBox* box(QWidget* d, const char* name) { return control<QCheckBox>(d, name); }
    static QPushButton* button(QWidget* d, const char* name)
    {
        return control<QPushButton>(d, name);
    }

    static void retype(QLineEdit* edit, const QString& typed)
    {
        // keyClicks adds to the text already there, so the box is emptied first. Typing an empty
        // string just leaves it empty.
        edit->clear();
        QTest::keyClicks(edit, typed);
    }
    // The keyring answers on a thread of its own: the dialog shows its answer when it comes.
    static void waitForKeyring()
    {
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget* window : windows) {
            // Waiting runs events, and these may delete the dialog. The QPointer turns null then,
            // which counts as done.
            QPointer<OptionsDialog> dialog = qobject_cast<OptionsDialog*>(window);
            if (!dialog)
                continue;
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return !dialog || !dialog->waitingForKeyring(); }, 60000));
        }
    }
    static void click(QWidget* widget)
    {
        // A test that holds back the keyring's answer has to call mouseClick itself, or the wait
        // below would run its full 60 seconds and fail.
        QTest::mouseClick(widget, Qt::LeftButton);
        waitForKeyring();
    }

    // Stores an account as an earlier Apply with "Remember me" would have.
    void remember(const QString& email, const QString& password)
    {
        settings.Save(SettingsKeys::UserName, email);
        // ASSERT leaves this function but not the calling test. After a failure RememberMe stays
        // unwritten.
        ASSERT_EQ(settings.SaveProtected(SettingsKeys::Password, password).status(),
                  SecretStore::Status::Ok);
        settings.Save(SettingsKeys::RememberMe, QStringLiteral("1"));
    }

    // The order of these members matters: settings is built from keyring and config, and checker
    // from nearly all the others, so each must follow what it uses.
    TempConfig config;
    KeychainSecretStore keyring{std::chrono::seconds(10)};
    SettingsStore settings{keyring, config.settingsPath()};
    GlobalVar state;
    RecordingEventLog log;
    RecordingHost host;
    CountingSound sound;
    CurlHttpGetter http;
    BusyWait wait;
    MailChecker checker{state, settings, host, log, sound, http, wait};
    QList<QPointer<OptionsDialog>> opened;
};

} // namespace options_test
