#include "windows/popup/PopupGeometry.h"

#include <gtest/gtest.h>

using namespace PopupGeometry;

TEST(PopupGeometry, TheNoticeIsCentredWithItsRectangleRoundedHalfToEven)
{
    struct Case {
        double width;
        double height;
        TextRect rect;
        double drawX;
    };
    const Case cases[] = {
        {1500, 195, {495, 440, 1995, 635}, 495},
        {1485, 195, {502, 440, 1988, 635}, 502.5}, // 502.5 and 1987.5 both go to even
        {1515, 195, {488, 440, 2002, 635}, 487.5}, // 487.5 and 2002.5 both go to even
        {0, 0, {1245, 440, 1245, 440}, 1245},      // the empty notice
        {2700, 210, {-105, 440, 2595, 650}, -105}, // wider than the design's box (which widens)
        {1500, 187.5, {495, 440, 1995, 628}, 495}, // 627.5
    };
    for (const Case& c : cases) {
        const NoticeLayout layout = layoutNotice(c.width, c.height);
        EXPECT_EQ(layout.rect, c.rect) << c.width;
        EXPECT_EQ(layout.drawPoint, QPointF(c.drawX, 440)) << c.width;
    }
}

TEST(PopupGeometry, ANoticeWiderThanTheBoxWidensTheBoxAndTheWindowLeftwards)
{
    // Width of the notice, with the frame and padding beside it; the box's and the window's.
    const struct {
        double text, chrome, picture, form, left;
    } cases[] = {
        {1500, 180, 2490, 2500, 12760}, // fits: the design's sizes
        {2310, 180, 2490, 2500, 12760}, // fits exactly
        {2400, 180, 2580, 2590, 12670}, // wider: the right edge stays 100 twips inside
        {4000, 180, 4180, 4190, 11070},
    };
    for (const auto& c : cases) {
        const double picture = pictureWidthFor(c.text, c.chrome);
        EXPECT_EQ(picture, c.picture) << c.text;
        EXPECT_EQ(formWidthFor(picture), c.form) << c.text;
        EXPECT_EQ(formLeft(1024, 15, formWidthFor(picture)), c.left) << c.text;
        // Centred in the wider box, the notice starts inside its frame.
        const NoticeLayout layout = layoutNotice(c.text, 195, picture);
        EXPECT_GE(layout.rect.left, c.chrome / 2 - 1) << c.text;
        EXPECT_LE(layout.rect.right, picture - c.chrome / 2 + 1) << c.text;
    }
}

TEST(PopupGeometry, TheWindowSitsInTheWorkAreasCornerAndGrowsUpward)
{
    // A 1024 x 740 work area at 15 twips per pixel.
    EXPECT_EQ(formLeft(1024, 15), 12760);
    EXPECT_EQ(formTop(740, 15, 0), 11000);
    EXPECT_EQ(formTop(740, 15, 200), 10800);
    EXPECT_EQ(formTop(740, 15, 2000), 9000);
    // No work area known: off the screen, up and left.
    EXPECT_EQ(formLeft(0, 15), -2600);
    EXPECT_EQ(formTop(0, 15, 200), -300);
    // 120 dots per inch.
    EXPECT_EQ(formLeft(1280, 12), 12760);
}

TEST(PopupGeometry, SlideHeights)
{
    EXPECT_EQ(slideUpHeights(),
              (QList<int>{0, 200, 400, 600, 800, 1000, 1200, 1400, 1600, 1800, 2000}));
    EXPECT_EQ(slideDownHeights(),
              (QList<int>{2010, 1810, 1610, 1410, 1210, 1010, 810, 610, 410, 210, 10}));
}

TEST(PopupGeometry, PointerCoordinatesAreRoundedHalfToEvenAndHeldWithin16Bits)
{
    const std::pair<double, qint16> cases[] = {
        {0, 0},           {502.5, 502},     {503.5, 504},     {-0.5, 0},
        {-1.5, -2},       {32767, 32767},   {32767.4, 32767}, {40000, 32767},
        {-32768, -32768}, {-45000, -32768}, {-1e12, -32768},  {1e12, 32767},
    };
    for (const auto& [twips, kept] : cases)
        EXPECT_EQ(keptCoordinate(twips), kept) << twips;
}

