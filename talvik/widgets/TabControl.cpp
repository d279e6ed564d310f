#include "widgets/TabControl.h"

#include <cmath>
#include <new>

#include "scene/graph/NodeLinks.h"
#include "scene/graph/Sprite.h"
#include "scene/text/Label.h"
#include "widgets/Layout.h"
#include "widgets/RetainGuard.h"
#include "widgets/TitleFont.h"
#include "runtime/SaturatedInt.h"

namespace talvik2d {
namespace ui {

namespace {

constexpr int kContainerZ = -3;
constexpr int kHeaderZ = -2;
constexpr int kSelectedHeaderZ = -1;

TabHeader* finishHeader(TabHeader* header, bool made) {
    if (!made) {
        delete header;
        return nullptr;
    }
    header->autorelease();
    return header;
}

} // namespace

// ---- header ----

TabHeader* TabHeader::create() {
    auto* header = new (std::nothrow) TabHeader();
    if (!header) return nullptr;
    const bool made = header->AbstractCheckButton::init();
    if (made) {
        header->_frontCrossRenderer->setVisible(false);
        header->setAnchorPoint(Vec2(0.5f, 0));
    }
    return finishHeader(header, made);
}

TabHeader* TabHeader::create(const std::string& titleStr, const std::string& backGround, const std::string& cross,
                             TextureResType texType) {
    return create(titleStr, backGround, "", cross, "", "", texType);
}

TabHeader* TabHeader::create(const std::string& titleStr, const std::string& backGround,
                             const std::string& backGroundSelected, const std::string& cross,
                             const std::string& backGroundDisabled, const std::string& frontCrossDisabled,
                             TextureResType texType) {
    auto* header = new (std::nothrow) TabHeader();
    if (!header) return nullptr;
    const bool made = header->AbstractCheckButton::init(backGround, backGroundSelected, cross, backGroundDisabled,
                                                        frontCrossDisabled, texType);
    if (made) {
        header->_frontCrossRenderer->setVisible(false);
        header->_titleLabel->setString(titleStr);
        header->setAnchorPoint(Vec2(0.5f, 0));
    }
    return finishHeader(header, made);
}

void TabHeader::initRenderer() {
    Sprite** sprites[] = {&_backGroundBoxRenderer, &_backGroundSelectedBoxRenderer, &_frontCrossRenderer,
                          &_backGroundBoxDisabledRenderer, &_frontCrossDisabledRenderer};
    for (Sprite** sprite : sprites) {
        *sprite = Sprite::create();
        addProtectedChild(*sprite, kHeaderZ, -1);
    }
    _titleLabel = Label::create();
    addProtectedChild(_titleLabel, -1, -1);
}

void TabHeader::refitImages() { AbstractCheckButton::onSizeChanged(); }

void TabHeader::centreTitle() {
    if (_titleLabel) _titleLabel->setPosition(Vec2(_contentSize.width * 0.5f, _contentSize.height * 0.5f));
}

void TabHeader::onSizeChanged() {
    AbstractCheckButton::onSizeChanged();
    centreTitle();
}

void TabHeader::setTitleText(const std::string& text) {
    if (!_titleLabel || text == _titleLabel->getString()) return;
    _titleLabel->setString(text);
    ProtectedNode::setContentSize(_customSize);
    onSizeChanged();
}

std::string TabHeader::getTitleText() const { return _titleLabel ? _titleLabel->getString() : std::string(); }

void TabHeader::setTitleColor(const Rgba8Color& color) {
    if (_titleLabel) _titleLabel->setTextColor(color);
}

Rgba8Color TabHeader::getTitleColor() const {
    return _titleLabel ? _titleLabel->getTextColor() : Rgba8Color(255, 255, 255, 255);
}

void TabHeader::setTitleFontSize(float size) {
    _titleFontSize = size;
    if (!_titleLabel || !resizeTitleFont(_titleLabel, size, static_cast<TitleFontSource>(_fontType))) return;
    ProtectedNode::setContentSize(_customSize);
    onSizeChanged();
}

void TabHeader::setTitleFontName(const std::string& fontName) {
    if (!_titleLabel) return;
    _fontType = static_cast<FontType>(static_cast<int>(
        switchTitleFont(_titleLabel, fontName, _titleFontSize, static_cast<TitleFontSource>(_fontType))));
    ProtectedNode::setContentSize(_customSize);
    onSizeChanged();
}

std::string TabHeader::getTitleFontName() const {
    return _titleLabel ? titleFontName(_titleLabel, static_cast<TitleFontSource>(_fontType)) : std::string();
}

int TabHeader::getIndexInTabControl() const { return _tabControl ? _tabControl->indexOfTabHeader(this) : -1; }

void TabHeader::releaseUpEvent() {
    // The callbacks may remove the header from its control and drop it.
    RetainGuard keep(this);
    AbstractCheckButton::releaseUpEvent();
    if (!_isSelected) {
        setSelected(true);
        dispatchSelectChangedEvent(true);
    }
}

void TabHeader::dispatchSelectChangedEvent(bool select) {
    if (!_tabControl) return;
    RetainGuard keep(this);
    const int index = getIndexInTabControl();
    if (_tabSelectedEvent && index != -1) {
        // A copy: the call may clear or replace the header's event.
        const ccTabHeaderSelectedEvent event = _tabSelectedEvent;
        event(index, select ? EventType::SELECTED : EventType::UNSELECTED);
    }
    if (_editorEventCallback) _editorEventCallback(this, select ? 0 : 1);
}

void TabHeader::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<TabHeader*>(widget);
    if (!model) return;
    AbstractCheckButton::copySpecialProperties(model);
    _fontType = model->_fontType;
    _titleFontSize = model->_titleFontSize;
    _tabSelectedEvent = model->_tabSelectedEvent;
}

// ---- control ----

TabControl::TabControl() {
    _anchorPoint = Vec2(0, 0);
    setContentSize(Size(200, 200));
}

TabControl* TabControl::create() {
    auto* control = new (std::nothrow) TabControl();
    if (control && control->init()) {
        control->autorelease();
        return control;
    }
    delete control;
    return nullptr;
}

TabControl::~TabControl() {
    // Headers that outlive the control (held elsewhere) must not reach it.
    for (const auto& item : _tabItems) {
        item->header->_tabControl = nullptr;
        item->header->_tabSelectedEvent = nullptr;
    }
    _selectedItem = nullptr;
    _tabItems.clear();
}

Vec2 TabControl::headerAnchor() const {
    switch (_headerDockPlace) {
    case Dock::TOP:
        return Vec2(0.5f, 0);
    case Dock::LEFT:
        return Vec2(1, 0.5f);
    case Dock::BOTTOM:
        return Vec2(0.5f, 1);
    case Dock::RIGHT:
        return Vec2(0, 0.5f);
    }
    return Vec2(0.5f, 0);
}

void TabControl::refitHeader(TabHeader* header) {
    header->ignoreContentAdaptWithSize(!_ignoreHeadersTextureSize);
    if (_ignoreHeadersTextureSize)
        header->setContentSize(Size(static_cast<float>(_headerWidth), static_cast<float>(_headerHeight)));
    header->refitImages();
}

void TabControl::insertTab(int index, TabHeader* header, Layout* container) {
    if (!header || !container || index < 0 || static_cast<size_t>(index) > _tabItems.size()) return;
    // A header or container already shown elsewhere belongs there; this control or a node above it would
    // be listed as its own tab.
    if (header->getParent() || container->getParent() || !canTakeIntoTree(this, header, "TabControl::insertTab") ||
        !canTakeIntoTree(this, container, "TabControl::insertTab"))
        return;
    addProtectedChild(container, kContainerZ, -1);
    addProtectedChild(header, kHeaderZ, -1);
    auto item = std::make_unique<TabItem>(TabItem{header, container});
    TabItem* added = item.get();
    _tabItems.insert(_tabItems.begin() + index, std::move(item));
    header->_tabControl = this;
    header->_tabSelectedEvent = [this](int tab, TabHeader::EventType event) { dispatchSelectedTabChanged(tab, event); };

    if (_tabItems.size() == 1)
        dispatchSelectedTabChanged(0, TabHeader::EventType::SELECTED);
    else
        deactivateTabItem(added);

    header->setContentSize(Size(static_cast<float>(_headerWidth), static_cast<float>(_headerHeight)));
    header->setAnchorPoint(headerAnchor());
    if (header->isIgnoreContentAdaptWithSize() == _ignoreHeadersTextureSize) refitHeader(header);

    placeHeaders(static_cast<size_t>(index));
    if (_containerSize.equals(Size::ZERO)) {
        placeContainers();
    } else {
        container->setPosition(_containerPosition);
        container->setContentSize(_containerSize);
    }
}

void TabControl::removeTab(int index) {
    if (index < 0 || static_cast<size_t>(index) >= _tabItems.size()) return;
    TabItem* item = _tabItems[index].get();
    if (_selectedItem == item) _selectedItem = nullptr;
    TabHeader* header = item->header;
    Layout* container = item->container;
    RetainGuard keepHeader(header);
    RetainGuard keepContainer(container);
    _tabItems.erase(_tabItems.begin() + index);
    header->_tabSelectedEvent = nullptr;
    header->_tabControl = nullptr;
    removeProtectedChild(header, true);
    removeProtectedChild(container, true);
    placeHeaders(static_cast<size_t>(index));
}

void TabControl::setSelectTab(int index) { dispatchSelectedTabChanged(index, TabHeader::EventType::SELECTED); }

void TabControl::setSelectTab(TabHeader* header) {
    if (!_selectedItem || header != _selectedItem->header)
        dispatchSelectedTabChanged(indexOfTabHeader(header), TabHeader::EventType::SELECTED);
}

int TabControl::getSelectedTabIndex() const { return _selectedItem ? indexOfTabHeader(_selectedItem->header) : -1; }

TabHeader* TabControl::getTabHeader(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= _tabItems.size()) return nullptr;
    return _tabItems[index]->header;
}

