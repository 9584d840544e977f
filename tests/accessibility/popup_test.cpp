#include "core/settings/GlobalVar.h"
#include "windows/popup/MsgForm.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

// The new-mail popup as assistive tools get it in the process: what they are told as it rises,
// and what they find in it. Qt's bridge is on, as a running screen reader turns it on.

namespace
{

// What assistive tools are told, as the desktop's bridge would hear it.
QList<QPair<QPointer<QObject>, QAccessible::Event>>& heard()
{
    static QList<QPair<QPointer<QObject>, QAccessible::Event>> events;
    return events;
}

void hear(QAccessibleEvent* event)
{
    heard().append({event->object(), event->type()});
}

TEST(PopupForAssistiveTools, TellsOfTheNoticeAsTextWhenItRises)
{
    // The bridge is on once it has reached the desktop's accessibility bus.
    ASSERT_TRUE(QTest::qWaitFor([] { return QAccessible::isActive(); }, 20000));
    heard().clear();
    const QAccessible::UpdateHandler before = QAccessible::installUpdateHandler(hear);

    GlobalVar state;
    state.sMailMessage = "You have 12 new messages.";
    QPointer<MsgForm> form = new MsgForm(state.sMailMessage, [] {});
    form->load();
    form->present();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));

    // A notification named by the program, not a window named "Form1" round a picture.
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(form.data());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->role(), QAccessible::Notification);
    EXPECT_EQ(window->text(QAccessible::Name), QGuiApplication::applicationDisplayName());
    EXPECT_EQ(form->windowTitle(), "Form1") << "the title is the design's, never shown";
    QAccessibleInterface* notice = QAccessible::queryAccessibleInterface(form->picture());
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->role(), QAccessible::StaticText);
    EXPECT_EQ(notice->text(QAccessible::Name), "You have 12 new messages.");
    EXPECT_EQ(window->childCount(), 1);
    EXPECT_EQ(window->indexOfChild(notice), 0) << "the notice is what the popup holds";
    EXPECT_FALSE(notice->state().invisible);

    // Told as an alert once, when it first rises, and as shown; a second announcement of the
    // same popup tells nothing new.
    const auto count = [&](QAccessible::Event type) {
        int seen = 0;
        for (const auto& [object, what] : heard())
            seen += object == form && what == type;
        return seen;
    };
    EXPECT_EQ(count(QAccessible::Alert), 1);
    EXPECT_GE(count(QAccessible::ObjectShow), 1);
    form->present();
    EXPECT_EQ(count(QAccessible::Alert), 1);

    QAccessible::installUpdateHandler(before);
    delete form.data();
}

} // namespace