TEST(PopupGeometry, AClickOpensTheInboxOnlyInsideTheTextRectangleEdgesIncluded)
{
    const TextRect rect = layoutNotice(1500, 195).rect; // 495, 440, 1995, 635
    struct Case {
        int x;
        int y;
        bool opens;
    };
    const Case cases[] = {
        {1000, 500, true},                    // inside
        {1995, 635, true},                    // right and bottom edges
        {495, 440, true},                     // left and top edges
        {1996, 635, false},                   // one twip further right
        {1995, 636, false},                   // one twip lower
        {494, 500, false},                    // one twip left
        {1000, 439, false},                   // just above
        {0, 0, false},                        // before any pointer move
        {keptCoordinate(-45000), 500, false}, // after a drag far left
    };
    for (const Case& c : cases)
        EXPECT_EQ(opensInbox(rect, c.x, c.y), c.opens) << c.x << "," << c.y;
}

TEST(PopupGeometry, ThePopupGoesToTheEdgeWhereThePanelIs)
{
    const QRect screen(0, 0, 1280, 800);
    struct Case {
        const char* panel;
        QRect workArea;
        Anchor anchor; // right, bottom, top, from the top
    };
    const Case cases[] = {
        {"bottom", {0, 0, 1280, 776}, {1280, 776, 0, false}},
        {"top", {0, 27, 1280, 773}, {1280, 800, 27, true}},
        {"left", {48, 0, 1232, 800}, {1280, 800, 0, false}},
        {"right", {0, 0, 1232, 800}, {1232, 800, 0, false}},
        {"none", {0, 0, 1280, 800}, {1280, 800, 0, false}},
        {"top and bottom, the bottom one taller", {0, 24, 1280, 736}, {1280, 760, 24, false}},
        {"top and bottom, the top one taller", {0, 40, 1280, 736}, {1280, 776, 40, true}},
        {"top and bottom, as tall", {0, 24, 1280, 752}, {1280, 776, 24, false}},
        {"top, with a left panel", {48, 27, 1232, 773}, {1280, 800, 27, true}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(anchorFor(screen, c.workArea), c.anchor) << c.panel;

    // A second screen to the right and lower down: its own edges count.
    EXPECT_TRUE(anchorFor(QRect(1280, 100, 1024, 768), QRect(1280, 130, 1024, 738)).fromTop);
    EXPECT_FALSE(anchorFor(QRect(1280, 100, 1024, 768), QRect(1280, 100, 1024, 740)).fromTop);
    // No screen known: all zeros, at the bottom as before.
    EXPECT_EQ(anchorFor(QRect(), QRect()), Anchor{});
}

TEST(PopupGeometry, UnderATopPanelTheTopStaysAndTheWindowGrowsDownward)
{
    const Anchor top{1024, 740, 30, true};
    EXPECT_EQ(formLeft(top.workAreaRight, 15), 12760); // the same right-hand margin
    for (int height : slideUpHeights() + slideDownHeights())
        EXPECT_EQ(formTop(top, 15, height), 15 * 30 + 100) << height; // 100 twips below
    EXPECT_EQ(formTop(top, 12, 2000), 12 * 30 + 100);

    // Above a bottom panel the bottom edge stays, as it always did.
    const Anchor bottom{1024, 740, 0, false};
    EXPECT_EQ(formTop(bottom, 15, 0), 11000);
    EXPECT_EQ(formTop(bottom, 15, 2000), 9000);
}

TEST(PopupGeometry, ThePopupComesUpOnTheScreenThatHoldsTheTray)
{
    const ScreenArea left{{0, 0, 1280, 800}, {0, 0, 1280, 800}};
    const ScreenArea leftCut{{0, 0, 1280, 800}, {0, 0, 1280, 776}};
    const ScreenArea right{{1280, 0, 1024, 768}, {1280, 0, 1024, 768}};
    const ScreenArea rightCut{{1280, 0, 1024, 768}, {1280, 27, 1024, 741}};
    const QRect onRight(2280, 5, 22, 22);
    const QRect onLeft(1250, 780, 22, 22);
    struct Case {
        const char* what;
        QList<ScreenArea> screens;
        qsizetype primary;
        QRect icon;
        qsizetype chosen;
    };
    const Case cases[] = {
        {"the icon's screen", {leftCut, right}, 0, onRight, 1},
        {"the icon's screen, primary or not", {left, rightCut}, 1, onLeft, 0},
        {"no icon: the screen a panel cuts", {left, rightCut}, 0, {}, 1},
        {"no icon, both cut: the primary", {leftCut, rightCut}, 1, {}, 1},
        {"no icon, none cut: the primary", {left, right}, 1, {}, 1},
        {"an icon off every screen: as with none", {left, rightCut}, 0, {5000, 5, 22, 22}, 1},
        {"one screen", {leftCut}, 0, {}, 0},
        {"a primary out of range: the first", {left, right}, 7, {}, 0},
        {"no screen", {}, 0, onLeft, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(trayScreen(c.screens, c.primary, c.icon), c.chosen) << c.what;
}
