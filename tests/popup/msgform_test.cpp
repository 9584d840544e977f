#include "core/settings/GlobalVar.h"
#include "support/Desktop.h"
#include "support/SpokenLanguage.h"
#include "support/TextFitChecks.h"
#include "windows/popup/MsgForm.h"
#include "windows/popup/PopupAnnouncer.h"
#include "windows/popup/ReadableColour.h"
#include "windows/toolkit/Twips.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>

#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace
{

// The window's place as the X server has it.
QRect xGeometry(const QWidget* window)
{
    QProcess xwininfo;
    xwininfo.start("xwininfo", {"-id", QString::number(window->winId())});
    xwininfo.waitForFinished();
    const QString info = QString::fromUtf8(xwininfo.readAllStandardOutput());
    auto field = [&](const char* name) {
        const QRegularExpression re(QString(name) + R"(:\s+(-?\d+))");
        return re.match(info).captured(1).toInt();
    };
    return QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
                 field("Height"));
}

void xdotool(const QStringList& arguments)
{
    QProcess::execute("xdotool", arguments);
}

// Gives a window the focus the way a window manager does on a click.
void focusAsWindowManager(const QWidget* window)
{
    xdotool({"windowfocus", "--sync", QString::number(window->winId())});
}

void movePointer(QPoint global)
{
    xdotool({"mousemove", "--sync", QString::number(global.x()), QString::number(global.y())});
}

// Counts the releases the box has seen, so a test knows its click was handled.
struct ReleaseCounter : QObject {
    int releases = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease)
            ++releases;
        return false;
    }
};

class MsgFormTest : public ::testing::Test
{
protected:
    MsgFormTest() { state.sMailMessage = "You have 3 new messages."; }
    // A test that stops early leaves no popup behind for the next.
    ~MsgFormTest() override { qDeleteAll(forms); }

    // A popup loaded and shown the way a check does it, with every slide step recorded.
    MsgForm* showPopup()
    {
        auto* form = new MsgForm(state.sMailMessage, [this] { ++inboxOpenings; });
        forms.append(form);
        clock.start();
        form->setStepObserver([this, form](int height) {
            heights.append(height);
            stepTimes.append(clock.elapsed());
            bottoms.append(form->geometry().y() + form->geometry().height());
            // What the screen shows halfway up the first slide.
            if (height == 1000 && midSlide.isNull())
                midSlide = QGuiApplication::primaryScreen()
                               ->grabWindow(0, form->x(), form->y(), form->width(), form->height())
                               .toImage();
        });
        form->load();
        form->present();
        return form;
    }

    // A point of the notice box in its twips, on the screen.
    static QPoint onScreen(const MsgForm* form, double x, double y)
    {
        const QWidget* box = form->picture();
        return box->mapToGlobal(box->contentsRect().topLeft() +
                                QPoint(int(x / Twips::perPixelX()), int(y / Twips::perPixelY())));
    }

    GlobalVar state;
    int inboxOpenings = 0;
    QList<int> heights;
    QList<qint64> stepTimes; // when each step was painted, in ms since the popup was loaded
    QElapsedTimer clock;
    QList<int> bottoms;
    QImage midSlide;
    QList<QPointer<MsgForm>> forms;
};

bool waitUntilClosed(const QPointer<MsgForm>& form)
{
    return QTest::qWaitFor([&] { return form.isNull(); }, 20000);
}

} // namespace

