#pragma once

#include "scene/actions/ActionInterval.h"
#include "scene/actions/Easing.h"

namespace talvik2d {

// Runs one inner interval action over the same duration with its progress remapped by a curve. The base
// itself passes the progress through unchanged and has no clone or reverse.
class ActionEase : public ActionInterval {
public:
    static ActionEase* create(ActionInterval* action);
    ~ActionEase() override;

    bool initWithAction(ActionInterval* action);
    virtual ActionInterval* getInnerAction() { return _inner; }
    Action* innerAction(int index) const override { return index == 0 ? _inner : nullptr; }

    ActionEase* clone() const override { return nullptr; }
    ActionEase* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

protected:
    ActionInterval* _inner = nullptr;
};

// An ease with a rate (the power of the rate curves).
class EaseRateAction : public ActionEase {
public:
    static EaseRateAction* create(ActionInterval* action, float rate);
    bool initWithAction(ActionInterval* action, float rate);
    void setRate(float rate) { _rate = rate; }
    float getRate() const { return _rate; }
    float easeParameter() const { return _rate; }

protected:
    float _rate = 0.0f;
};

// An ease with a period; 0.3 by default.
class EaseElastic : public ActionEase {
public:
    bool initWithAction(ActionInterval* action, float period = 0.3f);
    void setPeriod(float period) { _period = period; }
    float getPeriod() const { return _period; }
    float easeParameter() const { return _period; }

protected:
    float _period = 0.3f;
};

class EaseBounce : public ActionEase {};

// An ease applying Curve; Reversed names the class its reverse builds around the reversed inner action.
template <class Self, class Base, float (*Curve)(float), class Reversed = Self> class EaseCurveAction : public Base {
public:
    static Self* create(ActionInterval* action) {
        return createAutoreleased<Self>([&](Self* e) { return e->initWithAction(action); });
    }
    void update(float t) override {
        if (this->_inner) this->_inner->update(Curve(t));
    }
    ActionEase* clone() const override { return this->_inner ? Self::create(this->_inner->clone()) : nullptr; }
    ActionEase* reverse() const override { return this->_inner ? Reversed::create(this->_inner->reverse()) : nullptr; }
};

// An ease applying Curve with the base's stored parameter (a rate or a period).
template <class Self, class Base, float (*Curve)(float, float)> class EaseParameterAction : public Base {
public:
    static Self* create(ActionInterval* action, float parameter) {
        return createAutoreleased<Self>([&](Self* e) { return e->initWithAction(action, parameter); });
    }
    void update(float t) override {
        if (this->_inner) this->_inner->update(Curve(t, this->easeParameter()));
    }
    ActionEase* clone() const override {
        return this->_inner ? Self::create(this->_inner->clone(), this->easeParameter()) : nullptr;
    }
};

class EaseIn : public EaseParameterAction<EaseIn, EaseRateAction, easing::easeIn> {
public:
    EaseIn* reverse() const override;
};

class EaseOut : public EaseParameterAction<EaseOut, EaseRateAction, easing::easeOut> {
public:
    EaseOut* reverse() const override;
};

class EaseInOut : public EaseParameterAction<EaseInOut, EaseRateAction, easing::easeInOut> {
public:
    EaseInOut* reverse() const override;
};

class EaseElasticOut;

class EaseElasticIn : public EaseParameterAction<EaseElasticIn, EaseElastic, easing::elasticEaseIn> {
public:
    using EaseParameterAction::create;
    static EaseElasticIn* create(ActionInterval* action) { return create(action, 0.3f); }
    ActionEase* reverse() const override;
};

class EaseElasticOut : public EaseParameterAction<EaseElasticOut, EaseElastic, easing::elasticEaseOut> {
public:
    using EaseParameterAction::create;
    static EaseElasticOut* create(ActionInterval* action) { return create(action, 0.3f); }
    ActionEase* reverse() const override;
};

class EaseElasticInOut : public EaseParameterAction<EaseElasticInOut, EaseElastic, easing::elasticEaseInOut> {
public:
    using EaseParameterAction::create;
    static EaseElasticInOut* create(ActionInterval* action) { return create(action, 0.3f); }
    EaseElasticInOut* reverse() const override;
};

// The control values start at zero until setBezierParamer.
class EaseBezierAction : public ActionEase {
public:
    static EaseBezierAction* create(ActionInterval* action);
    virtual void setBezierParamer(float p0, float p1, float p2, float p3);
    EaseBezierAction* clone() const override;
    EaseBezierAction* reverse() const override;
    void update(float t) override;

