// The user centre's account forms (bind, unbind, new password), its signed web-tab addresses and pictures
// from addresses, against the fake platform.
#include "PublisherTestSupport.h"
#include "kit/VirtualTime.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <sys/stat.h>
#include <unistd.h>

#include "device/linux/DeviceIdentity.h"
#include "device/linux/views/UIWindow.h"
#include "device/linux/views/ViewAnimation.h"
#include "publisher/channel/PublisherJson.h"
#include "publisher/channel/PublisherSettings.h"
#include "publisher/channel/PublisherTransport.h"
#include "publisher/channel/URLEncode.h"
#include "publisher/channel/ZezerOduz.h"
#include "publisher/channel/screens/UIViewExtension.h"
#include "publisher/channel/screens/WebImage.h"
#include "publisher/channel/screens/XWLoginVC.h"
#include "publisher/channel/screens/XWPwdLoginView.h"
#include "publisher/usercenter/UserCentreLinks.h"
#include "publisher/usercenter/XWSuAccountForms.h"

using namespace talvik2d;
using namespace talvik2d::publisher;
using namespace talvik2d::viewkit;
using pubtest::hasParam;
using pubtest::param;

namespace {

class UserCentreTest : public pubtest::WithChannelPeer<pubtest::PublisherTest> {
protected:
    void SetUp() override {
        PublisherTest::SetUp();
        pubtest::resetScreens();
        UIScreen::mainScreen()->setSize(Size(480, 320));
        ASSERT_GT(peer->port(), 0);
        peer->useAsApi();
        writeBundleFile("XW.plist", plistOf({{"DORVEX_GAMEID", "g7"}, {"DORVEX_APPID", "a9"}, {"DORVEX_AGENT", "ag"}}));
        ZezerOduz::sharedInstance()->setUserName(std::string("player1"));
        window = UIWindow::make(UIScreen::mainScreen()->bounds());
        window->makeKeyAndVisible();
        cover = UIView::make(window->bounds());
        window->addSubview(cover);
    }
    void TearDown() override {
        window->setWindowHidden(true);
        pubtest::resetScreens();
        UIScreen::mainScreen()->setSize(Size());
        PublisherTest::TearDown();
    }
    Value recordOf(const std::string& path, int timeoutMs = 8000) { return pubtest::recordOf(*peer, path, timeoutMs); }
    bool waitToast(const ViewPtr& view, const std::string& text) {
        return pubtest::pump([&] { return pubtest::lastToast(view) == text; });
    }

