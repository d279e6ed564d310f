#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "runtime/BraceNotation.h"
#include "runtime/EmptyString.h"
#include "runtime/Rect.h"
#include "runtime/Size.h"

using namespace talvik2d;

namespace {

void expectRectEq(const Rect& r, float x, float y, float w, float h, const std::string& what = "") {
    EXPECT_EQ(r.origin.x, x) << what;
    EXPECT_EQ(r.origin.y, y) << what;
    EXPECT_EQ(r.size.width, w) << what;
    EXPECT_EQ(r.size.height, h) << what;
}

} // namespace

TEST(Size, ArithmeticAndZero) {
    EXPECT_EQ(Size::ZERO.width, 0);
    EXPECT_EQ(Size::ZERO.height, 0);
    const Size a(3, 4), b(1, 0.5f);
    const Size sum = a + b, diff = a - b, times = a * 2, over = a / 4;
    EXPECT_TRUE(sum.equals(Size(4, 4.5f)));
    EXPECT_TRUE(diff.equals(Size(2, 3.5f)));
    EXPECT_TRUE(times.equals(Size(6, 8)));
    EXPECT_TRUE(over.equals(Size(0.75f, 1)));
    const Size byZero = a / 0.0f;
    EXPECT_TRUE(std::isinf(byZero.width));
    EXPECT_TRUE(std::isnan((Size(0, 1) / 0.0f).width));
    Size s;
    s.setSize(7, -2);
    EXPECT_TRUE(s.equals(Size(7, -2)));
}

TEST(Size, EqualsWithinFloatEpsilon) {
    struct Case {
        Size a, b;
        bool equal;
    };
    const Case cases[] = {
        // Near 1 a float cannot hold 1 + 1e-7: it rounds to 1 + FLT_EPSILON, which is not equal.
        {{1, 1}, {1 + 1e-7f, 1}, false},
        {{0.25f, 1}, {0.25f + 1e-7f, 1}, true}, // a difference of 3 ulps, below FLT_EPSILON
        {{0.25f, 1}, {0.25f + 2e-7f, 1}, false},
        {{1, 1}, {1 + 2e-7f, 1}, false},
        {{0, 0}, {0, FLT_EPSILON / 2}, true},
        {{0, 0}, {0, FLT_EPSILON}, false},
        {{5, 5}, {5, 5}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.equals(c.b), c.equal) << c.b.width << "x" << c.b.height;
        EXPECT_EQ(c.b.equals(c.a), c.equal);
    }
}

TEST(Rect, EdgesAndEquality) {
    const Rect r(10, 20, 30, 40);
    EXPECT_EQ(r.getMinX(), 10);
    EXPECT_EQ(r.getMinY(), 20);
    EXPECT_EQ(r.getMaxX(), 40);
    EXPECT_EQ(r.getMaxY(), 60);
    EXPECT_TRUE(Rect(Vec2(10, 20), Size(30, 40)).equals(r));
    Rect set;
    set.setRect(10, 20, 30, 40);
    EXPECT_TRUE(set.equals(r));
    EXPECT_TRUE(Rect::ZERO.equals(Rect()));
    expectRectEq(Rect::ZERO, 0, 0, 0, 0);

    struct Case {
        Rect a, b;
        bool equal;
    };
    const Case cases[] = {
        {r, {10 + FLT_EPSILON / 2, 20, 30, 40}, true}, // 10 + a tiny amount is still 10
        {Rect::ZERO, {FLT_EPSILON / 2, -FLT_EPSILON / 2, FLT_EPSILON / 4, FLT_EPSILON / 4}, true},
        {Rect::ZERO, {FLT_EPSILON, 0, 0, 0}, false},
        {Rect::ZERO, {0, -FLT_EPSILON, 0, 0}, false},
        {Rect::ZERO, {0, 0, FLT_EPSILON, 0}, false},
        {Rect::ZERO, {0, 0, 0, -FLT_EPSILON}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.equals(c.b), c.equal) << c.b.origin.x << "," << c.b.origin.y << " " << c.b.size.width;
        EXPECT_EQ(c.b.equals(c.a), c.equal);
    }

    // Negative sizes are kept: the maximum edge lies below the minimum.
    const Rect negative(5, 5, -2, -3);
    EXPECT_EQ(negative.getMaxX(), 3);
    EXPECT_EQ(negative.getMaxY(), 2);
}

