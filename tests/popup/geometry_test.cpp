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
        {2700, 210, {-105, 440, 2595, 650}, -105}, // wider than the box: cut at its edges
        {1500, 187.5, {495, 440, 1995, 628}, 495}, // 627.5
    };
    for (const Case& c : cases) {
        const NoticeLayout layout = layoutNotice(c.width, c.height);
        EXPECT_EQ(layout.rect, c.rect) << c.width;
        EXPECT_EQ(layout.drawPoint, QPointF(c.drawX, 440)) << c.width;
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