    WindowPtr window;
    ViewPtr cover;
};

TEST(MaskedPhone, KeepsThreeAndFromTheEighthOn) {
    EXPECT_EQ(maskedPhoneNumber("13812345678"), "138****5678");
    EXPECT_EQ(maskedPhoneNumber("1381234"), "138****");
    EXPECT_EQ(maskedPhoneNumber("１３８１２３４５６７８"), "１３８****５６７８"); // whole characters, never bytes
}

TEST_F(UserCentreTest, BindChecksItsFieldsInOrderAndReportsTheMaskedNumber) {
    auto form = XWSuBangView::make();
    cover->addSubview(form);
    std::vector<std::string> bound;
    form->backBlock = [&](const std::string& masked) { bound.push_back(masked); };
    const std::vector<std::tuple<std::string, std::string, std::string>> refusals = {
        {"1381234567", "1234", "请输入正确的手机号"},
        {"138123456789", "1234", "请输入正确的手机号"},
        {"13812345678", "", "请输入验证码"},
    };
    for (const auto& [number, code, toast] : refusals) {
        SCOPED_TRACE(number + "/" + code);
        form->numF->setText(number);
        form->codeF->setText(code);
        form->commitBtn->sendTap();
        EXPECT_EQ(pubtest::lastToast(form), toast);
    }
    // A refusal keeps the form and its input.
    peer->setReply("Sdkhome/bdtel", R"({"a":0,"b":"验证码错误"})");
    form->numF->setText("13812345678");
    form->codeF->setText("9999");
    form->commitBtn->sendTap();
    const Value refused = recordOf("Sdkhome/bdtel");
    EXPECT_EQ(param(refused, "tel"), "13812345678");
    EXPECT_EQ(param(refused, "newcode"), "9999");
    EXPECT_EQ(param(refused, "username"), "player1");
    EXPECT_EQ(param(refused, "appid"), "a9");
    ASSERT_TRUE(waitToast(form, "验证码错误"));
    EXPECT_EQ(form->superview().get(), cover.get());
    EXPECT_EQ(form->numF->text(), "13812345678");
    // Accepted: the masked number goes back, the form and its cover leave with empty fields.
    peer->setReply("Sdkhome/bdtel", R"({"a":1})");
    form->commitBtn->sendTap();
    ASSERT_TRUE(pubtest::pump([&] { return !bound.empty(); }));
    EXPECT_EQ(bound, std::vector<std::string>{"138****5678"});
    EXPECT_EQ(form->superview(), nullptr);
    EXPECT_EQ(cover->superview(), nullptr);
    EXPECT_TRUE(form->numF->text().empty());
    EXPECT_TRUE(form->codeF->text().empty());
}

TEST_F(UserCentreTest, CodeButtonsAskWithTheirTypesAndCountDown) {
    auto bind = XWSuBangView::make();
    auto unbind = XWSuJieView::make();
    auto forget = XWSuForgetView::make();
    cover->addSubview(bind);
    peer->setReply("Sdkhome/yzm", R"({"a":1})");
    bind->numF->setText("13800000000");
    bind->codeBtn->sendTap();
    const Value bindCode = recordOf("Sdkhome/yzm");
    EXPECT_EQ(param(bindCode, "sj"), "13800000000");
    EXPECT_EQ(param(bindCode, "username"), "");
    EXPECT_EQ(param(bindCode, "type"), "4");
    ASSERT_TRUE(waitToast(bind, "验证码已发送"));
    EXPECT_FALSE(bind->codeBtn->isEnabled());
    EXPECT_EQ(bind->codeBtn->currentTitle(), "剩余30秒");
    testkit::advanceVirtualSeconds(1.02f);
    EXPECT_EQ(bind->codeBtn->currentTitle(), "剩余29秒");
    testkit::advanceVirtualSeconds(30);
    EXPECT_EQ(bind->codeBtn->currentTitle(), "重新获取");
    EXPECT_TRUE(bind->codeBtn->isEnabled());

    cover->addSubview(unbind);
    peer->setReply("Sdkhome/yzm", R"({"a":0,"b":"发送太频繁"})");
    unbind->codeBtn->sendTap();
    const Value unbindCode = recordOf("Sdkhome/yzm");
    EXPECT_EQ(param(unbindCode, "sj"), "");
    EXPECT_EQ(param(unbindCode, "username"), "player1");
    EXPECT_EQ(param(unbindCode, "type"), "7");
    ASSERT_TRUE(waitToast(unbind, "发送太频繁"));
    EXPECT_TRUE(unbind->codeBtn->isEnabled());
    EXPECT_EQ(unbind->codeBtn->currentTitle(), "获取验证码");

    cover->addSubview(forget);
    forget->numF->setText("13811112222");
    forget->codeBtn->sendTap();
    EXPECT_EQ(param(recordOf("Sdkhome/yzm"), "type"), "5");
}

TEST_F(UserCentreTest, UnbindNeedsACodeAndReportsBack) {
    auto form = XWSuJieView::make();
    cover->addSubview(form);
    int back = 0;
    form->backBlock = [&] { ++back; };
    form->commitBtn->sendTap();
    EXPECT_EQ(pubtest::lastToast(form), "请输入验证码");
    peer->setReply("Sdkhome/jiebang", R"({"a":1})");
    form->codeF->setText("1234");
    form->commitBtn->sendTap();
    const Value request = recordOf("Sdkhome/jiebang");
    EXPECT_EQ(param(request, "code"), "1234");
    EXPECT_EQ(param(request, "username"), "player1");
    ASSERT_TRUE(pubtest::pump([&] { return back == 1; }));
    EXPECT_EQ(cover->superview(), nullptr);
}

TEST_F(UserCentreTest, NewPasswordRulesRefusalAndTheClosingAfterHalfASecond) {
    auto form = XWSuForgetView::make();
    form->isShowCover = true;
    cover->addSubview(form);
    const std::vector<std::tuple<std::string, std::string, std::string, std::string>> refusals = {
        {"1381234567", "secret1", "1", "请输入正确的手机号"},
        {"13812345678", "12345", "1", "密码不少于6位"},
        {"13812345678", "123456", "", "请输入验证码"},
    };
    for (const auto& [number, password, code, toast] : refusals) {
        SCOPED_TRACE(toast);
        form->numF->setText(number);
        form->pwdF->setText(password);
        form->codeF->setText(code);
        form->commitBtn->sendTap();
        EXPECT_EQ(pubtest::lastToast(form), toast);
    }
    // Show and hide the password.
    EXPECT_TRUE(form->pwdF->isSecureTextEntry());
    form->showBtn->sendTap();
    EXPECT_FALSE(form->pwdF->isSecureTextEntry());
    form->showBtn->sendTap();
    EXPECT_TRUE(form->pwdF->isSecureTextEntry());

    peer->setReply("Sdkhome/forgetpassword", R"({"a":0,"b":"验证码已过期"})");
    form->codeF->setText("4321");
    form->commitBtn->sendTap();
    const Value refused = recordOf("Sdkhome/forgetpassword");
    EXPECT_EQ(param(refused, "phone"), "13812345678");
    EXPECT_EQ(param(refused, "yzm"), "4321");
    EXPECT_EQ(param(refused, "password"), "123456");
    ASSERT_TRUE(waitToast(form, "验证码已过期"));
    testkit::advanceVirtualSeconds(1);
    EXPECT_EQ(form->superview().get(), cover.get());

    peer->setReply("Sdkhome/forgetpassword", R"({"a":1,"b":"修改成功"})");
    form->commitBtn->sendTap();
    ASSERT_TRUE(waitToast(form, "修改成功"));
    EXPECT_EQ(form->superview().get(), cover.get());
    testkit::advanceVirtualSeconds(0.6f);
    EXPECT_EQ(form->superview(), nullptr);
    EXPECT_EQ(cover->superview(), nullptr);
    EXPECT_TRUE(form->pwdF->text().empty());
}

TEST_F(UserCentreTest, TheSignInWindowsForgottenPasswordIsTheFormWithoutACover) {
    auto vc = std::make_shared<XWLoginVC>();
    auto page = vc->pwdView();
    auto panel = UIView::make(Rect(0, 0, 300, 310));
    cover->addSubview(panel);
    page->loginView = panel;
    page->forgetPwd();
    auto form = std::dynamic_pointer_cast<XWSuForgetView>(page->forgetView);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->superview().get(), panel.get());
    form->closeBtn->sendTap();
    EXPECT_EQ(form->superview(), nullptr);
    EXPECT_EQ(panel->superview().get(), cover.get()); // no cover of its own: the panel stays
}

