#pragma once

#include <functional>
#include <string>
#include <vector>

#include "device/linux/views/UIButton.h"

namespace talvik2d {
namespace viewkit {

// A keyboard of emoji shown in place of the system keyboard: pages of emoji keys, a delete key and a send
// key, each reported to its owner. It tells the height it fits in.
class EmojiKeyboard : public UIView {
public:
    static constexpr int kColumns = 8, kRows = 3;
    static std::shared_ptr<EmojiKeyboard> make(const Rect& frame = Rect());
    explicit EmojiKeyboard(const Rect& frame = Rect());

    static float fittingHeight() { return 216; }
    // Every emoji, in key order; a page holds kColumns x kRows of them.
    static const std::vector<std::string>& emoji();
    int pageCount() const;
    int page() const { return _page; }
    void setPage(int page);
    // The keys of the page shown, in reading order.
    const std::vector<std::shared_ptr<UIButton>>& keys() const { return _keys; }
    std::shared_ptr<UIButton> deleteKey() const { return _delete; }
    std::shared_ptr<UIButton> sendKey() const { return _send; }

    std::function<void(const std::string& emoji)> didSelectEmoji;
    std::function<void()> didSelectDelete;
    std::function<void()> didSelectSend;

    void layoutSubviews() override;

private:
    // The keys, once the keyboard has its shared owner (children need their parent's).
    void build();
    void fillPage();
    int _page = 0;
    std::vector<std::shared_ptr<UIButton>> _keys;
    std::shared_ptr<UIButton> _delete, _send, _previous, _next;
};

} // namespace viewkit
} // namespace talvik2d
