#pragma once

#include <QMainWindow>

#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

struct GlobalVar;
class CheckScheduler;
class SettingsStore;

// The small "Ostrel Mail Check" window where the person turns timed checks on and sets their
// interval, with the Tools menu. Hidden most of the time: closing or minimising it only puts it
// away, and a double click on the tray icon brings it back.
//
// Most runs never show it, so its controls and menus are built (and their captions fitted) the
// first time it shows: until then the interval and "Check Mail" live here, and start-up loads no
// fonts for a window nobody sees. The empty client area is there from the start as the tray
// icon control's host.
class MainWindow final : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainWindow)

public:
    // Built by name, `Actions{.openInbox = ..., .openOptions = ..., .exit = ...}`: the callbacks
    // share a type, so a list without names would take two swapped ones without a word.
    struct Actions {
        std::function<void()> openInbox;
        std::function<void()> openOptions;
        std::function<void()> exit;
    };

    // iMinCheckTime is the shared state's smallest interval, read when the person presses Ok.
    MainWindow(const QString& iMinCheckTime, SettingsStore& settings, CheckScheduler& scheduler,
               Actions actions);
    ~MainWindow() override;

    // Builds the controls and menus now; showing the window does it by itself.
    void ensureControls();
    bool controlsBuilt() const { return m_text1 != nullptr; }

    // The interval box, which the scheduler reads; each change of its text is told to it.
    QString intervalText() const;
    void setIntervalText(const QString& text);
    // "Check Mail" from a stored whole number: 0 clears it, 1 checks it; false for other text.
    bool setCheckMailFromText(const QString& text);
    bool checkMail() const;

    // Where the tray icon control shows its box: the client area, with or without the controls.
    QWidget* client() const { return centralWidget(); }

    void minimise();
    // Back from the tray: restored, shown and activated.
    void restore();

    void setVisible(bool visible) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void createControls();
    void createMenus();
    void confirmInterval();
    void cancel();

    const QString& m_minCheckTime;
    SettingsStore& m_settings;
    CheckScheduler& m_scheduler;
    Actions m_actions;
    bool m_placed = false;
    // What the controls show once they are built; until then the one copy.
    QString m_intervalText = QStringLiteral("0");
    bool m_checkMail = false;

    QGroupBox* m_frame1 = nullptr;
    QCheckBox* m_check1 = nullptr;
    QLabel* m_label1 = nullptr;
    QLineEdit* m_text1 = nullptr;
    QPushButton* m_btnOk = nullptr;
    QPushButton* m_btnCancel = nullptr;
};
