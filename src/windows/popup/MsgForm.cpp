#include "windows/popup/MsgForm.h"

#include "desktop/display/WindowHints.h"

#include "windows/popup/ReadableColour.h"
#include "windows/toolkit/Twips.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <QWindow>

namespace
{
const QColor PureBlue(0, 0, 255);

// Room kept between the notice and the box's frame on either side, in twips: a notice that
// needs more widens the box rather than touching its borders.
constexpr double NoticeMargin = 60;

// What assistive tools see of the popup: a notification (which a screen reader speaks when it
// shows; a plain window it ignores) holding the notice as a line of text.
QAccessibleInterface* popupAccessible(const QString& className, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (className == QLatin1String("MsgForm"))
        return new QAccessibleWidget(widget, QAccessible::Notification);
    if (className == QLatin1String("NoticeBox"))
        return new QAccessibleWidget(widget, QAccessible::StaticText);
    return nullptr;
}

} // namespace

NoticeBox::~NoticeBox() = default;

MsgForm::MsgForm(const QString& notice, std::function<void()> openInbox)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_notice(notice), m_openInbox(std::move(openInbox))
{
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(popupAccessible);
        return true;
    }();
    Q_UNUSED(accessibleInstalled);
    setAttribute(Qt::WA_DeleteOnClose);
    // Closing itself must never end the program, whatever else is open.
    setAttribute(Qt::WA_QuitOnClose, false);
    // The popup comes up while the user works elsewhere: it must not take the keyboard away.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(QStringLiteral("Form1"));
    // The title is never shown; a screen reader says whose notification it is.
    setAccessibleName(QGuiApplication::applicationDisplayName());
    QPalette blue = palette();
    blue.setColor(QPalette::Window, PureBlue);
    setPalette(blue);
    setAutoFillBackground(true);

    m_picture1 = new NoticeBox(this);
    m_picture1->setObjectName(QStringLiteral("Picture1"));
    m_picture1->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    m_picture1->setBackgroundRole(QPalette::Button);
    m_picture1->setAutoFillBackground(true);
    m_picture1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_picture1->setMouseTracking(true);
    m_picture1->installEventFilter(this);

    m_timer1.setSingleShot(true);
    connect(&m_timer1, &QTimer::timeout, this, &MsgForm::stayOver);

    keepOutOfTaskbar(this);

    m_lastFocus = QGuiApplication::focusWindow();
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &MsgForm::focusWindowChanged);
}

MsgForm::~MsgForm() = default;

QWidget* MsgForm::picture() const
{
    return m_picture1;
}

void MsgForm::setStepObserver(std::function<void(int height)> observer)
{
    m_stepObserver = std::move(observer);
}

void MsgForm::load()
{
    using namespace PopupGeometry;
    const double tppX = Twips::perPixelX();
    const double tppY = Twips::perPixelY();
    // Measured as the toolkit measures, in whole pixels, then in twips. A notice wider than
    // the box in the desktop's font widens the box and the window rather than being cut.
    const QString notice = m_notice;
    const QFontMetrics metrics(m_picture1->font());
    const double textWidth = metrics.horizontalAdvance(notice) * tppX;
    // The notice is centred across the whole box but drawn inside its frame, so it stands one
    // frame's width right of centre: the box leaves room for the frame on both sides twice, and
    // for a margin on each side of the text.
    const double chrome = 4 * m_picture1->frameWidth() * tppX + 2 * NoticeMargin;
    const double pictureWidth = pictureWidthFor(textWidth, chrome);
    m_formWidth = formWidthFor(pictureWidth);
    m_picture1->setGeometry(Twips::toPixels(0, 0, pictureWidth, PictureHeight));
    const NoticeLayout layout = layoutNotice(textWidth, metrics.height() * tppY, pictureWidth);
    m_textRect = layout.rect;

    // Drawn once; the box keeps the drawing.
    QPixmap canvas(m_picture1->contentsRect().size());
    canvas.fill(Qt::transparent);
    {
        QFont underlined = m_picture1->font();
        underlined.setUnderline(true);
        QPainter painter(&canvas);
        painter.setFont(underlined);
        // Blue on the box's face, unless a dark desktop made the face too dark to read it.
        painter.setPen(ReadableColour::readableOn(m_picture1->palette().color(QPalette::Button),
                                                  PureBlue, m_picture1->palette()));
        const QPointF topLeft(layout.drawPoint.x() / tppX, layout.drawPoint.y() / tppY);
        painter.drawText(topLeft + QPointF(0, QFontMetricsF(underlined).ascent()), notice);
    }
    m_picture1->setPixmap(canvas);
    m_picture1->setAccessibleName(notice);
    m_picture1->repaint();

    // Beside the tray: on its screen, at the edge where its panel is. The work area is what the
    // panels leave free.
    const QList<QScreen*> screens = QGuiApplication::screens();
    QList<ScreenArea> areas;
    for (const QScreen* screen : screens)
        areas.append({screen->geometry(), screen->availableGeometry()});
    const qsizetype chosen =
        trayScreen(areas, screens.indexOf(QGuiApplication::primaryScreen()), m_trayGeometry);
    if (chosen >= 0)
        m_anchor = anchorFor(areas[chosen].geometry, areas[chosen].workArea);
    setHeight(0);
}

