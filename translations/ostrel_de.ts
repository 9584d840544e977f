<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>CanberraSound</name>
    <message>
        <source>New mail</source>
        <translation>Neue E-Mail</translation>
    </message>
</context>
<context>
    <name>CurlHttpGetter</name>
    <message>
        <source>The server&apos;s answer is not valid HTTP</source>
        <translation>Die Serverantwort ist kein gültiges HTTP</translation>
    </message>
    <message>
        <source>The server&apos;s answer has a header line too long to read</source>
        <translation>Die Serverantwort hat eine zu lange Kopfzeile</translation>
    </message>
    <message>
        <source>The proxy refused to connect to the server (HTTP status %1)</source>
        <translation>Proxy: keine Verbindung zum Server (HTTP-Status %1)</translation>
    </message>
    <message>
        <source>The server&apos;s secure connection failed: %1</source>
        <translation>Sichere Verbindung zum Server fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>The server closed the connection without an answer</source>
        <translation>Der Server schloss die Verbindung ohne Antwort</translation>
    </message>
    <message>
        <source>The connection to the server broke off</source>
        <translation>Die Verbindung zum Server brach ab</translation>
    </message>
    <message>
        <source>The server redirected too many times</source>
        <translation>Der Server leitete zu oft um</translation>
    </message>
    <message>
        <source>The server redirected to an unsupported address</source>
        <translation>Umleitung auf eine nicht unterstützte Adresse</translation>
    </message>
    <message>
        <source>The transfer failed: %1</source>
        <translation>Übertragung fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>The HTTP client could not start</source>
        <translation>Der HTTP-Client konnte nicht starten</translation>
    </message>
    <message>
        <source>The answer is larger than %1 bytes</source>
        <translation>Die Antwort ist größer als %1 Bytes</translation>
    </message>
    <message>
        <source>Unable to connect to server</source>
        <translation>Keine Verbindung zum Server möglich</translation>
    </message>
    <message>
        <source>Connection timed out after %1 s</source>
        <translation>Zeitüberschreitung der Verbindung nach %1 s</translation>
    </message>
    <message>
        <source>HTTP status %1</source>
        <translation>HTTP-Status %1</translation>
    </message>
    <message>
        <source>The proxy could not be reached</source>
        <translation>Der Proxy ist nicht erreichbar</translation>
    </message>
</context>
<context>
    <name>DesktopAnnouncer</name>
    <message>
        <source>No notification area found</source>
        <translation>Keine Benachrichtigungsfläche gefunden</translation>
    </message>
    <message>
        <source>Install gnome-shell-extension-appindicator, log out and in, and turn it on in Extensions (gnome-shell-extension-prefs). Not on GNOME: add a system tray to a panel.</source>
        <translation>gnome-shell-extension-appindicator installieren, ab- und wieder anmelden und die Erweiterung in „Erweiterungen“ (gnome-shell-extension-prefs) einschalten. Nicht unter GNOME: einer Leiste einen Systray hinzufügen.</translation>
    </message>
    <message>
        <source>Ostrel Mail Notifier found no notification area (system tray) on this desktop, so its icon cannot show. New mail will be announced by desktop notifications; starting the program again from the menu opens its window.

To get one on GNOME, install the AppIndicator extension (Debian package gnome-shell-extension-appindicator), log out and in again, and turn it on in the Extensions application (Debian package gnome-shell-extension-prefs). On other desktops, add a notification area (system tray) to a panel. The icon appears as soon as there is one.</source>
        <translation>Die Ostrel-E-Mail-Benachrichtigung hat in dieser Arbeitsumgebung keine Benachrichtigungsfläche (Systray) gefunden, daher kann ihr Symbol nicht angezeigt werden. Neue E-Mails werden über Desktop-Benachrichtigungen gemeldet; wenn Sie das Programm erneut aus dem Menü starten, öffnet sich sein Fenster.

Unter GNOME erhalten Sie eine Benachrichtigungsfläche, indem Sie die AppIndicator-Erweiterung installieren (Debian-Paket gnome-shell-extension-appindicator), sich ab- und wieder anmelden und die Erweiterung in der Anwendung „Erweiterungen“ (Debian-Paket gnome-shell-extension-prefs) einschalten. In anderen Arbeitsumgebungen fügen Sie einer Leiste eine Benachrichtigungsfläche (Systray) hinzu. Das Symbol erscheint, sobald eine vorhanden ist.</translation>
    </message>
    <message>
        <source>Read more</source>
        <translation>Mehr lesen</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
