// Boxes, rays, planes and the frustum, and the byte reader of binary bundles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "mesh3d/BundleReader.h"
#include "mesh3d/OBB.h"
#include "mesh3d/Ray.h"
#include "scene/graph/AABB.h"
#include "scene/graph/Plane.h"

using namespace talvik2d;

namespace boundstest {

void expectVec(const Vec3& actual, const Vec3& expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

const Vec3 kEmptyMin(99999, 99999, 99999);
const Vec3 kEmptyMax(-99999, -99999, -99999);

struct BoxCase {
    const char* name;
    std::function<void()> check;
};

TEST(BoundsTest, BoxRayAndPlaneCases) {
    const AABB unit(Vec3(0, 0, 0), Vec3(1, 1, 1));
    const BoxCase cases[] = {
        {"an empty box holds the finite sentinels",
         [] {
             AABB box;
             expectVec(box._min, kEmptyMin, "min");
             expectVec(box._max, kEmptyMax, "max");
             AABB grown(Vec3(1, 2, 3), Vec3(4, 5, 6));
             grown.reset();
             expectVec(grown._min, kEmptyMin, "reset min");
             expectVec(grown.getCenter(), Vec3(0, 0, 0), "centre of the empty box");
         }},
        {"merging an empty box changes nothing; merging into one copies",
         [&] {
             AABB box = unit;
             box.merge(AABB());
             expectVec(box._min, unit._min, "min");
             expectVec(box._max, unit._max, "max");
             AABB empty;
             empty.merge(unit);
             expectVec(empty._min, unit._min, "copied min");
             expectVec(empty._max, unit._max, "copied max");
         }},
        {"the empty box meets no box and contains no point within the sentinels",
         [&] {
             const AABB empty;
             EXPECT_FALSE(empty.intersects(unit));
             EXPECT_FALSE(unit.intersects(empty));
             EXPECT_FALSE(empty.containsPoint(Vec3(0, 0, 0)));
             EXPECT_FALSE(empty.containsPoint(Vec3(99998, -99998, 5)));
         }},
        {"a box grown from empty by one point is that point",
         [] {
             AABB box;
             const Vec3 p(3, -4, 5);
             box.includePoints(&p, 1);
             expectVec(box._min, p, "min");
             expectVec(box._max, p, "max");
             EXPECT_TRUE(box.containsPoint(p));
             box.includePoints(&p, 0);
             box.includePoints(&p, -3);
             expectVec(box._max, p, "a count of 0 or less adds nothing");
         }},
        {"points beyond the sentinels do not replace them on the other side",
         [] {
             AABB box;
             const Vec3 far[2] = {Vec3(100000, 0, 0), Vec3(200000, 0, 0)};
             box.includePoints(far, 2);
             EXPECT_FLOAT_EQ(box._min.x, 99999);
             EXPECT_FLOAT_EQ(box._max.x, 200000);
         }},
        {"boxes sharing a face, an edge or a corner intersect",
         [&] {
             EXPECT_TRUE(unit.intersects(AABB(Vec3(1, 0, 0), Vec3(2, 1, 1))));
             EXPECT_TRUE(unit.intersects(AABB(Vec3(1, 1, 0), Vec3(2, 2, 1))));
             EXPECT_TRUE(unit.intersects(AABB(Vec3(1, 1, 1), Vec3(2, 2, 2))));
             EXPECT_FALSE(unit.intersects(AABB(Vec3(1.01f, 0, 0), Vec3(2, 1, 1))));
             EXPECT_TRUE(unit.containsPoint(Vec3(1, 1, 1)));
             EXPECT_FALSE(unit.containsPoint(Vec3(1, 1, 1.001f)));
         }},
        {"corners come in their fixed order",
         [] {
             const AABB box(Vec3(1, 2, 3), Vec3(4, 5, 6));
             Vec3 c[8];
             box.getCorners(c);
             const Vec3 expected[8] = {Vec3(1, 5, 6), Vec3(1, 2, 6), Vec3(4, 2, 6), Vec3(4, 5, 6),
                                       Vec3(4, 5, 3), Vec3(4, 2, 3), Vec3(1, 2, 3), Vec3(1, 5, 3)};
             for (int i = 0; i < 8; ++i) expectVec(c[i], expected[i], "corner " + std::to_string(i));
         }},
        {"a rotated box spans its rotated corners",
         [] {
             AABB box(Vec3(0, 0, 0), Vec3(1, 2, 3));
             Mat4 turn;
             Mat4::createRotation(Vec3(0, 1, 0), static_cast<float>(M_PI / 2), &turn);
             box.transform(turn);
             // (x, z) becomes (z, -x)
             expectVec(box._min, Vec3(0, 0, -1), "min");
             expectVec(box._max, Vec3(3, 2, 0), "max");
         }},
        {"a ray from inside hits at once and leaves the distance",
         [&] {
             float distance = 42;
             EXPECT_TRUE(Ray(Vec3(0.5f, 0.5f, 0.5f), Vec3(0, 0, 1)).intersects(unit, &distance));
             EXPECT_FLOAT_EQ(distance, 42);
         }},
        {"a ray on a face pointing in hits at distance 0",
         [&] {
             float distance = 42;
             EXPECT_TRUE(Ray(Vec3(0.5f, 0.5f, 0), Vec3(0, 0, 1)).intersects(unit, &distance));
             EXPECT_FLOAT_EQ(distance, 0);
         }},
        {"a ray beyond the far side pointing away misses and writes 0",
         [&] {
             float distance = 42;
             EXPECT_FALSE(Ray(Vec3(0.5f, 0.5f, 2), Vec3(0, 0, 1)).intersects(unit, &distance));
             EXPECT_FLOAT_EQ(distance, 0);
         }},
        {"a ray hits the nearest face",
         [&] {
             float distance = 0;
             EXPECT_TRUE(Ray(Vec3(0.5f, 0.5f, -3), Vec3(0, 0, 2)).intersects(unit, &distance));
             EXPECT_FLOAT_EQ(distance, 3);
         }},
        {"a ray parallel to an axis outside the slab misses",
         [&] { EXPECT_FALSE(Ray(Vec3(2, 0.5f, -3), Vec3(0, 0, 1)).intersects(unit, nullptr)); }},
        {"a copied ray has a unit direction",
         [] {
             Ray ray;
             ray._direction.set(0, 3, 4);
             const Ray copy(ray);
             expectVec(copy._direction, Vec3(0, 0.6f, 0.8f), "direction");
         }},
        {"a ray meets a turned oriented box in the box's frame",
         [] {
             OBB box;
             box._center.set(10, 0, 0);
             box._xAxis.set(0, 1, 0);
             box._yAxis.set(-1, 0, 0);
             box._zAxis.set(0, 0, 1);
             box._extents.set(1, 2, 1);
             float distance = 0;
             // Along world x the box is 4 wide (its y extent), so the face is at x = 8.
             EXPECT_TRUE(Ray(Vec3(0, 0, 0), Vec3(1, 0, 0)).intersectsOBB(box, &distance));
             EXPECT_NEAR(distance, 8, 1e-4f);
             EXPECT_FALSE(Ray(Vec3(0, 1.5f, 0), Vec3(1, 0, 0)).intersectsOBB(box, nullptr));
         }},
        {"plane sides, the plane itself included",
         [] {
             const Plane plane(Vec3(0, 0, 2), 4); // z = 2
             EXPECT_EQ(plane.getSide(Vec3(0, 0, 3)), Plane::FRONT);
             EXPECT_EQ(plane.getSide(Vec3(5, 5, 1)), Plane::BEHIND);
             EXPECT_EQ(plane.getSide(Vec3(7, -1, 2)), Plane::ON_PLANE);
             EXPECT_EQ(plane.getSide(Vec3(0, 0, NAN)), Plane::ON_PLANE);
             expectVec(plane.getNormal(), Vec3(0, 0, 1), "normal");
             EXPECT_FLOAT_EQ(plane.getDistance(), 2);
         }},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.check();
    }
}

// ---- the byte reader

struct ReadCase {
    const char* name;
    int64_t skip; // bytes consumed first
    size_t size;
    size_t count;
    int64_t result;
    int64_t position; // afterwards
};

TEST(BundleReaderTest, ReadsCountWholeElementsOnly) {
    char bytes[20];
    for (int i = 0; i < 20; ++i) bytes[i] = static_cast<char>(i + 1);
    // 10 bytes left from position 10.
    const ReadCase cases[] = {
        {"three of 4 with 10 bytes left: two whole, the torn rest consumed", 10, 4, 3, 2, 20},
        {"two of 4 with 8 bytes left", 12, 4, 2, 2, 20},
        {"exactly what is left", 10, 5, 2, 2, 20},
        {"at the end", 20, 4, 1, 0, 20},
        {"size 0 copies nothing", 10, 0, 7, 7, 10},
        {"a product that overflows", 10, SIZE_MAX / 2, 4, 0, 10},
        {"less than one element", 18, 4, 1, 0, 20},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        BundleReader reader;
        reader.init(bytes, 20);
        ASSERT_TRUE(reader.seek(c.skip, 0));
        char out[64];
        std::memset(out, 0x7F, sizeof(out));
        EXPECT_EQ(reader.read(out, c.size, c.count), c.result);
        EXPECT_EQ(reader.tell(), c.position);
        const size_t copied = static_cast<size_t>(c.result) * c.size;
        if (c.size > 0 && copied > 0) {
            EXPECT_EQ(std::memcmp(out, bytes + c.skip, copied), 0);
        }
        if (copied < sizeof(out)) {
            EXPECT_EQ(out[copied], 0x7F) << "nothing of a torn element is written";
        }
    }
    BundleReader unset;
    char out[4];
    EXPECT_EQ(unset.read(out, 1, 4), 0);
    EXPECT_FALSE(unset.seek(0, 0));
}

TEST(BundleReaderTest, StringsMatricesAndSeeks) {
    std::string data;
    auto word = [&data](uint32_t v) { data.append(reinterpret_cast<const char*>(&v), 4); };
    word(3);
    data += std::string("a\0b", 3);
    word(0);
    word(1000); // more than what is left
    data += "xy";

    BundleReader reader;
    reader.init(data.data(), static_cast<int64_t>(data.size()));
    EXPECT_EQ(reader.readString(), std::string("a\0b", 3));
    EXPECT_EQ(reader.readString(), "");
    EXPECT_EQ(reader.tell(), 11);
    EXPECT_EQ(reader.readString(), "");
    EXPECT_EQ(reader.tell(), 15) << "only the count is consumed";
    EXPECT_EQ(reader.readString(), "") << "2 bytes left";
    EXPECT_EQ(reader.tell(), static_cast<int64_t>(data.size()));

    EXPECT_TRUE(reader.seek(-4, 2));
    uint32_t last = 0;
    EXPECT_TRUE(reader.readValue(&last));
    EXPECT_EQ(std::memcmp(&last, data.data() + data.size() - 4, 4), 0);
    EXPECT_FALSE(reader.seek(0, 3));
    EXPECT_EQ(reader.tell(), static_cast<int64_t>(data.size())) << "an unknown origin keeps the position";
    EXPECT_FALSE(reader.seek(-1, 0)) << "before the start";
    EXPECT_FALSE(reader.seek(1, 2)) << "past the end";
    EXPECT_TRUE(reader.seek(0, 2));
    EXPECT_TRUE(reader.seek(-3, 1));
    EXPECT_EQ(reader.tell(), static_cast<int64_t>(data.size()) - 3);

    char matrixBytes[64] = {};
    float matrix[16];
    const struct {
        int64_t length;
        bool read;
    } matrices[] = {{64, true}, {63, false}, {60, false}};
    for (const auto& m : matrices) {
        reader.init(matrixBytes, m.length);
        EXPECT_EQ(reader.readMatrix(matrix), m.read) << m.length << " bytes";
    }
}

} // namespace boundstest
