#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "runtime/AutoreleasePool.h"
#include "runtime/DataVisitor.h"
#include "runtime/__Array.h"
#include "runtime/__Dictionary.h"
#include "runtime/__String.h"
#include "runtime/zqCArray.h"

using namespace talvik2d;

namespace {

struct Tracked : Ref {
    explicit Tracked(int* deaths) : deaths(deaths) {}
    ~Tracked() override { ++*deaths; }
    int* deaths;
};

// Every test drains the autorelease pool at the end, so the objects made by create and clone die there.
class LegacyContainers : public ::testing::Test {
protected:
    void TearDown() override { drain(); }
    // A test whose containers hold an object counting its death into the test's own frame drains them before
    // that frame ends.
    static void drain() { AutoreleasePoolStack::getInstance()->getCurrentPool()->clear(); }

    std::vector<std::string> keysInOrder(const __Dictionary* d) {
        std::vector<std::string> keys;
        for (DictionaryEntry* e = d->getFirstEntry(); e; e = e->next()) keys.push_back(e->getStrKey());
        return keys;
    }
};

TEST(zqCArray, InsertKeepsOneFreeSlotAndShiftsItems) {
    zqCArray* a = zqCArrayNew(0);
    ASSERT_EQ(a->max, 7u);
    int slots[8];
    for (int i = 0; i < 6; ++i) zqCArrayInsertValueAtIndex(a, &slots[i], a->num);
    EXPECT_EQ(a->max, 7u);
    zqCArrayInsertValueAtIndex(a, &slots[6], 0); // 6 + 1 == 7: doubles before inserting
    EXPECT_EQ(a->max, 14u);
    ASSERT_EQ(a->num, 7);
    EXPECT_EQ(a->arr[0], &slots[6]);
    EXPECT_EQ(a->arr[1], &slots[0]);
    EXPECT_EQ(a->arr[6], &slots[5]);

    zqCArrayInsertValueAtIndex(a, &slots[7], 3);
    EXPECT_EQ(a->arr[3], &slots[7]);
    EXPECT_EQ(a->arr[4], &slots[2]);
    zqCArrayRemoveValueAtIndex(a, 3);
    zqCArrayRemoveValueAtIndex(a, 0);
    ASSERT_EQ(a->num, 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(a->arr[i], &slots[i]);

    zqCArrayInsertValueAtIndex(a, &slots[7], a->num + 1); // past the end: ignored
    zqCArrayInsertValueAtIndex(a, &slots[7], -1);
    zqCArrayRemoveValueAtIndex(a, a->num);
    zqCArrayRemoveValueAtIndex(a, -1);
    EXPECT_EQ(a->num, 6);

    zqCArrayFree(a);
    EXPECT_EQ(a, nullptr);
    zqCArrayFree(a);

    zqCArray* one = zqCArrayNew(1);
    zqCArrayInsertValueAtIndex(one, &slots[0], 0);
    EXPECT_EQ(one->max, 2u);
    EXPECT_EQ(one->num, 1);
    zqCArrayFree(one);
}

TEST_F(LegacyContainers, StringCreateFormatAndCompare) {
    __String* s = __String::create("hello");
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->getCString(), "hello");
    EXPECT_TRUE(AutoreleasePoolStack::getInstance()->getCurrentPool()->contains(s));
    EXPECT_LT(s->compare("help"), 0);
    EXPECT_EQ(s->compare("hello"), 0);
    EXPECT_GT(s->compare("hell"), 0);
    EXPECT_GT(s->compare(nullptr), 0);

    EXPECT_STREQ(__String::createWithFormat("%s=%d", "n", 42)->getCString(), "n=42");
    std::string big(150000, 'y');
    __String* cut = __String::createWithFormat("%s", big.c_str());
    EXPECT_EQ(cut->getString(), big.substr(0, 102399));

    EXPECT_TRUE(s->assignFormat("%05.1f|%s", 2.25, s->getCString()));
    EXPECT_STREQ(s->getCString(), "002.2|hello");
}

TEST_F(LegacyContainers, StringFromFileHoldsTheWholeTextOrNothing) {
    const auto path = std::filesystem::temp_directory_path() / ("talvik-string-" + std::to_string(::getpid()) + ".txt");
    {
        std::ofstream out(path, std::ios::binary);
        out << "line one\nline two";
    }
    __String* text = __String::createWithContentsOfFile(path.string());
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->getCString(), "line one\nline two");
    std::filesystem::remove(path);
    __String* missing = __String::createWithContentsOfFile(path.string());
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->length(), 0u);
}

