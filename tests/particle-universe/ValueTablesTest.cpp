#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <memory>
#include <string>

#include "extensions/particle-universe/PUDynamicAttribute.h"
#include "extensions/particle-universe/PUScriptCompiler.h"
#include "extensions/particle-universe/PUScriptKeywords.h"
#include "extensions/particle-universe/PUScriptTranslator.h"
#include "runtime/RandomSource.h"

using namespace talvik2d;

namespace {

// The first property of "t {\n<line>\n}" compiled under a unique path.
const PUPropertyAbstractNode* propertyOf(const std::string& line) {
    static int n = 0;
    bool first = false;
    const PUAbstractNodeList* nodes = PUScriptCompiler::getInstance()->compileText(
        "t {\n" + line + "\n}\n", "mem/values/" + std::to_string(++n), first);
    if (!nodes) return nullptr;
    auto* object = static_cast<const PUObjectAbstractNode*>(nodes->front());
    return object->children.empty() || object->children.front()->kind != AN_PROPERTY
               ? nullptr
               : static_cast<const PUPropertyAbstractNode*>(object->children.front());
}

struct ReadCase {
    const char* value;
    bool floatOk;
    float f;
    bool intOk;
    int i;
    bool uintOk;
    unsigned int u;
};

TEST(Readers, ScanNumbersLikeTheFormattedScan) {
    const ReadCase cases[] = {
        {"1.5", true, 1.5f, true, 1, true, 1u},
        {"  7", true, 7.0f, true, 7, true, 7u},
        {"3abc", true, 3.0f, true, 3, true, 3u},
        {"-2", true, -2.0f, true, -2, true, 4294967294u}, // the unsigned scan wraps
        {"abc", false, 0, false, 0, false, 0},
        {".5", true, 0.5f, false, 0, false, 0},
        {"1e3", true, 1000.0f, true, 1, true, 1u},
    };
    for (const ReadCase& c : cases) {
        const PUPropertyAbstractNode* p = propertyOf(std::string("p ") + c.value);
        ASSERT_NE(p, nullptr) << c.value;
        const PUAbstractNode* atom = p->values.front();
        float f = 0;
        int i = 0;
        unsigned int u = 0;
        EXPECT_EQ(PUScriptTranslator::readFloat(atom, &f), c.floatOk) << c.value;
        if (c.floatOk) {
            EXPECT_FLOAT_EQ(f, c.f) << c.value;
        }
        EXPECT_EQ(PUScriptTranslator::readInt(atom, &i), c.intOk) << c.value;
        if (c.intOk) {
            EXPECT_EQ(i, c.i) << c.value;
        }
        EXPECT_EQ(PUScriptTranslator::readUInt(atom, &u), c.uintOk) << c.value;
        if (c.uintOk) {
            EXPECT_EQ(u, c.u) << c.value;
        }
    }
}

TEST(Readers, NumbersUseTheCLocaleWhateverTheProcessLocale) {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    // A locale with a decimal comma, when the machine has one; the reading must not change either way.
    const bool switched = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
    const PUPropertyAbstractNode* p = propertyOf("p 2.75");
    float f = 0;
    ASSERT_TRUE(PUScriptTranslator::readFloat(p->values.front(), &f));
    EXPECT_FLOAT_EQ(f, 2.75f);
    std::setlocale(LC_NUMERIC, saved.c_str());
    if (!switched) GTEST_LOG_(INFO) << "no decimal-comma locale installed; read checked in the C locale only";
}

TEST(Readers, OnlyAtomsRead) {
    const PUPropertyAbstractNode* p = propertyOf("p : 5");
    ASSERT_NE(p, nullptr);
    const PUAbstractNode* nested = p->values.front(); // the ":" property holding 5
    ASSERT_EQ(nested->kind, AN_PROPERTY);
    float f = 0;
    bool b = false;
    std::string s;
    EXPECT_FALSE(PUScriptTranslator::readFloat(nested, &f));
    EXPECT_FALSE(PUScriptTranslator::readBool(nested, &b));
    EXPECT_FALSE(PUScriptTranslator::readString(nested, &s));
}

TEST(Readers, BoolIsTrueOnlyForLowerCaseTrue) {
    const std::pair<const char*, bool> cases[] = {{"true", true}, {"TRUE", false}, {"yes", false}, {"1", false}};
    for (const auto& c : cases) {
        bool b = !c.second;
        ASSERT_TRUE(PUScriptTranslator::readBool(propertyOf(std::string("p ") + c.first)->values.front(), &b));
        EXPECT_EQ(b, c.second) << c.first;
    }
}

TEST(Readers, QuaternionTakesWFirst) {
    const PUPropertyAbstractNode* p = propertyOf("p 1 2 3 4");
    Quaternion q;
    ASSERT_TRUE(PUScriptTranslator::readQuaternion(p->values.begin(), p->values.end(), &q, 4));
    EXPECT_EQ(q.w, 1.0f);
    EXPECT_EQ(q.x, 2.0f);
    EXPECT_EQ(q.y, 3.0f);
    EXPECT_EQ(q.z, 4.0f);
}

struct CheckCase {
    const char* line;
    PUValueKind kind;
    bool passes;
};

TEST(CheckPropertyValues, CountsAndKinds) {
    const CheckCase cases[] = {
        {"p 1", VK_REAL, true},         {"p 1 2", VK_REAL, false},     {"p x", VK_REAL, false},
        {"p x", VK_BOOL, true},         {"p x y", VK_STRING, false},   {"p x", VK_STRING, true},
        {"p 1 2", VK_VECTOR3, false},   {"p 1 2 3", VK_VECTOR3, true}, {"p 1 2 3 4", VK_VECTOR3, false},
        {"p 1 x 3", VK_VECTOR3, false}, {"p 1 2", VK_VECTOR2, true},   {"p 1 2 3 4", VK_QUATERNION, true},
        {"p a b c", VK_COLOUR, true},   {"p a b", VK_COLOUR, false},   {"p 1 2 3 4 5", VK_COLOUR, false},
        {"p 7", VK_UINT, true},         {"p q", VK_INT, false},
    };
    for (const CheckCase& c : cases) {
        const PUPropertyAbstractNode* p = propertyOf(c.line);
        ASSERT_NE(p, nullptr) << c.line;
        EXPECT_EQ(PUScriptTranslator::checkPropertyValues(nullptr, p, 0, c.kind), c.passes)
            << c.line << " kind " << c.kind;
    }
    // Scripts never make a property without values (a lone word is an atom); one made in code fails every check.
    PUPropertyAbstractNode bare(nullptr);
    bare.name = "p";
    EXPECT_FALSE(PUScriptTranslator::checkPropertyValues(nullptr, &bare, 0, VK_STRING));
    EXPECT_FALSE(PUScriptTranslator::checkPropertyValues(nullptr, &bare, 0, VK_COLOUR));
    EXPECT_TRUE(PUScriptTranslator::checkMaxValueCount(nullptr, &bare, 0, 1));
    EXPECT_FALSE(PUScriptTranslator::hasValues(nullptr, &bare));
    EXPECT_FALSE(PUScriptTranslator::checkMaxValueCount(nullptr, propertyOf("p 1 2"), 0, 1));
    EXPECT_TRUE(PUScriptTranslator::checkValueCountRange(nullptr, propertyOf("p 1 2"), 0, 2, 3));
    EXPECT_FALSE(PUScriptTranslator::checkValueCountRange(nullptr, propertyOf("p 1"), 0, 2, 3));
}

struct RuleCase {
    const char* script;
    const char* path; // child indexes from the top node
    bool found;
};

// The object reached by walking the children at the given indexes.
PUAbstractNode* objectAt(const PUAbstractNodeList* nodes, const std::string& path) {
    PUAbstractNode* node = nodes->front();
    for (char c : path) {
        auto* object = static_cast<PUObjectAbstractNode*>(node);
        auto it = object->children.begin();
        std::advance(it, c - '0');
        node = *it;
    }
    return node;
}

TEST(FindTranslator, ClassWordAndParentRules) {
    const RuleCase cases[] = {
        {"system s {\n}\n", "", true},
        {"material m {\n}\n", "", true},
        {"system s {\n technique t {\n }\n}\n", "0", true},
        {"alias a {\n technique t {\n }\n}\n", "0", true},
        {"x s {\n technique t {\n }\n}\n", "0", false},
        {"system s {\n emitter Box {\n }\n}\n", "0", false},
        {"technique t {\n emitter Box {\n }\n}\n", "0", true},
        {"technique t {\n handler h {\n }\n}\n", "0", false},
        {"observer o {\n handler h {\n }\n}\n", "0", true},
        {"alias a {\n}\n", "", false},
        {"technique t {\n}\n", "", false},
    };
    int n = 0;
    for (const RuleCase& c : cases) {
        bool first = false;
        const PUAbstractNodeList* nodes =
            PUScriptCompiler::getInstance()->compileText(c.script, "mem/rules/" + std::to_string(++n), first);
        ASSERT_NE(nodes, nullptr) << c.script;
        PUScriptTranslator* translator = PUTranslateManager::getInstance()->findTranslator(objectAt(nodes, c.path));
        EXPECT_EQ(translator != nullptr, c.found) << c.script;
    }
}

TEST(DynamicAttributes, FixedRandomOscillateValues) {
    PUDynamicAttributeFixed fixed(4.0f);
    EXPECT_EQ(fixed.valueAt(100.0f), 4.0f);

    RandomSource::getEngine().seed(7);
    PUDynamicAttributeRandom equal;
    equal.setMinimum(2);
    equal.setMaximum(2);
    PUDynamicAttributeRandom reversed;
    reversed.setMinimum(5);
    reversed.setMaximum(1);
    float low = 9, high = -9;
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(equal.valueAt(0), 2.0f);
        const float v = reversed.valueAt(0);
        low = std::min(low, v);
        high = std::max(high, v);
    }
    EXPECT_GE(low, 1.0f);
    EXPECT_LE(high, 5.0f);
    EXPECT_LT(low, 1.5f); // the draws spread over the range
    EXPECT_GT(high, 4.5f);