</context>
<context>
    <name>FreedesktopNotifications</name>
    <message>
        <source>Open Inbox</source>
        <translation>Posteingang öffnen</translation>
    </message>
</context>
<context>
    <name>InboxLauncher</name>
    <message>
        <source>Could not find associated Browser</source>
        <translation>Es wurde kein zugeordneter Webbrowser gefunden.</translation>
    </message>
    <message>
        <source>Browser Not Found</source>
        <translation>Webbrowser nicht gefunden</translation>
    </message>
    <message>
        <source>Web Page not Opened</source>
        <translation>Die Webseite wurde nicht geöffnet.</translation>
    </message>
    <message>
        <source>URL Failed</source>
        <translation>Adresse nicht geöffnet</translation>
    </message>
</context>
<context>
    <name>MailChecker</name>
    <message>
        <source>No new messages.</source>
        <translation>Keine neuen Nachrichten.</translation>
    </message>
    <message>
        <source>XML Error: Unable to connect to server.</source>
        <translation>XML-Fehler: Keine Verbindung zum Server möglich.</translation>
    </message>
    <message>
        <source>XML Error: %1</source>
        <translation>XML-Fehler: %1</translation>
    </message>
    <message numerus="yes">
        <source>You have %n new messages.</source>
        <translation>
            <numerusform>Sie haben %n neue Nachricht.</numerusform>
            <numerusform>Sie haben %n neue Nachrichten.</numerusform>
        </translation>
    </message>
    <message>
        <source>The server name is not a host name</source>
        <translation>Der Servername ist kein Hostname</translation>
    </message>
    <message>
        <source>Could not save that this server uses TLS</source>
        <translation>TLS dieses Servers nicht gespeichert</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Ostrel Mail Check</source>
        <translation>Ostrel-E-Mail-Prüfung</translation>
    </message>
    <message>
        <source>Check Mail</source>
        <translation>E-Mails prüfen</translation>
    </message>
    <message>
        <source>Minutes:</source>
        <translation>Minuten:</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>&amp;Tools</source>
        <translation>&amp;Extras</translation>
    </message>
    <message>
        <source>My Ostrel Inbox</source>
        <translation>Mein Ostrel-Posteingang</translation>
    </message>
    <message>
        <source>Options...</source>
        <translation>Einstellungen …</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Invalid Interval</source>
        <translation>Ungültiges Intervall</translation>
    </message>
    <message>
        <source>The minimum interval is %1. Please retype a new value.</source>
        <translation>Das Mindestintervall beträgt %1. Bitte geben Sie einen neuen Wert ein.</translation>
    </message>
    <message>
        <source>The interval cannot exceed 60 minutes. Please retype a new value.</source>
        <translation>Das Intervall darf höchstens 60 Minuten betragen. Bitte geben Sie einen neuen Wert ein.</translation>
    </message>
    <message>
        <source>Settings not saved</source>
        <translation>Einstellungen nicht gespeichert</translation>
    </message>
    <message>
        <source>The interval is used until the program ends.</source>
        <translation>Das Intervall gilt bis zum Beenden des Programms.</translation>
    </message>
</context>
<context>
    <name>Notifier</name>
    <message>
        <source>KWallet could not be read: no password.</source>
        <translation>KWallet nicht lesbar: kein Passwort.</translation>
    </message>
    <message>
        <source>The keyring could not be read: no password.</source>
        <translation>Schlüsselbund nicht lesbar: kein Passwort.</translation>
    </message>
    <message>
        <source>KWallet is closed: the check waits for it.</source>
        <translation>KWallet ist geschlossen: die Abfrage wartet darauf.</translation>
    </message>
    <message>
        <source>The keyring is locked: the check waits for it.</source>
        <translation>Schlüsselbund gesperrt: die Abfrage wartet darauf.</translation>
    </message>
    <message>
        <source>KWallet could not be read: not available.</source>
        <translation>KWallet nicht lesbar: nicht verfügbar.</translation>
    </message>
    <message>
        <source>The keyring could not be read: not available.</source>
        <translation>Schlüsselbund nicht lesbar: nicht verfügbar.</translation>
    </message>
    <message>
        <source>KWallet could not be read: no answer yet.</source>
        <translation>KWallet nicht lesbar: noch keine Antwort.</translation>
    </message>
    <message>
        <source>The keyring could not be read: no answer yet.</source>
        <translation>Schlüsselbund nicht lesbar: noch keine Antwort.</translation>
    </message>
    <message>
        <source>KWallet could not be read: it reported an error.</source>
        <translation>KWallet nicht lesbar: es meldete einen Fehler.</translation>
    </message>
    <message>
        <source>The keyring could not be read: it reported an error.</source>
        <translation>Schlüsselbund nicht lesbar: er meldete einen Fehler.</translation>
    </message>