TEST_F(MsgFormTest, SlidesUpInTheWorkAreasCornerOpensTheInboxFromItsTextAndClosesByItself)
{
    const QRect workArea = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(workArea, QRect(0, 0, 1280, 776)) << "the test desktop leaves a 24 px panel";
    ASSERT_EQ(Twips::perPixelX(), 15);
    ASSERT_EQ(Twips::perPixelY(), 15);

    // A font in which the notice fits the design's box with its margins: the design's sizes.
    // (The test desktop's own font needs a wider box: the notice-fitting tests below.)
    const DesktopFont font(QFont(QApplication::font().family(), 8));
    QPointer<MsgForm> form = showPopup();
    EXPECT_EQ(heights, (QList<int>{0, 200, 400, 600, 800, 1000, 1200, 1400, 1600, 1800, 2000}));
    // The bottom edge stays 100 twips above the work area's: 11540 twips, pixel 769.
    for (int i = 1; i < bottoms.size(); ++i)
        EXPECT_EQ(bottoms[i], 769) << heights[i];

    // Left 16600 twips, top 11540 - 2000, 2500 x 2000 twips.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    EXPECT_EQ(xGeometry(form), QRect(1107, 636, 167, 133));
    EXPECT_EQ(form->picture()->geometry(), QRect(0, 0, 166, 133));
    QProcess xprop;
    xprop.start("xprop", {"-id", QString::number(form->winId()), "_NET_WM_STATE"});
    xprop.waitForFinished();
    const QByteArray states = xprop.readAllStandardOutput();
    EXPECT_TRUE(states.contains("_NET_WM_STATE_SKIP_TASKBAR")) << states.constData();
    EXPECT_TRUE(states.contains("_NET_WM_STATE_ABOVE")) << states.constData();
    EXPECT_STREQ(form->metaObject()->className(), "MsgForm")
        << "the class style sheets and assistive tools see";

    // The slide is seen as it happens: halfway up, the top of the notice box is on the screen.
    ASSERT_FALSE(midSlide.isNull());
    EXPECT_EQ(midSlide.pixelColor(midSlide.width() / 2, 10),
              form->picture()->palette().color(QPalette::Button));

    QTest::qWait(300);
    EXPECT_TRUE(QFile::exists(Desktop::screenshot("popup-shown")));

    ReleaseCounter counter;
    form->picture()->installEventFilter(&counter);
    const PopupGeometry::TextRect text = form->textRect();
    EXPECT_EQ(text.top, 440);

    // Above the text: nothing.
    movePointer(onScreen(form, (text.left + text.right) / 2, 200));
    xdotool({"click", "1"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return counter.releases == 1; }, 5000));
    EXPECT_EQ(inboxOpenings, 0);

    // On the text: the inbox, and the popup stays.
    movePointer(onScreen(form, (text.left + text.right) / 2, (text.top + text.bottom) / 2));
    xdotool({"click", "1"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return counter.releases == 2; }, 5000));
    EXPECT_EQ(inboxOpenings, 1);
    EXPECT_TRUE(form->isVisible());

    // Pressed on the text and dragged off to the left edge of the screen: the pointer is still
    // followed, and letting go out there is no click.
    xdotool({"mousedown", "1"});
    movePointer(QPoint(0, onScreen(form, 0, text.top).y()));
    xdotool({"mouseup", "1"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return counter.releases == 3; }, 5000));
    EXPECT_EQ(
        form->keptPointer().x(),
        PopupGeometry::keptCoordinate(
            -form->picture()->mapToGlobal(form->picture()->contentsRect().topLeft()).x() * 15.0));
    EXPECT_EQ(inboxOpenings, 1);

    ASSERT_TRUE(waitUntilClosed(form));
    EXPECT_EQ(heights,
              (QList<int>{0,    200,  400,  600,  800,  1000, 1200, 1400, 1600, 1800, 2000,
                          2010, 1810, 1610, 1410, 1210, 1010, 810,  610,  410,  210,  10}));
    for (int i = 1; i < bottoms.size(); ++i)
        EXPECT_EQ(bottoms[i], 769) << heights[i];
}

