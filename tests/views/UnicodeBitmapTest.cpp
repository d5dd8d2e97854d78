// One character drawn large: the single preview of the character map.
#include "views/UnicodeBitmap.h"

#include <QImage>
#include <gtest/gtest.h>

TEST(UnicodeBitmap, SquareImageOfTheRequestedSize) {
    QSize extent;
    const QImage empty = GetUnicodeBitmap(u'A', 102, extent);
    EXPECT_EQ(empty.size(), QSize(102, 102));
    const QImage a = GetUnicodeBitmap(u'W', 102, extent, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(a.size(), QSize(102, 102));
    EXPECT_GT(extent.width(), 0);
    EXPECT_LE(extent.height(), 102);
    // Something dark was drawn.
    bool ink = false;
    for (int y = 0; y < a.height() && !ink; ++y)
        for (int x = 0; x < a.width() && !ink; ++x)
            ink = qGray(a.pixel(x, y)) < 128;
    EXPECT_TRUE(ink);
}