</context>
<context>
    <name>OptionsDialog</name>
    <message>
        <source>Stores the username and password so you don&apos;t have to enter each time.</source>
        <translation>Speichert Benutzername und Passwort, damit Sie sie nicht jedes Mal eingeben müssen.</translation>
    </message>
    <message>
        <source>You must enter a valid e-mail address for your existing mail account.</source>
        <translation>Bitte geben Sie eine gültige E-Mail-Adresse Ihres bestehenden E-Mail-Kontos ein.</translation>
    </message>
    <message>
        <source>Invalid e-mail account</source>
        <translation>Ungültiges E-Mail-Konto</translation>
    </message>
    <message>
        <source>Invalid e-mail address or password. Please check to make sure they are correct.</source>
        <translation>E-Mail-Adresse oder Passwort ungültig. Bitte prüfen Sie, ob beide richtig sind.</translation>
    </message>
    <message>
        <source>Invalid account information</source>
        <translation>Ungültige Zugangsdaten</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Allgemein</translation>
    </message>
    <message>
        <source>Set General options</source>
        <translation>Allgemeine Einstellungen festlegen</translation>
    </message>
    <message>
        <source>Sample %1</source>
        <translation>Beispiel %1</translation>
    </message>
    <message>
        <source>User Preferences</source>
        <translation>Benutzereinstellungen</translation>
    </message>
    <message>
        <source>Email Address:</source>
        <translation>E-Mail-Adresse:</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Passwort:</translation>
    </message>
    <message>
        <source>Remember me</source>
        <translation>Zugangsdaten merken</translation>
    </message>
    <message>
        <source>Play sound when new mail arrives</source>
        <translation>Bei neuen E-Mails einen Ton abspielen</translation>
    </message>
    <message>
        <source>Show popup notification</source>
        <translation>Popup-Benachrichtigung anzeigen</translation>
    </message>
    <message>
        <source>Show a desktop notification</source>
        <translation>Desktop-Benachrichtigung anzeigen</translation>
    </message>
    <message>
        <source>Also tells of new mail in the desktop&apos;s notifications.</source>
        <translation>Meldet neue E-Mails auch in den Benachrichtigungen der Arbeitsumgebung.</translation>
    </message>
    <message>
        <source>Server:</source>
        <translation>Server:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Anwenden</translation>
    </message>
    <message>
        <source>Connection: encrypted</source>
        <translation>Verbindung: verschlüsselt</translation>
    </message>
    <message>
        <source>Connection: not encrypted: the server does not offer HTTPS</source>
        <translation>Verbindung: unverschlüsselt – der Server bietet kein HTTPS an</translation>
    </message>
    <message>
        <source>The account remembered before, %1, is used again at the next start.</source>
        <translation>Beim nächsten Start wird wieder das zuvor gespeicherte Konto %1 verwendet.</translation>
    </message>
    <message>
        <source>Password not stored</source>
        <translation>Passwort nicht gespeichert</translation>
    </message>
    <message>
        <source>The password could not be stored safely, so the account was not remembered. It is used until the program ends.</source>
        <translation>Das Passwort konnte nicht sicher abgelegt werden, daher wurde das Konto nicht gespeichert. Es wird bis zum Beenden des Programms verwendet.</translation>
    </message>
    <message>
        <source>Password not removed</source>
        <translation>Passwort nicht entfernt</translation>
    </message>
    <message>
        <source>Settings not saved</source>
        <translation>Einstellungen nicht gespeichert</translation>
    </message>
    <message>
        <source>The changes are used until the program ends.</source>
        <translation>Die Änderungen gelten bis zum Beenden des Programms.</translation>
    </message>
    <message>
        <source>The keyring could not be read. The stored password is kept.</source>
        <translation>Schlüsselbund nicht lesbar; das gespeicherte Passwort bleibt.</translation>
    </message>
    <message>
        <source>You will be asked for the account at the next start.</source>
        <translation>Beim nächsten Start werden Sie nach dem Konto gefragt.</translation>
    </message>
    <message>
        <source>The account is no longer remembered, but its password could not be removed from the keyring. It is removed when you clear &quot;Remember me&quot; again.</source>
        <translation>Das Konto ist nicht mehr gespeichert, aber sein Passwort konnte nicht aus dem Schlüsselbund entfernt werden. Es wird entfernt, wenn Sie das Häkchen bei „Zugangsdaten merken“ erneut entfernen.</translation>
    </message>
    <message>
        <source>Waiting for KWallet to give the password...</source>
        <translation>Warte auf das Passwort aus KWallet...</translation>
    </message>
    <message>
        <source>Waiting for the keyring to give the password...</source>
        <translation>Warte auf das Passwort aus dem Schlüsselbund...</translation>
    </message>
    <message>
        <source>The stored password has not come from the keyring. Type the password, or answer the keyring&apos;s prompt and try again.</source>
        <translation>Der Schlüsselbund hat das gespeicherte Passwort nicht herausgegeben. Geben Sie das Passwort ein, oder beantworten Sie die Abfrage des Schlüsselbunds und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>Password not read</source>
        <translation>Passwort nicht gelesen</translation>
    </message>
    <message>
        <source>Saving: waiting for KWallet and its window...</source>
        <translation>Speichern: warte auf KWallet und sein Fenster...</translation>
    </message>
    <message>
        <source>Saving: waiting for the keyring and its prompt...</source>
        <translation>Speichern: warte auf den Schlüsselbund und seine Abfrage...</translation>
    </message>
