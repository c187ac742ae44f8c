// The list of print pages: adding, finding the page under a point, copying
// and the one preview window a page may have.
#include "tools/print/PreviewRectangles.h"

#include <gtest/gtest.h>

namespace preview_rectangles_test {

namespace {

// Top and bottom are north values with top above bottom, as the cases use: top 5000, bottom 4000.
CMapRect Rect(int left, int top, int right, int bottom)
{
    CMapRect rect;
    rect.left = left;
    rect.top = top;
    rect.right = right;
    rect.bottom = bottom;
    return rect;
}

TEST(PreviewRectangles, HitTestTakesTheWestAndNorthEdgesOnly)
{
    CPreviewRectangles pages;
    pages.Add(Rect(1000, 5000, 2000, 4000), 2, false);
    pages.Add(Rect(2000, 5000, 3000, 4000), 2, true);
    pages.Add(Rect(1500, 5500, 2500, 4500), 2, false); // overlaps both: the first added wins
    struct Case {
        int north, east, expected;
    };
    // HitTest takes north then east. A point on a page's north or west edge is inside, on its
    // south or east edge outside: (4500, 2000) is on page 0's east edge and page 1's west edge, so
    // page 1; (4000, 1500) on page 0's south edge hits nothing. (4800, 2400) lies in pages 1 and 2
    // and gives 1, the earlier one.
    for (const Case& c : {Case{4500, 1500, 0}, Case{5000, 1000, 0}, Case{4500, 2000, 1}, Case{4000, 1500, -1},
                          Case{4001, 1999, 0}, Case{4500, 3000, -1}, Case{5001, 1400, -1}, Case{5200, 2000, 2},
                          Case{4800, 2400, 1}}) {
        EXPECT_EQ(pages.HitTest(c.north, c.east), c.expected) << c.north << ", " << c.east;
    }
    CPreviewRectangles none;
    EXPECT_EQ(none.HitTest(4500, 1500), -1);
}

TEST(PreviewRectangles, AddCopyAndPreviewWindows)
{
    CPreviewRectangles pages;
    pages.Add(Rect(1000, 5000, 2000, 4000), 2, false);
    pages.Add(Rect(2000, 5000, 3000, 4000), 1, true);
    ASSERT_EQ(pages.GetCount(), 2);
    EXPECT_EQ(pages.GetAt(1)->GetRect().gridKind, 1);
    EXPECT_TRUE(pages.GetAt(1)->IsLandscape());
    // The bottom-left corner comes as the bottom 4000, then the left 1000, the same
    // north-then-east order as HitTest.
    EXPECT_EQ(pages.GetAt(0)->GetRect().GetBottomLeft(), (CGroundPoint{4000, 1000}));
    // Indexes past either end give nullptr rather than a page.
    EXPECT_EQ(pages.GetAt(2), nullptr);
    EXPECT_EQ(pages.GetAt(-1), nullptr);
    EXPECT_EQ(pages.GetAt(0)->GetPreviewWindow(), nullptr);

    QWidget first;
    QWidget second;
    pages.SetPreviewWindow(0, &first);
    pages.SetPreviewWindow(1, &second);
    // Giving page 1 a window took the window away from page 0.
    EXPECT_EQ(pages.GetAt(0)->GetPreviewWindow(), nullptr) << "one page shows in a preview at a time";
    EXPECT_EQ(pages.GetAt(1)->GetPreviewWindow(), &second);

    CPreviewRectangles copy;
    copy.Add(Rect(0, 10, 10, 0), 2, false);
    // Copy replaces the page already there instead of appending, and takes over the preview
    // windows with new page objects.
    copy.Copy(pages);
    ASSERT_EQ(copy.GetCount(), 2);
    EXPECT_EQ(copy.GetAt(0)->GetRect(), pages.GetAt(0)->GetRect());
    EXPECT_EQ(copy.GetAt(1)->GetPreviewWindow(), &second);
    EXPECT_NE(copy.GetAt(1), pages.GetAt(1)) << "pages of its own";
    // Copying a list onto itself keeps its two pages.
    copy.Copy(copy);
    EXPECT_EQ(copy.GetCount(), 2);

    // Even an index with no page clears the window page 1 held.
    pages.SetPreviewWindow(7, &first);
    EXPECT_EQ(pages.GetAt(1)->GetPreviewWindow(), nullptr);
    {
        // The widget is destroyed at the end of this block, while page 0 still points at it.
        QWidget closed;
        pages.SetPreviewWindow(0, &closed);
    }
    EXPECT_EQ(pages.GetAt(0)->GetPreviewWindow(), nullptr) << "a closed window is forgotten";
    // Removing the original's pages leaves the copy's own pages in place.
    pages.RemoveAll();
    EXPECT_EQ(pages.GetCount(), 0);
    EXPECT_EQ(copy.GetCount(), 2);
}

} // namespace

} // namespace preview_rectangles_test