TEST_F(UserCentreTest, WebTabAddressesEncodeTheirValuesAndSignTheRawOnes) {
    PublisherSettings::getInstance()->set(PublisherSettings::kUserCentreSignKey, "k3y-12chars!");
    ZezerOduz::sharedInstance()->setUserName(std::string("a&sign=x"));
    const std::string base = peer->url("/api/");
    const std::string advertising = DeviceIdentity::getInstance()->advertisingId();
    const std::string tasks = usercentre::tasksUrl("1700000000");
    const std::string sign = URLEncode::md5String("username=a&sign=x&appkey=k3y-12chars!&logintime=1700000000");
    EXPECT_EQ(tasks, base + "Agreement/rw?username=a%26sign%3Dx&device=ios&imel=" + advertising +
                         "&gameid=g7&logintime=1700000000&sign=" + sign);
    EXPECT_EQ(usercentre::tasksSign("a&sign=x", "1700000000"), sign);
    EXPECT_EQ(usercentre::serviceUrl(),
              base + "sdkservicesdk/sdk_kefu_index?username=a%26sign%3Dx&type=ios&cpsId=" +
                  PublisherTransport::percentEncode(ZezerOduz::sharedInstance()->chanelid().value_or(""), nullptr) +
                  "&appid=a9");
}

