// SPDX-License-Identifier: GPL-3.0-or-later
// The rectangle's hit test, half-open at its right and bottom edges.
#include "base/rect.h"
#include <gtest/gtest.h>
// Checks that the left and top edges belong to a rectangle and x = 33, its right edge, does not.
TEST(Rect, HalfOpen)
{
    Rect r{10, 10, 33, 33};
    EXPECT_TRUE(pointInRect(10, 10, r));
    EXPECT_FALSE(pointInRect(33, 10, r));
}
