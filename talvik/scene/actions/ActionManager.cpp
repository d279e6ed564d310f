#include "scene/actions/ActionManager.h"

#include "runtime/Log.h"
#include "runtime/zqArray.h"
#include "scene/actions/Action.h"
#include "scene/graph/Node.h"

namespace talvik2d {

namespace {
constexpr uint64_t kActionListInitialCapacity = 4;
} // namespace

ActionManager::~ActionManager() { removeAllActions(); }

ActionTargetEntry* ActionManager::findEntry(const Node* target) const {
    auto it = _entries.find(target);
    return it == _entries.end() ? nullptr : it->second;
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target) return;
    ActionTargetEntry* entry = findEntry(target);
    if (!entry) {
        entry = new ActionTargetEntry();
        entry->paused = paused;
        target->retain();
        entry->target = target;
        _entries.emplace(target, entry);
        entry->previous = _last;
        if (_last) _last->next = entry;
        _last = entry;
        if (!_first) _first = entry;
    }
    if (!entry->actions) {
        entry->actions = zqArrayNew(kActionListInitialCapacity);
    } else if (static_cast<uint64_t>(entry->actions->num) == entry->actions->max) {
        zqArrayDoubleCapacity(entry->actions);
    }
    zqArrayAppendObject(entry->actions, action);
    action->startWithTarget(target);
}

void ActionManager::removeAllActions() {
    // Held while the walk lasts: a released target may free others that have entries of their own.
    Vector<Node*> targets;
    for (ActionTargetEntry* entry = _first; entry; entry = entry->next) targets.pushBack(entry->target);
    for (Node* target : targets) removeAllActionsFromTarget(target);
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    ActionTargetEntry* entry = target ? findEntry(target) : nullptr;
    if (!entry) return;
    if (entry->runningAction && !entry->runningActionRetained &&
        zqArrayContainsObject(entry->actions, entry->runningAction)) {
        entry->runningAction->retain();
        entry->runningActionRetained = true;
    }
    zqArrayRemoveAllObjects(entry->actions);
    if (entry == _currentEntry) {
        _currentEntryEmptied = true;
    } else {
        deleteEntry(entry);
    }
}

void ActionManager::removeAction(Action* action) {
    if (!action) return;
    ActionTargetEntry* entry = findEntry(action->getOriginalTarget());
    if (!entry) return;
    const int64_t index = zqArrayGetIndexOfObject(entry->actions, action);
    if (index >= 0) removeActionAt(static_cast<ssize_t>(index), entry);
}

template <class Pred> void ActionManager::removeMatching(Node* target, bool all, Pred pred) {
    ActionTargetEntry* entry = target ? findEntry(target) : nullptr;
    if (!entry) return;
    int64_t limit = entry->actions->num;
    for (int64_t i = 0; i < limit;) {
        auto* action = static_cast<Action*>(entry->actions->arr[i]);
        if (pred(action) && action->getOriginalTarget() == target) {
            // Removing the last action may delete the entry: nothing of it is read after that.
            const bool lastOne = entry->actions->num == 1;
            removeActionAt(static_cast<ssize_t>(i), entry);
            if (!all || lastOne) return;
            --limit;
        } else {
            ++i;
        }
    }
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    removeMatching(target, false, [tag](Action* a) { return a->getTag() == tag; });
}

void ActionManager::removeAllActionsByTag(int tag, Node* target) {
    removeMatching(target, true, [tag](Action* a) { return a->getTag() == tag; });
}

void ActionManager::removeActionsByFlags(unsigned int flags, Node* target) {
    if (flags == 0) return;
    removeMatching(target, true, [flags](Action* a) { return (a->getFlags() & flags) != 0; });
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    ActionTargetEntry* entry = findEntry(target);
    if (!entry || !entry->actions) return nullptr;
    for (int64_t i = 0; i < entry->actions->num; ++i) {
        auto* action = static_cast<Action*>(entry->actions->arr[i]);
        if (action->getTag() == tag) return action;
    }
    return nullptr;
}

ssize_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    ActionTargetEntry* entry = findEntry(target);
    return entry && entry->actions ? static_cast<ssize_t>(entry->actions->num) : 0;
}

ssize_t ActionManager::getNumberOfRunningActionsInTargetByTag(const Node* target, int tag) const {
    ActionTargetEntry* entry = findEntry(target);
    if (!entry || !entry->actions) return 0;
    ssize_t count = 0;
    for (int64_t i = 0; i < entry->actions->num; ++i)
        if (static_cast<Action*>(entry->actions->arr[i])->getTag() == tag) ++count;
    return count;
}

void ActionManager::pauseTarget(Node* target) {
    if (ActionTargetEntry* entry = findEntry(target)) entry->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    if (ActionTargetEntry* entry = findEntry(target)) entry->paused = false;
}

Vector<Node*> ActionManager::pauseAllRunningActions() {
    Vector<Node*> paused;
    for (ActionTargetEntry* entry = _first; entry; entry = entry->next) {
        if (entry->paused) continue;
        entry->paused = true;
        paused.pushBack(entry->target);
    }
    return paused;
}

void ActionManager::resumeTargets(const Vector<Node*>& targets) {
    for (Node* node : targets) resumeTarget(node);
}

void ActionManager::removeActionAt(ssize_t index, ActionTargetEntry* entry) {
    Ref* action = entry->actions->arr[index];
    if (action == entry->runningAction && !entry->runningActionRetained) {
        action->retain();
        entry->runningActionRetained = true;
    }
    zqArrayRemoveObjectAtIndex(entry->actions, index, true);
    if (entry->cursor >= index) entry->cursor -= 1;
    if (entry->actions->num == 0) {
        if (entry == _currentEntry) {
            _currentEntryEmptied = true;
        } else {
            deleteEntry(entry);
        }
    }
}

void ActionManager::deleteEntry(ActionTargetEntry* entry) {
    if (entry->actions) zqArrayFree(entry->actions);
    _entries.erase(entry->target);
    if (entry->previous) entry->previous->next = entry->next;
    if (entry->next) entry->next->previous = entry->previous;
    if (_first == entry) _first = entry->next;
    if (_last == entry) _last = entry->previous;
    Node* target = entry->target;
    delete entry;
    // Last: releasing may destroy the node, whose destructor asks this manager about its actions again.
    target->release();
}

void ActionManager::update(float dt) {
    // Set only while the entries are walked: a step (a script's callback) stepping the manager again would
    // walk and delete them under the outer walk.
    if (_currentEntry) {
        log("ActionManager::update: called from inside an action's step; ignored");
        return;
    }
    for (ActionTargetEntry* entry = _first; entry;) {
        _currentEntry = entry;
        _currentEntryEmptied = false;
        if (!entry->paused) {
            for (entry->cursor = 0; entry->cursor < entry->actions->num; ++entry->cursor) {
                Action* action = static_cast<Action*>(entry->actions->arr[entry->cursor]);
                entry->runningAction = action;
                if (!action) continue;
                entry->runningActionRetained = false;
                action->step(dt);
                if (entry->runningActionRetained) {
                    // Removed during its own step: neither asked whether it is done nor stopped.
                    entry->runningAction = nullptr;
                    action->release();
                } else if (action->isDone()) {
                    action->stop();
                    entry->runningAction = nullptr;
                    removeAction(action);
                }
                entry->runningAction = nullptr;
            }
        }
        ActionTargetEntry* next = entry->next;
        if (_currentEntryEmptied && entry->actions->num == 0) deleteEntry(entry);
        entry = next;
    }
    _currentEntry = nullptr;
}

} // namespace talvik2d
