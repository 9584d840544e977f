<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
<context>
    <name>CanberraSound</name>
    <message>
        <source>New mail</source>
        <translation>Nouveau courrier</translation>
    </message>
</context>
<context>
    <name>CurlHttpGetter</name>
    <message>
        <source>The server&apos;s answer is not valid HTTP</source>
        <translation>La réponse du serveur n’est pas du HTTP valide</translation>
    </message>
    <message>
        <source>The server&apos;s answer has a header line too long to read</source>
        <translation>La réponse du serveur contient une ligne d’en-tête trop longue pour être lue</translation>
    </message>
    <message>
        <source>The proxy refused to connect to the server (HTTP status %1)</source>
        <translation>Le proxy a refusé de se connecter au serveur (code HTTP %1)</translation>
    </message>
    <message>
        <source>The server&apos;s secure connection failed: %1</source>
        <translation>La connexion sécurisée au serveur a échoué&#xa0;: %1</translation>
    </message>
    <message>
        <source>The server closed the connection without an answer</source>
        <translation>Le serveur a fermé la connexion sans répondre</translation>
    </message>
    <message>
        <source>The connection to the server broke off</source>
        <translation>La connexion au serveur a été interrompue</translation>
    </message>
    <message>
        <source>The server redirected too many times</source>
        <translation>Le serveur a effectué trop de redirections</translation>
    </message>
    <message>
        <source>The server redirected to an unsupported address</source>
        <translation>Le serveur a redirigé vers une adresse non prise en charge</translation>
    </message>
    <message>
        <source>The transfer failed: %1</source>
        <translation>Le transfert a échoué&#xa0;: %1</translation>
    </message>
    <message>
        <source>The HTTP client could not start</source>
        <translation>Le client HTTP n’a pas pu démarrer</translation>
    </message>
    <message>
        <source>The answer is larger than %1 bytes</source>
        <translation>La réponse dépasse %1&#xa0;octets</translation>
    </message>
    <message>
        <source>Unable to connect to server</source>
        <translation>Impossible de se connecter au serveur</translation>
    </message>
    <message>
        <source>Connection timed out after %1 s</source>
        <translation>Connexion expirée après %1&#xa0;s</translation>
    </message>
    <message>
        <source>HTTP status %1</source>
        <translation>Code HTTP %1</translation>
    </message>
    <message>
        <source>The proxy could not be reached</source>
        <translation>Le proxy est injoignable</translation>
    </message>
</context>
<context>
    <name>DesktopAnnouncer</name>
    <message>
        <source>No notification area found</source>
        <translation>Aucune zone de notification trouvée</translation>
    </message>
    <message>
        <source>Install gnome-shell-extension-appindicator, log out and in, and turn it on in Extensions (gnome-shell-extension-prefs). Not on GNOME: add a system tray to a panel.</source>
        <translation>Installez gnome-shell-extension-appindicator, fermez puis rouvrez la session, et activez-la dans Extensions (gnome-shell-extension-prefs). Hors de GNOME&#xa0;: ajoutez une zone de notification à un tableau de bord.</translation>
    </message>
    <message>
        <source>Ostrel Mail Notifier found no notification area (system tray) on this desktop, so its icon cannot show. New mail will be announced by desktop notifications; starting the program again from the menu opens its window.

To get one on GNOME, install the AppIndicator extension (Debian package gnome-shell-extension-appindicator), log out and in again, and turn it on in the Extensions application (Debian package gnome-shell-extension-prefs). On other desktops, add a notification area (system tray) to a panel. The icon appears as soon as there is one.</source>
        <translation>Le Notificateur de courrier Ostrel n’a trouvé aucune zone de notification sur ce bureau, son icône ne peut donc pas s’afficher. Le nouveau courrier sera annoncé par des notifications du bureau&#xa0;; relancer le programme depuis le menu des applications ouvre sa fenêtre.

Pour en obtenir une sous GNOME, installez l’extension AppIndicator (paquet Debian gnome-shell-extension-appindicator), fermez la session puis rouvrez-la, et activez l’extension dans l’application Extensions (paquet Debian gnome-shell-extension-prefs). Sur les autres bureaux, ajoutez une zone de notification à un tableau de bord. L’icône apparaît dès qu’il y en a une.</translation>
    </message>
    <message>
        <source>Read more</source>
        <translation>En savoir plus</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Ouvrir</translation>
    </message>
