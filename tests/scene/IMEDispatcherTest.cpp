#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "device/IMEDispatcher.h"

using talvik2d::IMEDelegate;
using talvik2d::IMEDelegateDispatcher;
using talvik2d::KeyboardNotificationInfo;

namespace {

// A delegate whose consents are set by the test, recording every call into a shared log.
class Field : public IMEDelegate {
public:
    Field(std::string name, std::vector<std::string>* log) : _name(std::move(name)), _log(log) {}
    bool canAttach = true;
    bool canDetach = true;
    std::function<void()> onWillShow;

protected:
    bool canAttachWithIME() override {
        note("canAttach");
        return canAttach;
    }
    bool canDetachWithIME() override {
        note("canDetach");
        return canDetach;
    }
    void didAttachWithIME() override { note(std::string("didAttach attached=") + attachedName()); }
    void didDetachWithIME() override { note(std::string("didDetach attached=") + attachedName()); }
    void insertText(const char* text, size_t length) override { note("insert " + std::string(text, length)); }
    void deleteBackward() override { note("delete"); }
    void keyboardWillShow(KeyboardNotificationInfo&) override {
        note("willShow");
        if (onWillShow) onWillShow();
    }
    void keyboardDidShow(KeyboardNotificationInfo&) override { note("didShow"); }
    void keyboardWillHide(KeyboardNotificationInfo&) override { note("willHide"); }
    void keyboardDidHide(KeyboardNotificationInfo& info) override {
        note("didHide " + std::to_string(static_cast<int>(info.end.size.height)));
    }

private:
    const char* attachedName() const {
        const IMEDelegate* attached = IMEDelegateDispatcher::getInstance()->getAttachedDelegate();
        return attached == this ? "self" : attached ? "other" : "none";
    }
    void note(const std::string& what) { _log->push_back(_name + " " + what); }
    std::string _name;
    std::vector<std::string>* _log;
};

class IMEDispatcherTest : public ::testing::Test {
protected:
    IMEDelegateDispatcher* dispatcher = IMEDelegateDispatcher::getInstance();
    std::vector<std::string> log;
};

TEST_F(IMEDispatcherTest, DelegatesRegisterForTheirLifetime) {
    {
        Field a("a", &log);
        EXPECT_TRUE(dispatcher->isRegistered(&a));
        dispatcher->addDelegate(&a); // a second registration keeps one entry
        dispatcher->removeDelegate(&a);
        EXPECT_FALSE(dispatcher->isRegistered(&a));
        dispatcher->addDelegate(&a);
    }
    dispatcher->addDelegate(nullptr);
    dispatcher->removeDelegate(nullptr);
    KeyboardNotificationInfo info;
    dispatcher->dispatchKeyboardWillShow(info);
    EXPECT_TRUE(log.empty()); // a destroyed delegate hears nothing
}

TEST_F(IMEDispatcherTest, TextGoesToTheAttachedDelegateOnly) {
    Field a("a", &log), b("b", &log);
    dispatcher->dispatchInsertText("x", 1); // none attached
    EXPECT_TRUE(log.empty());
    ASSERT_TRUE(a.attachWithIME());
    log.clear();
    dispatcher->dispatchInsertText("hello", 3);
    dispatcher->dispatchInsertText("ignored", 0);
    dispatcher->dispatchInsertText(nullptr, 4);
    dispatcher->dispatchDeleteBackward();
    EXPECT_EQ(log, (std::vector<std::string>{"a insert hel", "a delete"}));
}

TEST_F(IMEDispatcherTest, AttachingAsksForConsentAndUpdatesBeforeNotifying) {
    Field a("a", &log), b("b", &log);
    b.canAttach = false;
    EXPECT_FALSE(b.attachWithIME());
    EXPECT_EQ(log, (std::vector<std::string>{"b canAttach"}));
    log.clear();

    ASSERT_TRUE(a.attachWithIME());
    EXPECT_EQ(log, (std::vector<std::string>{"a canAttach", "a didAttach attached=self"}));
    log.clear();
    EXPECT_TRUE(a.attachWithIME()); // already attached: nothing asked, nothing notified
    EXPECT_TRUE(log.empty());

    // A refuses to let go: B is not even asked.
    a.canDetach = false;
    b.canAttach = true;
    EXPECT_FALSE(b.attachWithIME());
    EXPECT_EQ(log, (std::vector<std::string>{"a canDetach"}));
    EXPECT_EQ(dispatcher->getAttachedDelegate(), &a);
    log.clear();

    a.canDetach = true;
    ASSERT_TRUE(b.attachWithIME());
    EXPECT_EQ(log, (std::vector<std::string>{"a canDetach", "b canAttach", "a didDetach attached=none",
                                             "b didAttach attached=self"}));
    log.clear();

    EXPECT_FALSE(a.detachWithIME()); // not the attached one
    b.canDetach = false;
    EXPECT_FALSE(b.detachWithIME());
    b.canDetach = true;
    EXPECT_TRUE(b.detachWithIME());
    EXPECT_EQ(dispatcher->getAttachedDelegate(), nullptr);
    EXPECT_EQ(log.back(), "b didDetach attached=none");
}

TEST_F(IMEDispatcherTest, DestroyingTheAttachedDelegateDetachesItSilently) {
    auto a = std::make_unique<Field>("a", &log);
    ASSERT_TRUE(a->attachWithIME());
    log.clear();
    a.reset();
    EXPECT_EQ(dispatcher->getAttachedDelegate(), nullptr);
    EXPECT_TRUE(log.empty());
    dispatcher->dispatchInsertText("x", 1);
    EXPECT_TRUE(log.empty());
}

TEST_F(IMEDispatcherTest, KeyboardNotificationsReachEveryDelegateNewestFirst) {
    Field a("a", &log), b("b", &log), c("c", &log);
    ASSERT_TRUE(a.attachWithIME());
    log.clear();
    KeyboardNotificationInfo info;
    info.end.size.height = 216;
    dispatcher->dispatchKeyboardWillShow(info);
    dispatcher->dispatchKeyboardDidHide(info);
    EXPECT_EQ(log, (std::vector<std::string>{"c willShow", "b willShow", "a willShow", "c didHide 216", "b didHide 216",
                                             "a didHide 216"}));
}

TEST_F(IMEDispatcherTest, ADelegateLeavingDuringANotificationIsSkippedSafely) {
    Field a("a", &log);
    auto b = std::make_unique<Field>("b", &log);
    Field c("c", &log);
    c.onWillShow = [&b] { b.reset(); }; // c (newest) is called first and destroys b
    KeyboardNotificationInfo info;
    dispatcher->dispatchKeyboardWillShow(info);
    EXPECT_EQ(log, (std::vector<std::string>{"c willShow", "a willShow"}));
}

} // namespace