</context>
<context>
    <name>SaveFailure</name>
    <message>
        <source>Locked by another copy of the program</source>
        <translation>Von einer anderen Instanz des Programms gesperrt</translation>
    </message>
</context>
<context>
    <name>SecretStore</name>
    <message>
        <source>The keyring holds no such entry.</source>
        <translation>Der Schlüsselbund enthält keinen solchen Eintrag.</translation>
    </message>
    <message>
        <source>The keyring did not answer in time.</source>
        <translation>Der Schlüsselbund antwortete nicht rechtzeitig.</translation>
    </message>
    <message>
        <source>The settings file could not be written.</source>
        <translation>Die Einstellungsdatei konnte nicht geschrieben werden.</translation>
    </message>
    <message>
        <source>The keyring reported an error.</source>
        <translation>Der Schlüsselbund meldete einen Fehler.</translation>
    </message>
    <message>
        <source>KWallet holds no such entry.</source>
        <translation>KWallet enthält keinen solchen Eintrag.</translation>
    </message>
    <message>
        <source>KWallet is not available in this desktop session.</source>
        <translation>KWallet ist in dieser Desktop-Sitzung nicht verfügbar.</translation>
    </message>
    <message>
        <source>No keyring is available in this desktop session.</source>
        <translation>In dieser Desktop-Sitzung ist kein Schlüsselbund verfügbar.</translation>
    </message>
    <message>
        <source>KWallet&apos;s prompt was cancelled, so it stayed closed.</source>
        <translation>Die Abfrage von KWallet wurde abgebrochen, daher blieb es geschlossen.</translation>
    </message>
    <message>
        <source>The keyring&apos;s prompt was cancelled, so it stayed locked.</source>
        <translation>Die Abfrage des Schlüsselbunds wurde abgebrochen, daher blieb er gesperrt.</translation>
    </message>
    <message>
        <source>KWallet is closed.</source>
        <translation>KWallet ist geschlossen.</translation>
    </message>
    <message>
        <source>The keyring is locked.</source>
        <translation>Der Schlüsselbund ist gesperrt.</translation>
    </message>
    <message>
        <source>KWallet did not answer in time.</source>
        <translation>KWallet hat nicht rechtzeitig geantwortet.</translation>
    </message>
    <message>
        <source>KWallet reported an error.</source>
        <translation>KWallet meldete einen Fehler.</translation>
    </message>
</context>
<context>
    <name>SettingsStore</name>
    <message>
        <source>The settings could not be saved to %1: %2.</source>
        <translation>Die Einstellungen konnten nicht in %1 gespeichert werden: %2.</translation>
    </message>