</context>
<context>
    <name>FreedesktopNotifications</name>
    <message>
        <source>Open Inbox</source>
        <translation>Ouvrir la boîte de réception</translation>
    </message>
</context>
<context>
    <name>InboxLauncher</name>
    <message>
        <source>Could not find associated Browser</source>
        <translation>Impossible de trouver le navigateur associé</translation>
    </message>
    <message>
        <source>Browser Not Found</source>
        <translation>Navigateur introuvable</translation>
    </message>
    <message>
        <source>Web Page not Opened</source>
        <translation>La page web n’a pas pu être ouverte</translation>
    </message>
    <message>
        <source>URL Failed</source>
        <translation>Échec de l’ouverture de l’URL</translation>
    </message>
</context>
<context>
    <name>MailChecker</name>
    <message>
        <source>No new messages.</source>
        <translation>Aucun nouveau message.</translation>
    </message>
    <message>
        <source>XML Error: Unable to connect to server.</source>
        <translation>Erreur XML&#xa0;: Impossible de se connecter au serveur.</translation>
    </message>
    <message>
        <source>XML Error: %1</source>
        <translation>Erreur XML&#xa0;: %1</translation>
    </message>
    <message numerus="yes">
        <source>You have %n new messages.</source>
        <translation>
            <numerusform>Vous avez %n nouveau message.</numerusform>
            <numerusform>Vous avez %n nouveaux messages.</numerusform>
        </translation>
    </message>
    <message>
        <source>The server name is not a host name</source>
        <translation>Le nom du serveur n&apos;est pas un nom d&apos;hôte</translation>
    </message>
    <message>
        <source>Could not save that this server uses TLS</source>
        <translation>TLS de ce serveur non enregistré</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Ostrel Mail Check</source>
        <translation>Relève du courrier Ostrel</translation>
    </message>
    <message>
        <source>Check Mail</source>
        <translation>Relever le courrier</translation>
    </message>
    <message>
        <source>Minutes:</source>
        <translation>Minutes&#xa0;:</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>&amp;Tools</source>
        <translation>&amp;Outils</translation>
    </message>
    <message>
        <source>My Ostrel Inbox</source>
        <translation>Ma boîte de réception Ostrel</translation>
    </message>
    <message>
        <source>Options...</source>
        <translation>Options…</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Quitter</translation>
    </message>
    <message>
        <source>Invalid Interval</source>
        <translation>Intervalle non valide</translation>
    </message>
    <message>
        <source>The minimum interval is %1. Please retype a new value.</source>
        <translation>L’intervalle minimal est de %1. Veuillez saisir une nouvelle valeur.</translation>
    </message>
    <message>
        <source>The interval cannot exceed 60 minutes. Please retype a new value.</source>
        <translation>L’intervalle ne peut pas dépasser 60&#xa0;minutes. Veuillez saisir une nouvelle valeur.</translation>
    </message>
    <message>
        <source>Settings not saved</source>
        <translation>Paramètres non enregistrés</translation>
    </message>
    <message>
        <source>The interval is used until the program ends.</source>
        <translation>L’intervalle s’applique jusqu’à la fermeture du programme.</translation>
    </message>
</context>
<context>
    <name>Notifier</name>
    <message>
        <source>KWallet could not be read: no password.</source>
        <translation>KWallet inaccessible&#xa0;: aucun mot de passe.</translation>
    </message>
    <message>
        <source>The keyring could not be read: no password.</source>
        <translation>Trousseau inaccessible&#xa0;: aucun mot de passe.</translation>
    </message>
    <message>
        <source>KWallet is closed: the check waits for it.</source>
        <translation>KWallet est fermé&#xa0;: la vérification l’attend.</translation>
    </message>
    <message>
        <source>The keyring is locked: the check waits for it.</source>
        <translation>Trousseau verrouillé&#xa0;: la vérification l’attend.</translation>
    </message>
    <message>
        <source>KWallet could not be read: not available.</source>
        <translation>KWallet inaccessible&#xa0;: non disponible.</translation>
    </message>
    <message>
        <source>The keyring could not be read: not available.</source>
        <translation>Trousseau inaccessible&#xa0;: non disponible.</translation>
    </message>
    <message>
        <source>KWallet could not be read: no answer yet.</source>
        <translation>KWallet inaccessible&#xa0;: pas encore de réponse.</translation>
    </message>
    <message>
        <source>The keyring could not be read: no answer yet.</source>
        <translation>Trousseau inaccessible&#xa0;: pas encore de réponse.</translation>
    </message>
    <message>
        <source>KWallet could not be read: it reported an error.</source>
        <translation>KWallet inaccessible&#xa0;: il a signalé une erreur.</translation>
    </message>
    <message>
        <source>The keyring could not be read: it reported an error.</source>
        <translation>Trousseau inaccessible&#xa0;: il a signalé une erreur.</translation>
    </message>
