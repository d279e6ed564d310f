#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/Rgba8Color.h"
#include "widgets/AbstractCheckButton.h"

namespace talvik2d {

class Label;

namespace ui {

class Layout;
class TabControl;

// The header button of a tab: a check button with a title that selects its tab when released.
class TabHeader : public AbstractCheckButton {
public:
    enum class EventType { SELECTED = 0, UNSELECTED = 1 };
    enum class FontType { SYSTEM = 0, TTF = 1, BMFONT = 2 };
    using ccTabHeaderSelectedEvent = std::function<void(int, EventType)>;

    static TabHeader* create();
    static TabHeader* create(const std::string& titleStr, const std::string& backGround, const std::string& cross,
                             TextureResType texType = TextureResType::LOCAL);
    static TabHeader* create(const std::string& titleStr, const std::string& backGround,
                             const std::string& backGroundSelected, const std::string& cross,
                             const std::string& backGroundDisabled, const std::string& frontCrossDisabled,
                             TextureResType texType = TextureResType::LOCAL);
    ~TabHeader() override = default;

    Label* getTitleRenderer() const { return _titleLabel; }
    void setTitleText(const std::string& text);
    std::string getTitleText() const;
    void setTitleColor(const Rgba8Color& color);
    Rgba8Color getTitleColor() const;
    void setTitleFontSize(float size);
    float getTitleFontSize() const { return _titleFontSize; }
    void setTitleFontName(const std::string& fontName);
    std::string getTitleFontName() const;
    FontType getFontType() const { return _fontType; }
    // -1 outside a tab control.
    int getIndexInTabControl() const;
    TabControl* getTabControl() const { return _tabControl; }
    std::string getDescription() const override { return "TabHeader"; }

protected:
    TabHeader() = default;

    void initRenderer() override;
    void onSizeChanged() override;
    void releaseUpEvent() override;
    void copySpecialProperties(Widget* model) override;
    void dispatchSelectChangedEvent(bool select) override;

private:
    // The images fit the header's size again at the next visit.
    void refitImages();
    void centreTitle();

    Label* _titleLabel = nullptr;
    float _titleFontSize = 12;
    // Not retained; cleared when the control removes the header or dies.
    TabControl* _tabControl = nullptr;
    ccTabHeaderSelectedEvent _tabSelectedEvent;
    FontType _fontType = FontType::SYSTEM;

    friend class TabControl;
};

// Tab headers docked on one side and, beside them, the container of the selected tab.
class TabControl : public Widget {
public:
    enum class Dock { TOP = 0, LEFT = 1, BOTTOM = 2, RIGHT = 3 };
    enum class EventType { SELECTION_CHANGED = 0 };
    using ccTabControlCallback = std::function<void(int, EventType)>;

    static TabControl* create();
    ~TabControl() override;

    // Out-of-range indexes are ignored.
    void insertTab(int index, TabHeader* header, Layout* container);
    void removeTab(int index);
    void setSelectTab(int index);
    void setSelectTab(TabHeader* header);
    int getSelectedTabIndex() const;
    TabHeader* getTabHeader(int index) const;
    Layout* getTabContainer(int index) const;
    size_t getTabCount() const { return _tabItems.size(); }
    int indexOfTabHeader(const TabHeader* header) const;

    void setHeaderWidth(float width);
    float getHeaderWidth() const { return static_cast<float>(_headerWidth); }
    void setHeaderHeight(float height);
    float getHeaderHeight() const { return static_cast<float>(_headerHeight); }
    void setHeaderDockPlace(Dock dock);
    Dock getHeaderDockPlace() const { return _headerDockPlace; }
    void setHeaderSelectedZoom(float zoom);
    float getHeaderSelectedZoom() const { return _headerSelectedZoom; }
    void ignoreHeadersTextureSize(bool ignore);
    bool isIgnoreHeadersTextureSize() const { return _ignoreHeadersTextureSize; }
    void setTabChangedEventListener(const ccTabControlCallback& callback) { _tabChangedCallback = callback; }

    std::string getDescription() const override { return "TabControl"; }

protected:
    TabControl();

    void onSizeChanged() override;
    void copySpecialProperties(Widget* model) override;

private:
    struct TabItem {
        TabHeader* header;
        Layout* container;
    };

    void dispatchSelectedTabChanged(int index, TabHeader::EventType event);
    void activateTabItem(TabItem* item);
    void deactivateTabItem(TabItem* item);
    void placeHeaders(size_t from);
    void placeContainers();
    Vec2 headerAnchor() const;
    void refitHeader(TabHeader* header);

    ccTabControlCallback _tabChangedCallback;
    TabItem* _selectedItem = nullptr;
    int _headerHeight = 20;
    int _headerWidth = 50;
    Dock _headerDockPlace = Dock::TOP;
    Vec2 _containerPosition;
    Size _containerSize;
    float _headerSelectedZoom = 0.1f;
    bool _ignoreHeadersTextureSize = true;
    std::vector<std::unique_ptr<TabItem>> _tabItems;
};

} // namespace ui
} // namespace talvik2d