TEST_F(LegacyContainers, StringEqualsObjectByLengthAndBytes) {
    __String* abc = __String::create("abc");
    const std::string withNul("a\0b", 3);
    struct Case {
        const Ref* other;
        bool equal;
    };
    const Case cases[] = {
        {__String::create("abc"), true},
        {__String::create("abd"), false},
        {__String::create("ab"), false},
        {__String::create("abcd"), false},
        {__Array::create(), false},
        {__Dictionary::create(), false},
        {nullptr, false},
    };
    for (const Case& c : cases) EXPECT_EQ(abc->equalsObject(c.other), c.equal);
    // Compared by length and bytes, not as C strings.
    EXPECT_FALSE(__String::create(withNul)->equalsObject(__String::create(std::string("a\0c", 3))));
    EXPECT_TRUE(__String::create(withNul)->equalsObject(__String::create(withNul)));

    __String* copy = abc->clone();
    EXPECT_NE(copy, abc);
    EXPECT_TRUE(copy->equalsObject(abc));
    EXPECT_EQ(copy->getReferenceCount(), 1u);
    EXPECT_TRUE(AutoreleasePoolStack::getInstance()->getCurrentPool()->contains(copy));
}

TEST_F(LegacyContainers, DictionarySetSameObjectKeepsCountAndReplaceReleasesOnce) {
    int deaths = 0;
    auto* first = new Tracked(&deaths);
    auto* second = new Tracked(&deaths);
    __Dictionary* d = __Dictionary::create();

    d->setObject(first, "k");
    EXPECT_EQ(first->getReferenceCount(), 2u);
    d->setObject(first, "k");
    EXPECT_EQ(first->getReferenceCount(), 2u);
    EXPECT_EQ(d->count(), 1u);

    d->setObject(second, "other");
    d->setObject(second, "k");
    EXPECT_EQ(first->getReferenceCount(), 1u);
    EXPECT_EQ(second->getReferenceCount(), 3u);
    EXPECT_EQ(d->objectForKey("k"), second);
    EXPECT_EQ(keysInOrder(d), (std::vector<std::string>{"other", "k"})); // the replaced key moves to the end

    // The key may be the stored element's own key, which the replacement frees.
    d->setObject(first, d->getFirstEntry()->getStrKey());
    EXPECT_EQ(d->objectForKey("other"), first);
    EXPECT_EQ(keysInOrder(d), (std::vector<std::string>{"k", "other"}));

    d->removeObjectForKey("k");
    EXPECT_EQ(second->getReferenceCount(), 1u);
    EXPECT_EQ(d->objectForKey("k"), nullptr);
    d->removeObjectForKey("missing");

    first->release();
    second->release();
    EXPECT_EQ(deaths, 1); // second; first is still held by the dictionary
    d->removeAllObjects();
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(d->count(), 0u);
    EXPECT_EQ(d->getFirstEntry(), nullptr);
}

TEST_F(LegacyContainers, DictionaryKeepsInsertionOrderThroughGrowthAndRemoval) {
    __Dictionary* d = __Dictionary::create();
    std::vector<std::string> expected;
    for (int i = 0; i < 100; ++i) { // several bucket doublings
        const std::string key = "key" + std::to_string((i * 37) % 100);
        d->setObject(__String::create(key), key);
        expected.push_back(key);
    }
    EXPECT_EQ(d->count(), 100u);
    EXPECT_EQ(keysInOrder(d), expected);
    for (int i = 0; i < 100; i += 3) {
        d->removeObjectForKey(expected[static_cast<size_t>(i)]);
        expected[static_cast<size_t>(i)].clear();
    }
    std::vector<std::string> left;
    for (const std::string& k : expected)
        if (!k.empty()) left.push_back(k);
    EXPECT_EQ(keysInOrder(d), left);
    for (const std::string& k : left) {
        auto* s = dynamic_cast<__String*>(d->objectForKey(k));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->getString(), k);
    }
}