    PUDynamicAttributeOscillate wave;
    EXPECT_NEAR(wave.valueAt(0.25f), 1.0f, 1e-6);
    wave.setWaveform(PUDynamicAttributeOscillate::SQUARE);
    EXPECT_NEAR(wave.valueAt(0.1f), std::sin(0.2 * M_PI), 1e-5);
    wave.setBase(10);
    wave.setAmplitude(2);
    wave.setWaveform(PUDynamicAttributeOscillate::SINE);
    EXPECT_NEAR(wave.valueAt(0.25f), 12.0f, 1e-5);
}

struct CurveCase {
    float x;
    float y;
};

TEST(DynamicAttributes, LinearCurveTable) {
    PUDynamicAttributeCurved curve;
    EXPECT_EQ(curve.valueAt(1.0f), 0.0f); // no points
    curve.addCurvePoint(0, 0);
    curve.addCurvePoint(1, 10);
    curve.addCurvePoint(3, 30);
    const CurveCase cases[] = {{0.5f, 5}, {2, 20}, {5, 30}, {-1, -10}, {1, 10}, {0, 0}};
    for (const CurveCase& c : cases) EXPECT_FLOAT_EQ(curve.valueAt(c.x), c.y) << c.x;
}

TEST(DynamicAttributes, EqualKeyTimesGiveTheNearerKey) {
    PUDynamicAttributeCurved curve;
    curve.addCurvePoint(1, 10);
    curve.addCurvePoint(1, 20);
    curve.addCurvePoint(2, 30);
    EXPECT_FLOAT_EQ(curve.valueAt(0.5f), 10.0f); // the segment (1, 10) to (1, 20) has no width
    EXPECT_FALSE(std::isnan(curve.valueAt(0.5f)));
    EXPECT_FLOAT_EQ(curve.valueAt(1.5f), 25.0f);
}