</context>
<context>
    <name>OptionsDialog</name>
    <message>
        <source>Stores the username and password so you don&apos;t have to enter each time.</source>
        <translation>Enregistre le nom d’utilisateur et le mot de passe pour que vous n’ayez pas à les saisir à chaque fois.</translation>
    </message>
    <message>
        <source>You must enter a valid e-mail address for your existing mail account.</source>
        <translation>Vous devez saisir une adresse électronique valide pour votre compte de messagerie existant.</translation>
    </message>
    <message>
        <source>Invalid e-mail account</source>
        <translation>Compte de messagerie non valide</translation>
    </message>
    <message>
        <source>Invalid e-mail address or password. Please check to make sure they are correct.</source>
        <translation>Adresse électronique ou mot de passe non valide. Veuillez vérifier qu’ils sont corrects.</translation>
    </message>
    <message>
        <source>Invalid account information</source>
        <translation>Informations de compte non valides</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Général</translation>
    </message>
    <message>
        <source>Set General options</source>
        <translation>Définir les options générales</translation>
    </message>
    <message>
        <source>Sample %1</source>
        <translation>Exemple %1</translation>
    </message>
    <message>
        <source>User Preferences</source>
        <translation>Préférences de l’utilisateur</translation>
    </message>
    <message>
        <source>Email Address:</source>
        <translation>Courriel&#xa0;:</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Mot de passe&#xa0;:</translation>
    </message>
    <message>
        <source>Remember me</source>
        <translation>Se souvenir de moi</translation>
    </message>
    <message>
        <source>Play sound when new mail arrives</source>
        <translation>Jouer un son à l’arrivée de nouveau courrier</translation>
    </message>
    <message>
        <source>Show popup notification</source>
        <translation>Afficher une fenêtre d’alerte</translation>
    </message>
    <message>
        <source>Show a desktop notification</source>
        <translation>Afficher une notification sur le bureau</translation>
    </message>
    <message>
        <source>Also tells of new mail in the desktop&apos;s notifications.</source>
        <translation>Signale aussi le nouveau courrier dans les notifications du bureau.</translation>
    </message>
    <message>
        <source>Server:</source>
        <translation>Serveur&#xa0;:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Appliquer</translation>
    </message>
    <message>
        <source>The keyring could not be read. The stored password is kept.</source>
        <translation>Trousseau illisible&#xa0;; le mot de passe enregistré est conservé.</translation>
    </message>
    <message>
        <source>Connection: encrypted</source>
        <translation>Connexion&#xa0;: chiffrée</translation>
    </message>
    <message>
        <source>Connection: not encrypted: the server does not offer HTTPS</source>
        <translation>Connexion&#xa0;: non chiffrée, le serveur ne propose pas HTTPS</translation>
    </message>
    <message>
        <source>The account remembered before, %1, is used again at the next start.</source>
        <translation>Le compte mémorisé auparavant, %1, sera de nouveau utilisé au prochain démarrage.</translation>
    </message>
    <message>
        <source>You will be asked for the account at the next start.</source>
        <translation>Le compte vous sera demandé au prochain démarrage.</translation>
    </message>
    <message>
        <source>Password not stored</source>
        <translation>Mot de passe non enregistré</translation>
    </message>
    <message>
        <source>The password could not be stored safely, so the account was not remembered. It is used until the program ends.</source>
        <translation>Le mot de passe n’a pas pu être enregistré de manière sûre, le compte n’a donc pas été mémorisé. Il reste utilisé jusqu’à la fermeture du programme.</translation>
    </message>
    <message>
        <source>Password not removed</source>
        <translation>Mot de passe non supprimé</translation>
    </message>
    <message>
        <source>The account is no longer remembered, but its password could not be removed from the keyring. It is removed when you clear &quot;Remember me&quot; again.</source>
        <translation>Le compte n’est plus mémorisé, mais son mot de passe n’a pas pu être supprimé du trousseau de clés. Il le sera quand vous décocherez de nouveau «&#xa0;Se souvenir de moi&#xa0;».</translation>
    </message>
    <message>
        <source>Settings not saved</source>
        <translation>Paramètres non enregistrés</translation>
    </message>
    <message>
        <source>The changes are used until the program ends.</source>
        <translation>Les modifications s’appliquent jusqu’à la fermeture du programme.</translation>
    </message>
    <message>
        <source>Waiting for KWallet to give the password...</source>
        <translation>En attente du mot de passe de KWallet...</translation>
    </message>
    <message>
        <source>Waiting for the keyring to give the password...</source>
        <translation>En attente du mot de passe du trousseau...</translation>
    </message>
    <message>
        <source>The stored password has not come from the keyring. Type the password, or answer the keyring&apos;s prompt and try again.</source>
        <translation>Le trousseau n’a pas donné le mot de passe enregistré. Tapez le mot de passe, ou répondez à la demande du trousseau et réessayez.</translation>
    </message>
    <message>
        <source>Password not read</source>
        <translation>Mot de passe non lu</translation>
    </message>
    <message>
        <source>Saving: waiting for KWallet and its window...</source>
        <translation>Enregistrement&#xa0;: en attente de KWallet et de sa fenêtre...</translation>
    </message>
    <message>
        <source>Saving: waiting for the keyring and its prompt...</source>
        <translation>Enregistrement&#xa0;: en attente du trousseau et de sa demande...</translation>
    </message>