TEST_F(MsgFormTest, StaysUpFiveSecondsAfterRisingThenLeaves)
{
    // The design's figures, not the form's constants: a longer or shorter stay fails here.
    constexpr qint64 stayMs = 5000;
    constexpr qint64 slideMs = 11 * 15; // eleven steps, 15 ms apart
    // What a loaded machine (and the sanitizers) may add to a timer and to painting the slide.
    constexpr qint64 leewayMs = 1500;

    QPointer<MsgForm> form = showPopup();
    QElapsedTimer risen;
    risen.start();
    ASSERT_EQ(heights.size(), 11) << "fully up";
    QTest::qWait(stayMs - 500);
    EXPECT_TRUE(form && form->isVisible()) << "still up 4.5 s after rising";
    EXPECT_EQ(heights.size(), 11) << "and not yet sliding down";
    const qint64 goneBy = stayMs + slideMs + leewayMs;
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.isNull(); }, int(goneBy - risen.elapsed())))
        << "gone within " << goneBy << " ms of rising";
    ASSERT_EQ(heights.size(), 22) << "it slid down before it closed";
    EXPECT_LE(stepTimes[11] - stepTimes[10], stayMs + leewayMs) << "the slide back starts";
}

TEST_F(MsgFormTest, ActivationFromAnotherOfTheProgramsWindowsReplaysTheSlide)
{
    QWidget mainWindow;
    mainWindow.setGeometry(100, 100, 300, 200);
    mainWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mainWindow));
    mainWindow.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&mainWindow));

    QPointer<MsgForm> form = showPopup();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    EXPECT_EQ(heights.size(), 11);

    // From the main window to the popup: it slides up again from 0.
    focusAsWindowManager(form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    EXPECT_EQ(heights.size(), 22);
    EXPECT_EQ(heights.mid(11), heights.mid(0, 11));

    // Another application in between: no activation of the program's own.
    QProcess otherApplication;
    otherApplication.start("xev", {"-geometry", "200x100+50+50"});
    QProcess search;
    search.start("xdotool", {"search", "--sync", "--onlyvisible", "--name", "Event Tester"});
    search.waitForFinished();
    const QString other = QString::fromUtf8(search.readAllStandardOutput()).split('\n').first();
    ASSERT_FALSE(other.isEmpty());
    xdotool({"windowfocus", "--sync", other});
    ASSERT_TRUE(QTest::qWaitFor([] { return QGuiApplication::focusWindow() == nullptr; }, 5000));
    focusAsWindowManager(form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    EXPECT_EQ(heights.size(), 22);

    otherApplication.kill();
    otherApplication.waitForFinished();

    ASSERT_TRUE(waitUntilClosed(form));
    EXPECT_EQ(heights.size(), 33);
}

TEST_F(MsgFormTest, ASecondAnnouncementBringsBackThePopupWithItsFirstNotice)
{
    int openings = 0;
    PopupAnnouncer announcer(state.sMailMessage, [&] { ++openings; });
    announcer.announce();
    QPointer<MsgForm> first = announcer.popup();
    ASSERT_TRUE(first);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(first));
    const PopupGeometry::TextRect firstText = first->textRect();
    const QImage firstLook = first->picture()->grab().toImage();
    int steps = 0;
    first->setStepObserver([&](int) { ++steps; });

    state.sMailMessage = "You have 1234567 new messages.";
    announcer.announce();
    EXPECT_EQ(announcer.popup(), first);
    EXPECT_EQ(first->textRect(), firstText);
    EXPECT_EQ(first->picture()->grab().toImage(), firstLook);
    // No other window of the program was active: the popup just stays where it is.
    EXPECT_EQ(steps, 0);

    // Announced while the user works in another window of the program: it slides up again.
    QWidget mainWindow;
    mainWindow.setGeometry(100, 100, 300, 200);
    mainWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mainWindow));
    mainWindow.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&mainWindow));
    announcer.announce();
    EXPECT_EQ(steps, 11);

    // Once it has closed, the next announcement loads a new one with the notice of the day.
    ASSERT_TRUE(waitUntilClosed(first));
    EXPECT_EQ(announcer.popup(), nullptr);
    announcer.announce();
    ASSERT_TRUE(announcer.popup());
    EXPECT_GT(announcer.popup()->textRect().right - announcer.popup()->textRect().left,
              firstText.right - firstText.left);
    EXPECT_EQ(openings, 0);
}

