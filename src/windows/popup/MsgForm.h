#pragma once

#include "windows/popup/PopupGeometry.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

class QWindow;

// The popup's notice box: a label that shows the notice as a drawing. Assistive tools see it as
// text named by the notice, since a screen reader reads nothing of a picture.
class NoticeBox final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NoticeBox)

public:
    explicit NoticeBox(QWidget* parent) : QLabel(parent) {}
    ~NoticeBox() override;
};

// The small borderless window that announces new mail: it slides up out of the bottom-right
// corner of the work area (or down from its top-right corner when the panel is at the top), on
// the screen that holds the tray, stays five seconds, slides back and closes itself. A click on
// the notice opens the inbox. Assistive tools see it as a notification, which a screen reader
// speaks when it shows.
class MsgForm final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MsgForm)

public:
    static constexpr int StayMs = 5000;
    static constexpr int StepPauseMs = 15;

    MsgForm(const QString& notice, std::function<void()> openInbox);
    ~MsgForm() override;

    // Where the tray icon is on the screen, when the tray host tells it; set before load.
    void setTrayGeometry(const QRect& icon) { m_trayGeometry = icon; }
    // Takes the notice, draws it and places the window, still hidden and 0 high.
    void load();
    // Shows the window. The first showing slides it up; later ones do again only when another
    // of the program's windows was the active one, as when the popup is activated from there.
    void present();

    // Sees every step of a slide, with the window's height in twips, once it is painted.
    void setStepObserver(std::function<void(int height)> observer);

    PopupGeometry::TextRect textRect() const { return m_textRect; }
    PopupGeometry::Anchor anchor() const { return m_anchor; }
    QPoint keptPointer() const { return QPoint(m_pointerX, m_pointerY); }
    QWidget* picture() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void activated();
    void slide(const QList<int>& heights);
    void setHeight(int height);
    void stayOver();
    void focusWindowChanged(QWindow* now);

    const QString& m_notice; // the shared state's new-mail notice
    std::function<void()> m_openInbox;
    std::function<void(int)> m_stepObserver;
    NoticeBox* m_picture1 = nullptr;
    QTimer m_timer1;
    QPointer<QWindow> m_lastFocus;
    bool m_shown = false;

    QRect m_trayGeometry;
    // Kept from load to the end, all starting as zeros.
    PopupGeometry::Anchor m_anchor;
    PopupGeometry::TextRect m_textRect;
    double m_formWidth = PopupGeometry::FormWidth; // twips
    qint16 m_pointerX = 0;
    qint16 m_pointerY = 0;
};