</context>
<context>
    <name>SaveFailure</name>
    <message>
        <source>Locked by another copy of the program</source>
        <translation>Verrouillé par une autre instance du programme</translation>
    </message>
</context>
<context>
    <name>SecretStore</name>
    <message>
        <source>The keyring holds no such entry.</source>
        <translation>Le trousseau de clés ne contient pas cette entrée.</translation>
    </message>
    <message>
        <source>The keyring did not answer in time.</source>
        <translation>Le trousseau de clés n’a pas répondu à temps.</translation>
    </message>
    <message>
        <source>The settings file could not be written.</source>
        <translation>Impossible d’écrire le fichier de paramètres.</translation>
    </message>
    <message>
        <source>The keyring reported an error.</source>
        <translation>Le trousseau de clés a signalé une erreur.</translation>
    </message>
    <message>
        <source>KWallet holds no such entry.</source>
        <translation>KWallet ne contient pas cette entrée.</translation>
    </message>
    <message>
        <source>KWallet is not available in this desktop session.</source>
        <translation>KWallet n’est pas disponible dans cette session de bureau.</translation>
    </message>
    <message>
        <source>No keyring is available in this desktop session.</source>
        <translation>Aucun trousseau de clés n’est disponible dans cette session de bureau.</translation>
    </message>
    <message>
        <source>KWallet&apos;s prompt was cancelled, so it stayed closed.</source>
        <translation>La demande de KWallet a été annulée&#xa0;; il est donc resté fermé.</translation>
    </message>
    <message>
        <source>The keyring&apos;s prompt was cancelled, so it stayed locked.</source>
        <translation>La demande du trousseau de clés a été annulée&#xa0;; il est donc resté verrouillé.</translation>
    </message>
    <message>
        <source>KWallet is closed.</source>
        <translation>KWallet est fermé.</translation>
    </message>
    <message>
        <source>The keyring is locked.</source>
        <translation>Le trousseau de clés est verrouillé.</translation>
    </message>
    <message>
        <source>KWallet did not answer in time.</source>
        <translation>KWallet n’a pas répondu à temps.</translation>
    </message>
    <message>
        <source>KWallet reported an error.</source>
        <translation>KWallet a signalé une erreur.</translation>
    </message>
</context>
<context>
    <name>SettingsStore</name>
    <message>
        <source>The settings could not be saved to %1: %2.</source>
        <translation>Impossible d’enregistrer les paramètres dans %1&#xa0;: %2.</translation>
    </message>