</context>
<context>
    <name>ShellIcon</name>
    <message>
        <source>&amp;Restore</source>
        <translation>&amp;Wiederherstellen</translation>
    </message>
    <message>
        <source>Mi&amp;nimize</source>
        <translation>Mi&amp;nimieren</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Schließen</translation>
    </message>
</context>
<context>
    <name>StatusDocument</name>
    <message>
        <source>The answer declares a document type with declarations of its own, which a status answer never holds</source>
        <translation>Die Antwort deklariert einen Dokumenttyp mit eigenen Deklarationen, die eine Statusantwort nie enthält</translation>
    </message>
    <message>
        <source>The answer holds a declaration, which a status answer never holds</source>
        <translation>Die Antwort enthält eine Deklaration, die eine Statusantwort nie enthält</translation>
    </message>
    <message>
        <source>An element of the answer has more than %1 attributes</source>
        <translation>Ein Element der Antwort hat mehr als %1 Attribute</translation>
    </message>
    <message>
        <source>The answer nests elements more than %1 deep</source>
        <translation>Die Antwort ist tiefer als %1 Ebenen verschachtelt</translation>
    </message>
    <message>
        <source>The answer is larger than %1 bytes</source>
        <translation>Die Antwort ist größer als %1 Bytes</translation>
    </message>
    <message>
        <source>%1 (line %2, column %3)</source>
        <translation>%1 (Zeile %2, Spalte %3)</translation>
    </message>
</context>
<context>
    <name>TrayPresenter</name>
    <message>
        <source>My Ostrel Inbox</source>
        <translation>Mein Ostrel-Posteingang</translation>
    </message>
    <message>
        <source>Options...</source>
        <translation>Einstellungen …</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>No notification area (system tray) was found within 10 seconds; the Ostrel mail icon will appear as soon as one starts.</source>
        <translation>Innerhalb von 10 Sekunden wurde keine Benachrichtigungsfläche (Systray) gefunden; das Ostrel-E-Mail-Symbol erscheint, sobald eine gestartet wird.</translation>
    </message>
    <message>
        <source>Mail is not checked: tick &quot;Check Mail&quot;.</source>
        <translation>Ungeprüft: „E-Mails prüfen“ ankreuzen.</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Shows in the notification area when new mail reaches your Ostrel account.
Its settings are in %1;
starting it again brings up the running copy&apos;s window.</source>
        <translation>Meldet in der Benachrichtigungsfläche, wenn neue E-Mails in Ihrem Ostrel-Konto eingehen.
Die Einstellungen stehen in %1;
ein erneuter Start holt das Fenster des bereits laufenden Programms hervor.</translation>
    </message>
    <message>
        <source>Displays this help and exits.</source>
        <translation>Zeigt diese Hilfe an und beendet das Programm.</translation>
    </message>
    <message>
        <source>Displays the version and exits.</source>
        <translation>Zeigt die Version an und beendet das Programm.</translation>
    </message>
    <message>
        <source>Unexpected argument &apos;%1&apos;.</source>
        <translation>Unerwartetes Argument „%1“.</translation>
    </message>
    <message>
        <source>already running with the settings file %1</source>
        <translation>läuft bereits mit der Einstellungsdatei %1</translation>
    </message>
    <message>
        <source>The name that keeps one copy running with the settings file %1 is held by a process that does not answer as a copy of this program: starting all the same.</source>
        <translation>Der Name, der mit der Einstellungsdatei %1 nur eine laufende Instanz zulässt, ist von einem Prozess belegt, der nicht als Instanz dieses Programms antwortet: Das Programm startet trotzdem.</translation>
    </message>
    <message>
        <source>Ostrel Mail Notifier</source>
        <translation>Ostrel-E-Mail-Benachrichtigung</translation>
    </message>
    <message>
        <source>Keeps the settings in FILE in place of the usual file, and the password under a keyring entry of its own.</source>
        <translation>Speichert die Einstellungen in DATEI statt in der üblichen Datei und das Passwort unter einem eigenen Eintrag im Schlüsselbund.</translation>
    </message>
    <message>
        <source>FILE</source>
        <translation>DATEI</translation>
    </message>
    <message>
        <source>The settings file has no name.</source>
        <translation>Die Einstellungsdatei hat keinen Namen.</translation>
    </message>
</context>
</TS>
