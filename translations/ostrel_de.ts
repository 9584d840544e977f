<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>CanberraSound</name>
    <message>
        <source>New mail</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CurlHttpGetter</name>
    <message>
        <source>The server&apos;s answer is not valid HTTP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server&apos;s answer has a header line too long to read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The proxy refused to connect to the server (HTTP status %1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server&apos;s secure connection failed: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server closed the connection without an answer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The connection to the server broke off</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server redirected too many times</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server redirected to an unsupported address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The transfer failed: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The HTTP client could not start</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The answer is larger than %1 bytes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to connect to server</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connection timed out after %1 s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HTTP status %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DesktopAnnouncer</name>
    <message>
        <source>No notification area found</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ostrel Mail Notifier found no notification area (system tray) on this desktop, so its icon cannot show. New mail will be announced by desktop notifications; starting the program again from the menu opens its window.

To get one on GNOME, install the AppIndicator extension (Debian package gnome-shell-extension-appindicator), log out and in again, and turn it on in the Extensions application. On other desktops, add a notification area (system tray) to a panel. The icon appears as soon as there is one.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FreedesktopNotifications</name>
    <message>
        <source>Open Inbox</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>InboxLauncher</name>
    <message>
        <source>Could not find associated Browser</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Browser Not Found</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Web Page not Opened</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>URL Failed</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MailChecker</name>
    <message>
        <source>No new messages.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>XML Error: Unable to connect to server.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>XML Error: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>You have %n new messages.</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Ostrel Mail Check</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check Mail</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Minutes:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ok</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Tools</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>My Ostrel Inbox</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Options...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid Interval</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The minimum interval is %1. Please retype a new value.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The interval cannot exceed 60 minutes. Please retype a new value.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Settings not saved</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The interval is used until the program ends.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Notifier</name>
    <message>
        <source>it reported an error.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>locked, or no password.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>locked or refused.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no keyring answers.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no answer in time.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The keyring could not be read: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>OptionsDialog</name>
    <message>
        <source>Stores the username and password so you don&apos;t have to enter each time.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You must enter a valid e-mail address for your existing mail account.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid e-mail account</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid e-mail address or password. Please check to make sure they are correct.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid account information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Options</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>General</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set General options</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sample %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User Preferences</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Email Address:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remember me</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Play sound when new mail arrives</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show popup notification</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show a desktop notification</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Also tells of new mail in the desktop&apos;s notifications.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Server:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Apply</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OptionsDialog</source>
        <comment>The keyring could not be read. The stored password is kept.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connection: encrypted</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connection: not encrypted: the server does not offer HTTPS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The account remembered before, %1, is used again at the next start.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OptionsDialog</source>
        <comment>You will be asked for the account at the next start.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password not stored</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The password could not be stored safely, so the account was not remembered. It is used until the program ends.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password not removed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OptionsDialog</source>
        <comment>The account is no longer remembered, but its password could not be removed from the keyring. It is removed when you clear &quot;Remember me&quot; again.</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Settings not saved</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The changes are used until the program ends.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SecretStore</name>
    <message>
        <source>The keyring holds no such entry.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No keyring (Secret Service) is available in this desktop session.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The keyring is locked or access to it was refused.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The keyring did not answer in time.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The settings file could not be written.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The keyring reported an error.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SettingsStore</name>
    <message>
        <source>The settings could not be saved to %1.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ShellIcon</name>
    <message>
        <source>&amp;Restore</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mi&amp;nimize</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>StatusDocument</name>
    <message>
        <source>The answer declares a document type with declarations of its own, which a status answer never holds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The answer holds a declaration, which a status answer never holds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>An element of the answer has more than %1 attributes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The answer nests elements more than %1 deep</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The answer is larger than %1 bytes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 (line %2, column %3)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TrayPresenter</name>
    <message>
        <source>My Ostrel Inbox</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Options...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No notification area (system tray) was found within 10 seconds; the Ostrel mail icon will appear as soon as one starts.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mail is not checked: tick &quot;Check Mail&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Shows in the notification area when new mail reaches your Ostrel account.
Its settings are in %1;
starting it again brings up the running copy&apos;s window.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Displays this help and exits.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Displays the version and exits.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unexpected argument &apos;%1&apos;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>already running with the settings file %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The name that keeps one copy running with the settings file %1 is held by a process that does not answer as a copy of this program: starting all the same.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
