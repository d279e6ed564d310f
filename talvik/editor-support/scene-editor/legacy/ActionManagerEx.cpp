#include "editor-support/scene-editor/legacy/ActionManagerEx.h"

#include <new>

#include "editor-support/scene-editor/legacy/BinaryJsonLoader.h"
#include "editor-support/scene-editor/legacy/JsonValueHelper.h"
#include "editor-support/scene-editor/widget-readers/WidgetReader.h"

namespace talvik2d {

namespace {
ActionManagerEx* sharedManager = nullptr;
}

ActionManagerEx* ActionManagerEx::getInstance() {
    if (!sharedManager) sharedManager = new (std::nothrow) ActionManagerEx();
    return sharedManager;
}

void ActionManagerEx::destroyInstance() {
    if (!sharedManager) return;
    ActionManagerEx* manager = sharedManager;
    sharedManager = nullptr;
    manager->releaseActions();
    manager->release();
}

ActionManagerEx::~ActionManagerEx() { _actionLists.clear(); }

std::string ActionManagerEx::fileKey(const std::string& fileName) {
    const size_t slash = fileName.find_last_of('/');
    return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}

void ActionManagerEx::initWithJson(const std::string& fileName, const JsonValue& animation, Ref* root) {
    Vector<ActionObject*> list;
    const JsonValue& actions = JsonValueHelper::getInstance()->getMember(animation, "actionlist");
    for (const JsonValue& element : actions.items()) {
        auto* action = new ActionObject();
        action->autorelease();
        action->initWithJson(element, root);
        list.pushBack(action);
    }
    // Swapped in before the old list goes, so that an action released here finds the new one stored.
    std::swap(_actionLists[fileKey(fileName)], list);
}

void ActionManagerEx::initWithBinary(const std::string& fileName, Ref* root, BinaryJsonLoader* loader,
                                     const BinaryJsonNode* node) {
    Vector<ActionObject*> list;
    const BinaryJsonNode* actions = nullptr;
    talvikstudio::forEachBinaryJsonChild(loader, node,
                                         [&](const BinaryJsonNode* child, const std::string& key, const char*) {
                                             if (key == "actionlist" && !actions) actions = child;
                                         });
    const int count = actions ? BinaryJsonNode::getChildCount(actions, loader) : 0;
    BinaryActionBudget budget;
    for (int i = 0; i < count; ++i) {
        const BinaryJsonNode* child = BinaryJsonNode::getChild(actions, i, loader);
        if (!child) continue;
        auto* action = new ActionObject();
        action->autorelease();
        action->initWithBinary(loader, child, root, &budget);
        list.pushBack(action);
    }
    if (loader && loader->refused()) {
        // A refused file keeps no actions, not even those of an earlier load.
        auto found = _actionLists.find(fileKey(fileName));
        if (found == _actionLists.end()) return;
        Vector<ActionObject*> earlier;
        std::swap(earlier, found->second);
        _actionLists.erase(found);
        return;
    }
    std::swap(_actionLists[fileKey(fileName)], list);
}

const Vector<ActionObject*>* ActionManagerEx::getActionList(const std::string& fileName) const {
    auto found = _actionLists.find(fileKey(fileName));
    return found == _actionLists.end() ? nullptr : &found->second;
}

ActionObject* ActionManagerEx::getActionByName(const std::string& fileName, const std::string& actionName) {
    const Vector<ActionObject*>* list = getActionList(fileName);
    if (!list) return nullptr;
    for (ActionObject* action : *list)
        if (action->getName() == actionName) return action;
    return nullptr;
}

ActionObject* ActionManagerEx::playActionByName(const std::string& fileName, const std::string& actionName) {
    ActionObject* action = getActionByName(fileName, actionName);
    if (action) action->play();
    return action;
}

ActionObject* ActionManagerEx::playActionByName(const std::string& fileName, const std::string& actionName,
                                                CallFunc* endCallback) {
    ActionObject* action = getActionByName(fileName, actionName);
    if (action) action->play(endCallback);
    return action;
}

ActionObject* ActionManagerEx::stopActionByName(const std::string& fileName, const std::string& actionName) {
    ActionObject* action = getActionByName(fileName, actionName);
    if (action) action->stop();
    return action;
}

void ActionManagerEx::releaseActions() {
    for (auto& entry : _actionLists)
        for (ActionObject* action : entry.second) action->stop();
    // Moved out first: a release that reaches back into the manager sees it empty.
    std::unordered_map<std::string, Vector<ActionObject*>> lists;
    lists.swap(_actionLists);
}

} // namespace talvik2d
