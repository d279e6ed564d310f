#pragma once

#include "runtime/Ref.h"

namespace talvik2d {

class Node;

// Steps the running actions of every node once per frame; the director schedules its update before every
// other per-frame update. Actions themselves are not part of the engine yet, so no node has any: every
// per-target operation finds nothing to do.
class ActionManager : public Ref {
public:
    ActionManager() = default;
    ~ActionManager() override;

    void update(float dt);

    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    void removeAllActionsFromTarget(Node* target);
    void removeAllActions();
};

} // namespace talvik2d