</context>
<context>
    <name>ShellIcon</name>
    <message>
        <source>&amp;Restore</source>
        <translation>&amp;Restaurer</translation>
    </message>
    <message>
        <source>Mi&amp;nimize</source>
        <translation>Réd&amp;uire</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Fermer</translation>
    </message>
</context>
<context>
    <name>StatusDocument</name>
    <message>
        <source>The answer declares a document type with declarations of its own, which a status answer never holds</source>
        <translation>La réponse déclare un type de document avec ses propres déclarations, ce que ne contient jamais une réponse d’état</translation>
    </message>
    <message>
        <source>The answer holds a declaration, which a status answer never holds</source>
        <translation>La réponse contient une déclaration, ce que ne contient jamais une réponse d’état</translation>
    </message>
    <message>
        <source>An element of the answer has more than %1 attributes</source>
        <translation>Un élément de la réponse a plus de %1 attributs</translation>
    </message>
    <message>
        <source>The answer nests elements more than %1 deep</source>
        <translation>La réponse imbrique des éléments sur plus de %1 niveaux</translation>
    </message>
    <message>
        <source>The answer is larger than %1 bytes</source>
        <translation>La réponse dépasse %1&#xa0;octets</translation>
    </message>
    <message>
        <source>%1 (line %2, column %3)</source>
        <translation>%1 (ligne %2, colonne %3)</translation>
    </message>
</context>
<context>
    <name>TrayPresenter</name>
    <message>
        <source>My Ostrel Inbox</source>
        <translation>Ma boîte de réception Ostrel</translation>
    </message>
    <message>
        <source>Options...</source>
        <translation>Options…</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Quitter</translation>
    </message>
    <message>
        <source>No notification area (system tray) was found within 10 seconds; the Ostrel mail icon will appear as soon as one starts.</source>
        <translation>Aucune zone de notification trouvée en 10&#xa0;secondes&#xa0;; l’icône du courrier Ostrel apparaîtra dès qu’une zone de notification démarrera.</translation>
    </message>
    <message>
        <source>Mail is not checked: tick &quot;Check Mail&quot;.</source>
        <translation>Cochez «&#xa0;Relever le courrier&#xa0;».</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Shows in the notification area when new mail reaches your Ostrel account.
Its settings are in %1;
starting it again brings up the running copy&apos;s window.</source>
        <translation>Signale dans la zone de notification l’arrivée de nouveau courrier sur votre compte Ostrel.
Ses paramètres se trouvent dans %1&#xa0;;
le relancer affiche la fenêtre de l’instance déjà lancée.</translation>
    </message>
    <message>
        <source>Displays this help and exits.</source>
        <translation>Afficher cette aide et quitter.</translation>
    </message>
    <message>
        <source>Displays the version and exits.</source>
        <translation>Afficher la version et quitter.</translation>
    </message>
    <message>
        <source>Unexpected argument &apos;%1&apos;.</source>
        <translation>Argument inattendu «&#xa0;%1&#xa0;».</translation>
    </message>
    <message>
        <source>already running with the settings file %1</source>
        <translation>déjà en cours d’exécution avec le fichier de paramètres %1</translation>
    </message>
    <message>
        <source>The name that keeps one copy running with the settings file %1 is held by a process that does not answer as a copy of this program: starting all the same.</source>
        <translation>Le nom qui réserve une seule instance au fichier de paramètres %1 est détenu par un processus qui ne répond pas comme une instance de ce programme&#xa0;: démarrage malgré tout.</translation>
    </message>
    <message>
        <source>Ostrel Mail Notifier</source>
        <translation>Notificateur de courrier Ostrel</translation>
    </message>
    <message>
        <source>Keeps the settings in FILE in place of the usual file, and the password under a keyring entry of its own.</source>
        <translation>Conserver les paramètres dans FICHIER au lieu du fichier habituel, et le mot de passe sous une entrée du trousseau de clés qui lui est propre.</translation>
    </message>
    <message>
        <source>FILE</source>
        <translation>FICHIER</translation>
    </message>
    <message>
        <source>The settings file has no name.</source>
        <translation>Le fichier de paramètres n’a pas de nom.</translation>
    </message>
</context>
</TS>