TEST(DynamicAttributes, ScriptOrderKeptUntilCloned) {
    PUDynamicAttributeCurved curve;
    curve.addCurvePoint(1, 10);
    curve.addCurvePoint(0, 0);
    // In script order: the first point with x > 0.5 is (1, 10), the first point, so the segment runs to (0, 0).
    EXPECT_FLOAT_EQ(curve.valueAt(0.5f), 5.0f);
    EXPECT_FLOAT_EQ(curve.range(), 0.0f);
    std::unique_ptr<PUDynamicAttribute, void (*)(PUDynamicAttribute*)> copy(
        curve.clone(), [](PUDynamicAttribute* a) { a->release(); });
    auto* sorted = static_cast<PUDynamicAttributeCurved*>(copy.get());
    ASSERT_EQ(sorted->controlPoints().size(), 2u);
    EXPECT_EQ(sorted->controlPoints()[0].x, 0.0f);
    EXPECT_FLOAT_EQ(sorted->range(), 1.0f);
    EXPECT_FLOAT_EQ(sorted->valueAt(0.25f), 2.5f);
}

TEST(DynamicAttributes, CopyOnlyBetweenSameKinds) {
    PUDynamicAttributeRandom random;
    random.setMinimum(3);
    random.setMaximum(3);
    PUDynamicAttributeFixed fixed(8.0f);
    random.copyAttributesTo(&fixed);
    EXPECT_EQ(fixed.valueAt(0), 8.0f);
    random.copyAttributesTo(nullptr);
    PUDynamicAttributeFixed other(1.0f);
    fixed.copyAttributesTo(&other);
    EXPECT_EQ(other.valueAt(0), 8.0f);
}