TEST_F(LegacyContainers, DictionaryLongKeysAreStoredWhole) {
    __Dictionary* d = __Dictionary::create();
    // Same last 256 characters, different beginnings: each must stay its own key.
    const std::string tail(256, 't');
    const std::string keys[] = {"a" + tail, "b" + tail, tail, std::string(1000, 'z'), tail.substr(1)};
    for (const std::string& k : keys) d->setObject(__String::create(k), k);
    EXPECT_EQ(d->count(), 5u);
    for (const std::string& k : keys) {
        auto* s = dynamic_cast<__String*>(d->objectForKey(k));
        ASSERT_NE(s, nullptr) << k.size();
        EXPECT_EQ(s->getString(), k);
    }
    EXPECT_EQ(d->getFirstEntry()->getStrKey(), keys[0]);
    EXPECT_EQ(d->objectForKey(std::string(999, 'z')), nullptr);
    d->removeObjectForKey(keys[3]);
    EXPECT_EQ(d->objectForKey(keys[3]), nullptr);
    EXPECT_EQ(d->count(), 4u);
}

TEST_F(LegacyContainers, DictionaryIntegerKeysAndKeyTypeIsFixed) {
    int deaths = 0;
    auto* obj = new Tracked(&deaths);
    __Dictionary* ints = __Dictionary::create();
    EXPECT_EQ(ints->getKeyType(), __Dictionary::KeyType::UNDEFINED);
    const intptr_t keys[] = {0, -1, 1, INTPTR_MAX, INTPTR_MIN, 1 << 20};
    for (intptr_t k : keys) ints->setObject(__String::createWithFormat("%ld", static_cast<long>(k)), k);
    EXPECT_EQ(ints->getKeyType(), __Dictionary::KeyType::INTEGER);
    for (intptr_t k : keys)
        EXPECT_EQ(static_cast<__String*>(ints->objectForKey(k))->getString(), std::to_string(static_cast<long>(k)));
    EXPECT_EQ(ints->objectForKey(2), nullptr);

    // A key of the other kind, or no object, is refused rather than mixed into the table.
    ints->setObject(obj, "0");
    ints->setObject(nullptr, 5);
    EXPECT_EQ(ints->count(), 6u);
    EXPECT_EQ(obj->getReferenceCount(), 1u);
    EXPECT_EQ(ints->objectForKey("0"), nullptr);

    __Dictionary* strings = __Dictionary::create();
    strings->setObject(obj, "x");
    strings->setObject(obj, 7);
    EXPECT_EQ(strings->count(), 1u);
    EXPECT_EQ(strings->objectForKey(7), nullptr);
    EXPECT_EQ(strings->getKeyType(), __Dictionary::KeyType::STRING);
    obj->release();
    EXPECT_EQ(deaths, 0);
    drain();
    EXPECT_EQ(deaths, 1);
}

// Releases another element of its dictionary from its destructor.
struct RemovesSibling : Ref {
    RemovesSibling(__Dictionary* d, std::string sibling, int* deaths)
        : d(d), sibling(std::move(sibling)), deaths(deaths) {}
    ~RemovesSibling() override {
        d->removeObjectForKey(sibling);
        ++*deaths;
    }
    __Dictionary* d;
    std::string sibling;
    int* deaths;
};

TEST_F(LegacyContainers, DictionaryRemoveAllSurvivesDestructorsThatRemove) {
    int deaths = 0;
    auto* d = new __Dictionary();
    for (const char* key : {"a", "b", "c", "d"}) {
        const std::string sibling = key[0] == 'a' ? "c" : key[0] == 'b' ? "d" : "none";
        auto* obj = new RemovesSibling(d, sibling, &deaths);
        d->setObject(obj, key);
        obj->release();
    }
    d->release(); // the destructor empties the table
    EXPECT_EQ(deaths, 4);
}

TEST_F(LegacyContainers, DictionaryCloneCopiesClonablesUnderTheSameKeys) {
    int deaths = 0;
    auto* plain = new Tracked(&deaths);
    __Dictionary* d = __Dictionary::create();
    d->setObject(__String::create("one"), "1");
    d->setObject(plain, "plain");
    d->setObject(__String::create("two"), "2");
    __Dictionary* inner = __Dictionary::create();
    inner->setObject(__String::create("deep"), "d");
    d->setObject(inner, "inner");

    __Dictionary* c = d->clone();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getKeyType(), __Dictionary::KeyType::STRING);
    EXPECT_EQ(keysInOrder(c), (std::vector<std::string>{"1", "2", "inner"}));
    auto* one = static_cast<__String*>(c->objectForKey("1"));
    EXPECT_NE(one, d->objectForKey("1"));
    EXPECT_STREQ(one->getCString(), "one");
    EXPECT_EQ(one->getReferenceCount(), 2u); // the clone's and the pool's
    auto* innerClone = static_cast<__Dictionary*>(c->objectForKey("inner"));
    EXPECT_NE(innerClone, inner);
    EXPECT_STREQ(static_cast<__String*>(innerClone->objectForKey("d"))->getCString(), "deep");

    __Dictionary* ints = __Dictionary::create();
    ints->setObject(__String::create("neg"), -4);
    __Dictionary* intClone = ints->clone();
    EXPECT_EQ(intClone->getKeyType(), __Dictionary::KeyType::INTEGER);
    EXPECT_STREQ(static_cast<__String*>(intClone->objectForKey(-4))->getCString(), "neg");

    EXPECT_EQ(__Dictionary::create()->clone()->count(), 0u);
    plain->release();
    EXPECT_EQ(deaths, 0); // held by d
    drain();
    EXPECT_EQ(deaths, 1);
}