void MsgForm::present()
{
    const QWindow* focus = QGuiApplication::focusWindow();
    const bool slides = !m_shown || (focus && focus != windowHandle());
    const bool first = !m_shown;
    m_shown = true;
    show();
    raise();
    if (first) {
        // Told to assistive tools as the popup rises, without taking the keyboard.
        QAccessibleEvent alert(this, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
    if (slides)
        activated();
}

void MsgForm::focusWindowChanged(QWindow* now)
{
    const QPointer<QWindow> before = m_lastFocus;
    m_lastFocus = now;
    // Coming from another application, or back from a message box, is no activation.
    if (now && now == windowHandle() && before && before != now &&
        before->modality() == Qt::NonModal)
        activated();
}

void MsgForm::activated()
{
    slide(PopupGeometry::slideUpHeights());
    m_timer1.start(StayMs);
}

void MsgForm::stayOver()
{
    slide(PopupGeometry::slideDownHeights());
    hide();
    m_timer1.stop();
    close();
}

void MsgForm::slide(const QList<int>& heights)
{
    // The thread is held for the whole slide: no other event is handled until it ends.
    for (int height : heights) {
        setHeight(height);
        // The window system is not waited on to report the window shown, as that would take
        // handling events; painting goes straight to it instead.
        if (height > 0)
            setAttribute(Qt::WA_Mapped);
        repaint();
        if (m_stepObserver)
            m_stepObserver(height);
        QThread::msleep(StepPauseMs);
    }
}

void MsgForm::setHeight(int height)
{
    using namespace PopupGeometry;
    // Sizes convert as sizes, so the blue strip beside the box stays; the edge that stays put
    // converts as a position, so it does not wander while the height changes.
    const double left = formLeft(m_anchor.workAreaRight, Twips::perPixelX(), m_formWidth);
    const int heightPx = Twips::toPixelsY(height);
    const int edge = Twips::toPixelsY(formTop(m_anchor, Twips::perPixelY(), 0));
    setGeometry(Twips::toPixelsX(left), m_anchor.fromTop ? edge : edge - heightPx,
                Twips::toPixelsX(m_formWidth), heightPx);
}

bool MsgForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_picture1)
        return QWidget::eventFilter(watched, event);

    if (event->type() == QEvent::MouseMove) {
        // Also arrives while a button pressed on the box is held, wherever the pointer goes.
        const QPointF pos =
            static_cast<QMouseEvent*>(event)->position() - m_picture1->contentsRect().topLeft();
        m_pointerX = PopupGeometry::keptCoordinate(pos.x() * Twips::perPixelX());
        m_pointerY = PopupGeometry::keptCoordinate(pos.y() * Twips::perPixelY());
    } else if (event->type() == QEvent::MouseButtonRelease) {
        // A click is a press and a release on the box; its own position does not count.
        const auto* release = static_cast<QMouseEvent*>(event);
        if (release->button() == Qt::LeftButton &&
            m_picture1->rect().contains(release->position().toPoint()) &&
            PopupGeometry::opensInbox(m_textRect, m_pointerX, m_pointerY) && m_openInbox)
            m_openInbox();
    }
    return QWidget::eventFilter(watched, event);
}