TEST(Rect, ContainsPointIncludesAllEdges) {
    const Rect r(0, 0, 10, 5);
    struct Case {
        Vec2 p;
        bool inside;
    };
    const Case cases[] = {
        {{5, 2.5f}, true},
        {{0, 0}, true},
        {{10, 5}, true}, // right and top edges belong to it
        {{10, 0}, true},
        {{0, 5}, true},
        {{std::nextafter(10.0f, 11.0f), 2}, false},
        {{5, std::nextafter(5.0f, 6.0f)}, false},
        {{std::nextafter(0.0f, -1.0f), 2}, false},
        {{5, -0.001f}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(r.containsPoint(c.p), c.inside) << c.p.x << "," << c.p.y;

    // A negative size contains nothing, not even its origin.
    for (const Rect& empty : {Rect(5, 5, -2, 3), Rect(5, 5, 2, -3), Rect(5, 5, -2, -3)}) {
        for (const Vec2& p : {Vec2(5, 5), Vec2(4, 4), Vec2(6, 6), Vec2(4, 6), Vec2(3, 2)})
            EXPECT_FALSE(empty.containsPoint(p)) << p.x << "," << p.y;
    }
}

TEST(Rect, IntersectsRectCountsTouchingAsOverlap) {
    const Rect a(0, 0, 10, 10);
    struct Case {
        const char* name;
        Rect b;
        bool hit;
    };
    const Case cases[] = {
        {"overlap", {5, 5, 10, 10}, true},
        {"inside", {2, 2, 1, 1}, true},
        {"around", {-5, -5, 20, 20}, true},
        {"shared right edge", {10, 0, 5, 10}, true},
        {"shared top edge", {0, 10, 10, 5}, true},
        {"shared left edge", {-5, 3, 5, 2}, true},
        {"corner only", {10, 10, 5, 5}, true},
        {"corner only, below left", {-5, -5, 5, 5}, true},
        {"gap to the right", {10.001f, 0, 5, 10}, false},
        {"gap above", {0, std::nextafter(10.0f, 11.0f), 5, 5}, false},
        {"gap below", {0, -6, 5, 5}, false},
        {"gap to the left", {-6, 0, 5, 5}, false},
        {"diagonal gap", {11, 11, 2, 2}, false},
        {"zero size on the edge", {10, 5, 0, 0}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(a.intersectsRect(c.b), c.hit) << c.name;
        EXPECT_EQ(c.b.intersectsRect(a), c.hit) << c.name << " (swapped)";
    }
}

// ---- Brace notation ----

TEST(BraceNotation, SplitBracedComponents) {
    struct Case {
        std::string text;
        bool ok;
        std::vector<std::string> items;
    };
    const Case cases[] = {
        {"{3,4}", true, {"3", "4"}},
        {"  {1.5, -2}  ", true, {"1.5", " -2"}}, // pieces are not trimmed
        {"junk{a,b}more}", true, {"a", "b"}},    // only the first group counts
        {"", false, {}},
        {"{}", false, {}},
        {"{3}", false, {}},
        {"{3,}", false, {}},
        {"{,4}", false, {}},
        {"{1,2,3}", false, {}},
        {"{1,2,}", false, {}},
        {"3,4", false, {}},
        {"}3,4{", false, {}},
        {"{{3,4}}", false, {}},
        {"{3,4", false, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> items = {"stale"};
        EXPECT_EQ(splitBracedComponents(c.text, items), c.ok) << c.text;
        EXPECT_EQ(items, c.items) << c.text; // cleared on failure
    }
}

TEST(BraceNotation, ParsePointAndSize) {
    struct Case {
        std::string text;
        float x, y;
    };
    const Case cases[] = {
        {"{3,4}", 3, 4},
        {"  {1.5, -2}  ", 1.5f, -2},
        {"{0.123456789,1}", 0.1234567f, 1}, // read to the seventh decimal only
        {"{1e2,3abc}", 100, 3},             // conversion stops at the first character that cannot go on
        {"{x,4}", 0, 4},
        {"{3}", 0, 0},
        {"{3,}", 0, 0},
        {"{,4}", 0, 0},
        {"{1,2,3}", 0, 0},
        {"3,4", 0, 0},
        {"}3,4{", 0, 0},
        {"{{3,4}}", 0, 0},
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        const Vec2 p = parsePointString(c.text);
        EXPECT_EQ(p.x, c.x) << c.text;
        EXPECT_EQ(p.y, c.y) << c.text;
        const Size s = parseSizeString(c.text);
        EXPECT_EQ(s.width, c.x) << c.text;
        EXPECT_EQ(s.height, c.y) << c.text;
    }
    const Size s = parseSizeString("{10,20}");
    EXPECT_EQ(s.width, 10);
    EXPECT_EQ(s.height, 20);
}

TEST(BraceNotation, ParseRect) {
    struct Case {
        std::string text;
        float x, y, w, h;
    };
    const Case cases[] = {
        {"{{0,0},{64,32}}", 0, 0, 64, 32},
        {"{{1.5,-2},{3.25,4}}", 1.5f, -2, 3.25f, 4},
        {" {{ 1, 2 } , { 3, 4 }} tail", 1, 2, 3, 4},
        {"{{0,0},{64,32}", 0, 0, 0, 0}, // only two closing braces
        {"{{1,2},{3}}", 0, 0, 0, 0},
        {"{{1,2}{3,4}}", 0, 0, 0, 0}, // no comma after the point
        {"{{1,2},{3,4,5}}", 0, 0, 0, 0},
        {"{1,2},{3,4}}", 0, 0, 0, 0},     // content "1,2},{3,4" has no valid point group
        {"}}}{{1,2},{3,4}}", 0, 0, 0, 0}, // the third closing brace comes before the opening one
        {"1,2,3,4", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
    };
    for (const Case& c : cases) expectRectEq(parseRectString(c.text), c.x, c.y, c.w, c.h, c.text);
}

TEST(BraceNotation, SharedEmptyStringIsEmpty) { EXPECT_TRUE(EMPTY_STRING.empty()); }