TEST_F(LegacyContainers, ArrayAddRemoveAndRelease) {
    int deaths = 0;
    __Array* a = __Array::create();
    ASSERT_NE(a->data, nullptr);
    EXPECT_EQ(a->capacity(), 7u);
    std::vector<Tracked*> objs;
    for (int i = 0; i < 8; ++i) {
        objs.push_back(new Tracked(&deaths));
        a->addObject(objs.back());
        objs.back()->release();
    }
    EXPECT_EQ(a->capacity(), 14u);
    EXPECT_EQ(a->count(), 8);
    a->addObject(nullptr);
    EXPECT_EQ(a->count(), 8);
    EXPECT_TRUE(a->containsObject(objs[3]));
    EXPECT_EQ(a->getObjectAtIndex(3), objs[3]);
    EXPECT_EQ(a->getObjectAtIndex(8), nullptr);

    a->removeObject(objs[3]);
    EXPECT_EQ(deaths, 1);
    EXPECT_FALSE(a->containsObject(objs[3]));
    EXPECT_EQ(a->getObjectAtIndex(3), objs[4]);

    Tracked* kept = objs[0];
    a->removeObject(kept, false); // the caller takes over the array's reference
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    kept->release();
    EXPECT_EQ(deaths, 2);

    a->removeAllObjects();
    EXPECT_EQ(deaths, 8);
    EXPECT_EQ(a->count(), 0);
    EXPECT_EQ(a->capacity(), 14u);

    a->addObject(new Tracked(&deaths));
    a->getObjectAtIndex(0)->release();
    a->init(); // a fresh store; the old one's objects are released
    EXPECT_EQ(deaths, 9);
    EXPECT_EQ(a->capacity(), 7u);
}

TEST_F(LegacyContainers, ArrayCloneCopiesClonablesUpToTheFirstNull) {
    int deaths = 0;
    auto* plain = new Tracked(&deaths);
    __Array* a = __Array::create();
    a->addObject(__String::create("x"));
    a->addObject(plain);
    a->addObject(__String::create("y"));
    __Array* c = a->clone();
    ASSERT_EQ(c->count(), 2);
    EXPECT_EQ(c->capacity(), 3u);
    EXPECT_TRUE(static_cast<__String*>(c->getObjectAtIndex(0))->equalsObject(a->getObjectAtIndex(0)));
    EXPECT_NE(c->getObjectAtIndex(0), a->getObjectAtIndex(0));
    EXPECT_STREQ(static_cast<__String*>(c->getObjectAtIndex(1))->getCString(), "y");
    EXPECT_FALSE(c->containsObject(plain));

    EXPECT_EQ(__Array::create()->clone()->capacity(), 1u);

    // A null slot ends the copy.
    a->data->arr[1]->release();
    a->data->arr[1] = nullptr;
    EXPECT_EQ(a->clone()->count(), 1);
    plain->release();
    EXPECT_EQ(deaths, 1);
}

struct RecordingVisitor : DataVisitor {
    std::vector<std::string> seen;
    void visit(const __String* v) override { seen.push_back("string " + v->getString()); }
    void visit(const __Array* v) override { seen.push_back("array " + std::to_string(v->count())); }
    void visit(const __Dictionary* v) override { seen.push_back("dictionary " + std::to_string(v->count())); }
};

TEST_F(LegacyContainers, VisitorGetsTheMatchingOverload) {
    RecordingVisitor visitor;
    __Array* a = __Array::create();
    a->addObject(__String::create("s"));
    __Dictionary* d = __Dictionary::create();
    __String::create("t")->dispatchToVisitor(&visitor);
    a->dispatchToVisitor(&visitor);
    d->dispatchToVisitor(&visitor);
    d->dispatchToVisitor(nullptr);
    EXPECT_EQ(visitor.seen, (std::vector<std::string>{"string t", "array 1", "dictionary 0"}));
}

} // namespace
