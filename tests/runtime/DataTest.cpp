#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "runtime/Data.h"

using talvik2d::Data;

TEST(Data, CopyOwnsItsBytesAndEmptyCopyIsNull) {
    const unsigned char src[3] = {1, 2, 3};
    Data d;
    d.copy(src, 3);
    ASSERT_EQ(d.getSize(), 3);
    EXPECT_NE(d.getBytes(), src);
    EXPECT_EQ(std::memcmp(d.getBytes(), src, 3), 0);
    d.copy(src, 0);
    EXPECT_TRUE(d.isNull());
    EXPECT_EQ(d.getBytes(), nullptr);
    Data copied(Data::Null);
    EXPECT_TRUE(copied.isNull());
}

TEST(Data, MoveTransfersAndAssignmentFreesPrevious) {
    Data a;
    a.copy(reinterpret_cast<const unsigned char*>("abcd"), 4);
    unsigned char* bytes = a.getBytes();
    Data b(std::move(a));
    EXPECT_EQ(b.getBytes(), bytes);
    EXPECT_TRUE(a.isNull());
    Data c;
    c.copy(reinterpret_cast<const unsigned char*>("xy"), 2);
    c = std::move(b); // frees "xy" (checked by the sanitizer build)
    EXPECT_EQ(c.getBytes(), bytes);
    EXPECT_EQ(c.getSize(), 4);
    EXPECT_TRUE(b.isNull());
    c = std::move(c);
    EXPECT_EQ(c.getSize(), 4);
}

TEST(Data, FastSetAdoptsAndTakeBufferReleasesOwnership) {
    auto* buf = static_cast<unsigned char*>(std::malloc(5));
    Data d;
    d.fastSet(buf, 5);
    EXPECT_EQ(d.getBytes(), buf);
    ssize_t size = 0;
    unsigned char* taken = d.takeBuffer(&size);
    EXPECT_EQ(taken, buf);
    EXPECT_EQ(size, 5);
    EXPECT_TRUE(d.isNull());
    std::free(taken);
}

TEST(Data, CopyFromItsOwnBytes) {
    Data d;
    d.copy(reinterpret_cast<const unsigned char*>("abcdef"), 6);
    d.copy(d.getBytes() + 2, 3); // the source is freed by the copy; it must be read first
    ASSERT_EQ(d.getSize(), 3);
    EXPECT_EQ(std::memcmp(d.getBytes(), "cde", 3), 0);
    d = static_cast<const Data&>(d);
    EXPECT_EQ(d.getSize(), 3);
}
