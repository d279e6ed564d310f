#pragma once

#include "runtime/Ref.h"

namespace talvik2d {
namespace extension {

// One target-action record of a control: the action is a member of the target taking (sender, event).
class Invocation : public Ref {
public:
    using Handler = void (Ref::*)(Ref*, int);

    static Invocation* create(Ref* target, Handler action, int controlEvent);
    Invocation(Ref* target, Handler action, int controlEvent);

    void invoke(Ref* sender);
    virtual Handler getAction() const { return _action; }
    virtual Ref* getTarget() const { return _target; }
    virtual int getControlEvent() const { return _controlEvent; }

private:
    Handler _action;
    Ref* _target;
    int _controlEvent;
};

} // namespace extension
} // namespace talvik2d