namespace
{

QString screenshotPath(const QString& name)
{
    const QString dir = QCoreApplication::applicationDirPath() + "/../test-screenshots";
    QDir().mkpath(dir);
    return QDir(dir).absoluteFilePath(name + ".png");
}

QString scaleSuffix()
{
    const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR");
    return scale.isEmpty() ? QString() : "-scale-" + scale;
}

} // namespace

TEST_F(MsgFormTest, TheNoticeFitsWhateverTheFontAndScale)
{
    for (const char* locale : {"en_US", "de_DE", "fr_FR"}) {
        const SpokenLanguage language(locale);
        for (const NamedFont& desktop : desktopFonts()) {
            const DesktopFont font(desktop.font);
            for (const int count : {1, 3, 1234567}) {
                // The notice as the check words it in this language.
                const QString notice = QCoreApplication::translate(
                    "MailChecker", "You have %n new messages.", nullptr, count);
                state.sMailMessage = notice;
                auto* form = new MsgForm(state.sMailMessage, [] {});
                forms.append(form);
                form->load();
                auto* box = qobject_cast<QLabel*>(form->picture());
                ASSERT_NE(box, nullptr);
                const QString what =
                    QString("%1 %2: %3").arg(language.code(), desktop.name, notice);
                const int textWidth = box->fontMetrics().horizontalAdvance(notice);
                const QRect inside = box->contentsRect();
                const PopupGeometry::TextRect text = form->textRect();
                // The whole notice lies inside the box's frame, and the click area with it.
                EXPECT_LE(textWidth, inside.width()) << qPrintable(what);
                EXPECT_GE(text.left, Twips::toPixelsX(0)) << qPrintable(what);
                EXPECT_LE(text.right, box->width() * Twips::perPixelX()) << qPrintable(what);
                EXPECT_LE(text.bottom, box->height() * Twips::perPixelY()) << qPrintable(what);
                // The window keeps its 10 twips of blue beside the box, and its right edge 100
                // twips inside the work area's.
                EXPECT_EQ(form->width() - box->width(),
                          Twips::toPixelsX(2500) - Twips::toPixelsX(2490))
                    << qPrintable(what);
                const QRect workArea = QGuiApplication::primaryScreen()->availableGeometry();
                EXPECT_NEAR(form->geometry().right() + 1,
                            workArea.right() + 1 - Twips::toPixelsX(100), 1)
                    << qPrintable(what);
                // Where the design's box is wide enough for the notice, drawn a frame's width
                // right of the box's centre, and 60 twips of margin on either side, it keeps
                // the design's size.
                if (textWidth + 4 * box->frameWidth() + 2 * Twips::toPixelsX(60) <=
                    Twips::toPixelsX(2490)) {
                    EXPECT_EQ(box->width(), Twips::toPixelsX(2490)) << qPrintable(what);
                }
                ASSERT_TRUE(box->grab().save(screenshotPath(QString("popup-notice-%1-%2-%3%4")
                                                                .arg(language.code(), desktop.name)
                                                                .arg(count)
                                                                .arg(scaleSuffix()))));
            }
        }
    }
}