Layout* TabControl::getTabContainer(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= _tabItems.size()) return nullptr;
    return _tabItems[index]->container;
}

int TabControl::indexOfTabHeader(const TabHeader* header) const {
    for (size_t i = 0; i < _tabItems.size(); ++i) {
        if (_tabItems[i]->header == header) return static_cast<int>(i);
    }
    return -1;
}

void TabControl::activateTabItem(TabItem* item) {
    if (!item) return;
    reorderProtectedChild(item->header, kSelectedHeaderZ);
    item->header->setScale(1 + _headerSelectedZoom);
    item->header->setSelected(true);
    item->container->setVisible(true);
    _reorderProtectedChildDirty = true;
}

void TabControl::deactivateTabItem(TabItem* item) {
    if (!item) return;
    reorderProtectedChild(item->header, kHeaderZ);
    item->header->setScale(1);
    item->header->setSelected(false);
    item->container->setVisible(false);
    _reorderProtectedChildDirty = true;
}

void TabControl::dispatchSelectedTabChanged(int index, TabHeader::EventType event) {
    RetainGuard keep(this);
    const bool inRange = index >= 0 && static_cast<size_t>(index) < _tabItems.size();
    if (event == TabHeader::EventType::SELECTED) {
        deactivateTabItem(_selectedItem);
        _selectedItem = nullptr;
        if (inRange) {
            _selectedItem = _tabItems[index].get();
            activateTabItem(_selectedItem);
        }
    } else if (inRange && _tabItems[index].get() == _selectedItem) {
        deactivateTabItem(_selectedItem);
        _selectedItem = nullptr;
    }
    if (_tabChangedCallback) {
        const ccTabControlCallback callback = _tabChangedCallback;
        callback(getSelectedTabIndex(), EventType::SELECTION_CHANGED);
    }
}