    float getBezierParameter(int index) const { return _p[index & 3]; }

protected:
    float _p[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

#define TALVIK_EASE_PAIR(InName, OutName, Base, InCurve, OutCurve)                                                     \
    class OutName;                                                                                                     \
    class InName : public EaseCurveAction<InName, Base, InCurve, OutName> {};                                          \
    class OutName : public EaseCurveAction<OutName, Base, OutCurve, InName> {};

#define TALVIK_EASE_SELF(Name, Base, Curve)                                                                            \
    class Name : public EaseCurveAction<Name, Base, Curve> {};

// Groups whose reverse swaps In and Out.
TALVIK_EASE_PAIR(EaseExponentialIn, EaseExponentialOut, ActionEase, easing::expoEaseIn, easing::expoEaseOut)
TALVIK_EASE_SELF(EaseExponentialInOut, ActionEase, easing::expoEaseInOut)
TALVIK_EASE_PAIR(EaseSineIn, EaseSineOut, ActionEase, easing::sineEaseIn, easing::sineEaseOut)
TALVIK_EASE_SELF(EaseSineInOut, ActionEase, easing::sineEaseInOut)
TALVIK_EASE_PAIR(EaseBounceIn, EaseBounceOut, EaseBounce, easing::bounceEaseIn, easing::bounceEaseOut)
TALVIK_EASE_SELF(EaseBounceInOut, EaseBounce, easing::bounceEaseInOut)
TALVIK_EASE_PAIR(EaseBackIn, EaseBackOut, ActionEase, easing::backEaseIn, easing::backEaseOut)
TALVIK_EASE_SELF(EaseBackInOut, ActionEase, easing::backEaseInOut)

// Groups whose every class reverses to itself.
TALVIK_EASE_SELF(EaseQuadraticActionIn, ActionEase, easing::quadraticIn)
TALVIK_EASE_SELF(EaseQuadraticActionOut, ActionEase, easing::quadraticOut)
TALVIK_EASE_SELF(EaseQuadraticActionInOut, ActionEase, easing::quadraticInOut)
TALVIK_EASE_SELF(EaseQuarticActionIn, ActionEase, easing::quartEaseIn)
TALVIK_EASE_SELF(EaseQuarticActionOut, ActionEase, easing::quartEaseOut)
TALVIK_EASE_SELF(EaseQuarticActionInOut, ActionEase, easing::quartEaseInOut)
TALVIK_EASE_SELF(EaseQuinticActionIn, ActionEase, easing::quintEaseIn)
TALVIK_EASE_SELF(EaseQuinticActionOut, ActionEase, easing::quintEaseOut)
TALVIK_EASE_SELF(EaseQuinticActionInOut, ActionEase, easing::quintEaseInOut)
TALVIK_EASE_SELF(EaseCircleActionIn, ActionEase, easing::circEaseIn)
TALVIK_EASE_SELF(EaseCircleActionOut, ActionEase, easing::circEaseOut)
TALVIK_EASE_SELF(EaseCircleActionInOut, ActionEase, easing::circEaseInOut)
TALVIK_EASE_SELF(EaseCubicActionIn, ActionEase, easing::cubicEaseIn)
TALVIK_EASE_SELF(EaseCubicActionOut, ActionEase, easing::cubicEaseOut)
TALVIK_EASE_SELF(EaseCubicActionInOut, ActionEase, easing::cubicEaseInOut)

#undef TALVIK_EASE_PAIR
#undef TALVIK_EASE_SELF

} // namespace talvik2d
