#pragma once

#include <sys/types.h>

#include <unordered_map>

#include "runtime/Ref.h"
#include "runtime/Vector.h"

namespace talvik2d {

class Action;
class Node;
struct zqArray;

// The actions of one target, in the order they were added. The target is retained while the entry exists.
struct ActionTargetEntry {
    zqArray* actions = nullptr;
    Node* target = nullptr;
    int cursor = 0;
    Action* runningAction = nullptr;
    // The running action was removed during its own step and holds an extra reference until it returns.
    bool runningActionRetained = false;
    bool paused = false;
    // Entries in order of creation.
    ActionTargetEntry* previous = nullptr;
    ActionTargetEntry* next = nullptr;
};

// Steps the running actions of every target once per frame (the director schedules its update before every
// other per-frame update), stops and drops the finished ones, and stays consistent while actions add and
// remove actions, of any target, from inside their own steps. Main thread only.
class ActionManager : public Ref {
public:
    ActionManager() = default;
    ~ActionManager() override;

    // Starts action on target. A target that has no actions yet gets an entry paused as asked; an existing
    // entry keeps its state. Null actions and targets are ignored.
    void addAction(Action* action, Node* target, bool paused);
    void removeAllActions();
    void removeAllActionsFromTarget(Node* target);
    // Found through the action's original target.
    void removeAction(Action* action);
    void removeActionByTag(int tag, Node* target);
    void removeAllActionsByTag(int tag, Node* target);
    void removeActionsByFlags(unsigned int flags, Node* target);
    Action* getActionByTag(int tag, const Node* target) const;
    // Paused and finished-but-not-yet-removed actions count.
    ssize_t getNumberOfRunningActionsInTarget(const Node* target) const;
    ssize_t getNumberOfRunningActionsInTargetByTag(const Node* target, int tag) const;

    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    // Pauses every target that was running and returns those targets.
    Vector<Node*> pauseAllRunningActions();
    void resumeTargets(const Vector<Node*>& targets);

    void update(float dt);

private:
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;

    ActionTargetEntry* findEntry(const Node* target) const;
    void removeActionAt(ssize_t index, ActionTargetEntry* entry);
    void deleteEntry(ActionTargetEntry* entry);
    // Removes the actions of target matching pred (first match only unless all), skipping actions whose
    // original target moved elsewhere.
    template <class Pred> void removeMatching(Node* target, bool all, Pred pred);

    std::unordered_map<const Node*, ActionTargetEntry*> _entries;
    ActionTargetEntry* _first = nullptr;
    ActionTargetEntry* _last = nullptr;
    ActionTargetEntry* _currentEntry = nullptr;
    bool _currentEntryEmptied = false;
};

} // namespace talvik2d