void TabControl::placeHeaders(size_t from) {
    const float W = _contentSize.width;
    const float H = _contentSize.height;
    const float w = static_cast<float>(_headerWidth);
    const float h = static_cast<float>(_headerHeight);
    for (size_t i = from; i < _tabItems.size(); ++i) {
        const float n = static_cast<float>(i);
        Vec2 position;
        switch (_headerDockPlace) {
        case Dock::TOP:
            position = Vec2(w / 2 + w * n, H - h);
            break;
        case Dock::LEFT:
            position = Vec2(w, H - h / 2 - h * n);
            break;
        case Dock::BOTTOM:
            position = Vec2(w / 2 + w * n, h);
            break;
        case Dock::RIGHT:
            position = Vec2(W - w, H - h / 2 - h * n);
            break;
        }
        _tabItems[i]->header->setPosition(position);
    }
}

void TabControl::placeContainers() {
    const float W = _contentSize.width;
    const float H = _contentSize.height;
    const float w = static_cast<float>(_headerWidth);
    const float h = static_cast<float>(_headerHeight);
    switch (_headerDockPlace) {
    case Dock::TOP:
        _containerPosition = Vec2(0, 0);
        _containerSize = Size(W, H - h);
        break;
    case Dock::LEFT:
        _containerPosition = Vec2(w, 0);
        _containerSize = Size(W - w, H);
        break;
    case Dock::BOTTOM:
        _containerPosition = Vec2(0, h);
        _containerSize = Size(W, H - h);
        break;
    case Dock::RIGHT:
        _containerPosition = Vec2(0, 0);
        _containerSize = Size(W - w, H);
        break;
    }
    for (const auto& item : _tabItems) {
        item->container->setPosition(_containerPosition);
        item->container->setContentSize(_containerSize);
    }
}