TEST_F(UserCentreTest, PicturesFromAddressesAreFetchedOnceAndBounded) {
    const std::string dir = _dir + "/images";
    PublisherSettings::getInstance()->set(WebImage::kCacheDirSetting, dir);
    WebImage::clearMemory();
    const ImagePtr placeholder = UIImage::imageWithColor(0, 0, 1, 1);
    auto view = UIImageView::make(Rect(0, 0, 40, 40));
    const int before = WebImage::fetchCount();
    const std::string small = peer->url("/img/small-" + std::to_string(before) + ".png");
    WebImage::load(*view, small, placeholder);
    EXPECT_EQ(view->image(), placeholder);
    ASSERT_TRUE(pubtest::pump([&] { return view->image() != placeholder; }));
    ASSERT_TRUE(view->image());
    EXPECT_EQ(view->image()->size().width, 4);
    EXPECT_EQ(view->image()->size().height, 3);
    // Again, from memory and then from the folder: no second fetch.
    auto other = UIImageView::make(Rect(0, 0, 40, 40));
    WebImage::load(*other, small, placeholder);
    EXPECT_EQ(other->image(), view->image());
    WebImage::clearMemory();
    WebImage::load(*other, small, placeholder);
    EXPECT_NE(other->image(), placeholder);
    EXPECT_EQ(WebImage::fetchCount(), before + 1);

    // Refused: a header over the side bound, a body over the size bound, something that is no picture.
    for (const char* name : {"/img/huge.png", "/img/big.png", "/img/text"}) {
        SCOPED_TRACE(name);
        auto refused = UIImageView::make(Rect(0, 0, 40, 40));
        bool done = false;
        WebImage::fetch(peer->url(name), [&](const ImagePtr& image) {
            EXPECT_EQ(image, nullptr);
            done = true;
        });
        ASSERT_TRUE(pubtest::pump([&] { return done; }));
    }
    // A view that asked for another address since does not get the late picture.
    WebImage::clearMemory();
    auto reused = UIImageView::make(Rect(0, 0, 40, 40));
    const std::string late = peer->url("/img/small-late-" + std::to_string(before) + ".png");
    setGameIconWithUrlStr(*reused, late, "");
    setGameIconWithUrlStr(*reused, "", "");
    bool arrived = false;
    WebImage::fetch(late, [&](const ImagePtr&) { arrived = true; });
    ASSERT_TRUE(pubtest::pump([&] { return arrived; }));
    EXPECT_EQ(reused->image(), nullptr);
    std::filesystem::remove_all(dir);
}

// A hard link to a file elsewhere at the name a fetched picture is cached under (or its old partial name): the
// picture lands as a file of its own, and the file elsewhere keeps its bytes.
TEST_F(UserCentreTest, AFetchedPictureIsNeverWrittenThroughAHardLink) {
    const std::string dir = _dir + "/linked-images";
    std::filesystem::create_directories(dir);
    PublisherSettings::getInstance()->set(WebImage::kCacheDirSetting, dir);
    WebImage::clearMemory();
    const std::string url = peer->url("/img/small-linked-" + std::to_string(WebImage::fetchCount()) + ".png");
    const std::string cached = dir + "/" + URLEncode::md5String(url);
    const std::string outside = _dir + "/users-file";
    const std::string users("\0the user's own file, which no picture is", 42);
    std::ofstream(outside, std::ios::binary) << users;
    ASSERT_EQ(::link(outside.c_str(), (cached + ".part").c_str()), 0);
    ImagePtr fetched;
    bool done = false;
    WebImage::fetch(url, [&](const ImagePtr& image) {
        fetched = image;
        done = true;
    });
    ASSERT_TRUE(pubtest::pump([&] { return done; }));
    ASSERT_TRUE(fetched);
    EXPECT_EQ(fetched->size().width, 4);
    std::ifstream in(outside, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), users);
    struct stat status;
    ASSERT_EQ(::stat(cached.c_str(), &status), 0);
    EXPECT_EQ(status.st_nlink, 1u);
    std::filesystem::remove_all(dir);
}

} // namespace