TEST_F(MsgFormTest, OnADarkDesktopTheNoticeStaysReadable)
{
    // Blue on a light face as designed; on a dark face, the palette's link colour where it
    // reads, else its text colour.
    QPalette light = QApplication::palette();
    light.setColor(QPalette::Button, QColor(239, 239, 239));
    QPalette dark = light;
    dark.setColor(QPalette::Button, QColor(53, 53, 53));
    dark.setColor(QPalette::ButtonText, QColor(238, 238, 236));
    dark.setColor(QPalette::WindowText, QColor(238, 238, 236));
    dark.setColor(QPalette::Link, QColor(53, 132, 228)); // Adwaita dark: too dim on the face
    QPalette darkWithLightLink = dark;
    darkWithLightLink.setColor(QPalette::Link, QColor(120, 174, 237));
    const struct {
        const char* name;
        QPalette palette;
        QColor expected;
    } cases[] = {
        {"light", light, QColor(0, 0, 255)},
        {"dark", dark, QColor(238, 238, 236)},
        {"dark-light-link", darkWithLightLink, QColor(120, 174, 237)},
    };
    const QPalette before = QApplication::palette();
    for (const auto& c : cases) {
        QApplication::setPalette(c.palette);
        auto* form = new MsgForm(state.sMailMessage, [] {});
        forms.append(form);
        form->load();
        const QImage look = form->picture()->grab().toImage();
        ASSERT_TRUE(look.save(screenshotPath(QString("popup-palette-%1").arg(c.name))));
        // The underline is drawn in the notice's colour, solid across the text.
        const PopupGeometry::TextRect text = form->textRect();
        const QPoint middle = form->picture()->contentsRect().topLeft() +
                              QPoint(int((text.left + text.right) / 2 / Twips::perPixelX()), 0);
        bool underlined = false;
        for (int y = middle.y() + int(text.top / Twips::perPixelY()); y < look.height(); ++y)
            underlined |= look.pixelColor(middle.x(), y) == c.expected;
        EXPECT_TRUE(underlined) << c.name;
        EXPECT_GE(ReadableColour::contrast(c.expected, c.palette.color(QPalette::Button)), 4.5)
            << c.name;
    }
    QApplication::setPalette(before);
}

TEST_F(MsgFormTest, TheNoticeKeepsAMarginFromBothBordersInEveryLanguageAndFont)
{
    // Where the notice is drawn, found from the picture: the columns that hold its blue.
    const auto inkColumns = [](const QImage& look, const QRect& inside) {
        int first = -1;
        int last = -1;
        for (int x = inside.left(); x <= inside.right(); ++x)
            for (int y = inside.top(); y <= inside.bottom(); ++y) {
                const QColor c = look.pixelColor(x, y);
                if (c.blue() > c.red() + 60 && c.blue() > c.green() + 60) {
                    first = first < 0 ? x : first;
                    last = x;
                    break;
                }
            }
        return std::pair{first, last};
    };
    const QPalette before = QApplication::palette();
    QPalette light = before;
    light.setColor(QPalette::Button, QColor(239, 239, 239));
    QApplication::setPalette(light);
    for (const char* locale : {"en_US", "de_DE", "fr_FR"}) {
        const SpokenLanguage language(locale);
        for (const NamedFont& desktop : desktopFonts()) {
            const DesktopFont font(desktop.font);
            for (const int count : {1, 3, 12, 88, 100, 999}) {
                state.sMailMessage = QCoreApplication::translate(
                    "MailChecker", "You have %n new messages.", nullptr, count);
                const QString what =
                    QString("%1 %2: %3").arg(language.code(), desktop.name, state.sMailMessage);
                auto* form = new MsgForm(state.sMailMessage, [] {});
                forms.append(form);
                form->load();
                auto* box = qobject_cast<QLabel*>(form->picture());
                ASSERT_NE(box, nullptr);
                const QImage look = box->grab().toImage();
                // Inside the frame, the notice's ink keeps clear of both borders by a few
                // pixels: the full stop is there, and nothing touches the frame.
                const QRect inside = box->contentsRect();
                const auto [first, last] = inkColumns(look, inside);
                ASSERT_GE(first, 0) << qPrintable(what);
                const int margin = Twips::toPixelsX(45);
                EXPECT_GE(first - inside.left(), margin) << qPrintable(what);
                EXPECT_GE(inside.right() - last, margin) << qPrintable(what);
                // The underline, drawn the notice's whole width, ends where the text does.
                const int textWidth = box->fontMetrics().horizontalAdvance(state.sMailMessage);
                EXPECT_GE(last - first + 2, textWidth) << qPrintable(what);
                ASSERT_TRUE(look.save(screenshotPath(QString("popup-margin-%1-%2-%3")
                                                         .arg(language.code(), desktop.name)
                                                         .arg(count))));
            }
        }
    }
    QApplication::setPalette(before);
}