namespace {
// Header extents are whole points; a value that is no finite number changes nothing.
bool truncatedExtent(float value, int& out) {
    if (!std::isfinite(value) || std::fabs(value) > 1e9f) return false;
    out = saturatedInt(value);
    return true;
}
} // namespace

void TabControl::setHeaderWidth(float width) {
    if (!truncatedExtent(width, _headerWidth)) return;
    if (_headerDockPlace == Dock::TOP || _headerDockPlace == Dock::BOTTOM)
        placeHeaders(0);
    else
        placeContainers();
}

void TabControl::setHeaderHeight(float height) {
    if (!truncatedExtent(height, _headerHeight)) return;
    if (_headerDockPlace == Dock::LEFT || _headerDockPlace == Dock::RIGHT)
        placeHeaders(0);
    else
        placeContainers();
}

void TabControl::setHeaderDockPlace(Dock dock) {
    if (dock == _headerDockPlace) return;
    _headerDockPlace = dock;
    placeHeaders(0);
    placeContainers();
    for (const auto& item : _tabItems) item->header->setAnchorPoint(headerAnchor());
}

void TabControl::setHeaderSelectedZoom(float zoom) {
    if (zoom == _headerSelectedZoom) return;
    _headerSelectedZoom = zoom;
    if (_selectedItem) _selectedItem->header->setScale(1 + zoom);
}

void TabControl::ignoreHeadersTextureSize(bool ignore) {
    if (ignore == _ignoreHeadersTextureSize) return;
    _ignoreHeadersTextureSize = ignore;
    for (const auto& item : _tabItems) refitHeader(item->header);
}

void TabControl::onSizeChanged() {
    placeHeaders(0);
    placeContainers();
}

void TabControl::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<TabControl*>(widget);
    if (!model) return;
    Widget::copySpecialProperties(model);
    _headerHeight = model->_headerHeight;
    _headerWidth = model->_headerWidth;
    _headerDockPlace = model->_headerDockPlace;
    _headerSelectedZoom = model->_headerSelectedZoom;
    _tabChangedCallback = model->_tabChangedCallback;
}

} // namespace ui
} // namespace talvik2d