TEST(HermiteSpline, OpenAndClosedTangentsAndInterpolation) {
    PUHermiteSpline open;
    open.addPoint(Vec3(0, 0, 0));
    open.addPoint(Vec3(1, 1, 0));
    open.addPoint(Vec3(2, 0, 0));
    ASSERT_EQ(open.tangents.size(), 3u);
    EXPECT_EQ(open.tangents[0], Vec3(0.5f, 0.5f, 0));
    EXPECT_EQ(open.tangents[1], Vec3(1, 0, 0));
    EXPECT_EQ(open.tangents[2], Vec3(0.5f, -0.5f, 0));
    EXPECT_EQ(open.interpolate(0.5f), Vec3(1, 1, 0));
    EXPECT_EQ(open.interpolate(1.0f), Vec3(2, 0, 0));
    // Halfway along the first segment: h = (0.5, 0.5, 0.125, -0.125).
    const Vec3 mid = open.interpolateSegment(0, 0.5f);
    EXPECT_NEAR(mid.x, 0.5f * 1 + 0.125f * 0.5f - 0.125f * 1, 1e-5);
    EXPECT_NEAR(mid.y, 0.5f * 1 + 0.125f * 0.5f, 1e-5);

    PUHermiteSpline closed;
    closed.addPoint(Vec3(0, 0, 0));
    closed.addPoint(Vec3(1, 1, 0));
    closed.addPoint(Vec3(2, 0, 0));
    closed.addPoint(Vec3(0, 0, 0));
    // First: 0.5 x (p1 - p[n-2]); last: the first tangent.
    EXPECT_EQ(closed.tangents[0], Vec3(-0.5f, 0.5f, 0));
    EXPECT_EQ(closed.tangents[3], closed.tangents[0]);
}

TEST(DynamicAttributeScript, ObjectFormsBuildTheirKinds) {
    const char* script =
        "e {\n"
        " rate dyn_random {\n  min 2\n  max 2\n  control_point 0 1\n }\n"
        " rate dyn_curved_spline {\n  control_point 0 0\n  control_point 1 10\n  min 5\n }\n"
        " rate dyn_oscillate {\n  oscillate_type square\n  oscillate_base 3\n  oscillate_amplitude 0\n }\n"
        " rate dyn_other {\n  min 1\n }\n"
        "}\n";
    bool first = false;
    const PUAbstractNodeList* nodes = PUScriptCompiler::getInstance()->compileText(script, "mem/dyn", first);
    ASSERT_NE(nodes, nullptr);
    auto* object = static_cast<PUObjectAbstractNode*>(nodes->front());
    ASSERT_EQ(object->children.size(), 4u);
    const PUDynamicAttribute::Type types[] = {PUDynamicAttribute::RANDOM, PUDynamicAttribute::CURVED,
                                              PUDynamicAttribute::OSCILLATE, PUDynamicAttribute::FIXED};
    const float values[] = {2.0f, 5.0f, 3.0f, 0.0f}; // at x = 0.5
    int i = 0;
    for (PUAbstractNode* child : object->children) {
        PUDynamicAttributeTranslator().translateNode(nullptr, child);
        auto* attribute = puContextAs<PUDynamicAttribute>(child);
        ASSERT_NE(attribute, nullptr);
        EXPECT_EQ(attribute->attributeType(), types[i]) << i;
        EXPECT_FLOAT_EQ(attribute->valueAt(0.5f), values[i]) << i;
        EXPECT_EQ(attribute->getReferenceCount(), 1u);
        attribute->release();
        child->context = nullptr;
        ++i;
    }
}

} // namespace
