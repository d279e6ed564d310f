#include "PUEventHandler.h"
#include "PUObservers.h"
#include "PUParticleSystem3D.h"
#include "PUScriptKeywords.h"
#include "PUTypeTranslator.h"

namespace talvik2d {

namespace {
template <class O> using ObserverTranslator = PUTypeTranslator<O>;
template <class H> using HandlerTranslator = PUTypeTranslator<H>;
using V = PUPropertyValues;

// "<comparison word> <number>": an unknown word keeps the comparison and the number still applies.
template <class T, class N, class Read>
bool readThreshold(const V& v, PUComparisonOperator* comparison, N* number, Read read) {
    const auto& values = v.property->values;
    if (values.size() < 2) return false;
    auto second = std::next(values.begin());
    std::string word;
    if (!PUScriptTranslator::readString(values.front(), &word)) return false;
    N value;
    if (!read(*second, &value)) return false;
    if (puIs(word, KW_LESS_THAN))
        *comparison = COMPARE_LESS_THAN;
    else if (puIs(word, KW_GREATER_THAN))
        *comparison = COMPARE_GREATER_THAN;
    else if (puIs(word, KW_EQUALS))
        *comparison = COMPARE_EQUALS;
    *number = value;
    return true;
}
bool readRealThreshold(const V& v, PUComparisonOperator* comparison, float* number) {
    return readThreshold<float>(v, comparison, number, [](const PUAbstractNode* n, float* out) {
        return PUScriptTranslator::readFloat(n, out);
    });
}

template <class T> T* makeNew() { return new (std::nothrow) T(); }
} // namespace

void puRegisterBuiltInObservers(PUObserverRegistry* registry) {
    static ObserverTranslator<PUOnClearObserver> clear({});
    static ObserverTranslator<PUOnCollisionObserver> collision({});
    using Count = PUOnCountObserver;
    static ObserverTranslator<Count> count({
        {{"count_threshold"},
         [](const V& v, Count* o) {
             return readThreshold<unsigned int>(
                 v, &o->comparison, &o->countThreshold,
                 [](const PUAbstractNode* n, unsigned int* out) { return PUScriptTranslator::readUInt(n, out); });
         }},
    });
    static ObserverTranslator<PUOnEmissionObserver> emission({});
    using Flag = PUOnEventFlagObserver;
    static ObserverTranslator<Flag> eventFlag({
        ObserverTranslator<Flag>::uinteger({"event_flag"}, [](Flag* o, unsigned int u) { o->eventFlag = u; }),
    });
    static ObserverTranslator<PUOnExpireObserver> expire({});
    using Position = PUOnPositionObserver;
    static ObserverTranslator<Position> position({
        {{"position_x"},
         [](const V& v, Position* o) {
             return readRealThreshold(v, &o->comparisonX, &o->positionThreshold.x) && (o->positionXThresholdSet = true);
         }},
        {{"position_y"},
         [](const V& v, Position* o) {
             return readRealThreshold(v, &o->comparisonY, &o->positionThreshold.y) && (o->positionYThresholdSet = true);
         }},
        {{"position_z"},
         [](const V& v, Position* o) {
             return readRealThreshold(v, &o->comparisonZ, &o->positionThreshold.z) && (o->positionZThresholdSet = true);
         }},
    });
    static ObserverTranslator<PUOnQuotaObserver> quota({});
    using Random = PUOnRandomObserver;
    static ObserverTranslator<Random> random({
        ObserverTranslator<Random>::real({"random_threshold"}, [](Random* o, float f) { o->randomThreshold = f; }),
    });
    using Time = PUOnTimeObserver;
    static ObserverTranslator<Time> time({
        {{"on_time"}, [](const V& v, Time* o) { return readRealThreshold(v, &o->comparison, &o->timeThreshold); }},
        ObserverTranslator<Time>::boolean({"since_start_system"}, [](Time* o, bool b) { o->sinceStartSystem = b; }),
    });
    using Velocity = PUOnVelocityObserver;
    static ObserverTranslator<Velocity> velocity({
        {{"velocity_threshold"},
         [](const V& v, Velocity* o) { return readRealThreshold(v, &o->comparison, &o->velocityThreshold); }},
    });

    registry->registerType("OnClear", makeNew<PUOnClearObserver>, &clear);
    registry->registerType("OnCollision", makeNew<PUOnCollisionObserver>, &collision);
    registry->registerType("OnCount", makeNew<Count>, &count);
    registry->registerType("OnEmission", makeNew<PUOnEmissionObserver>, &emission);
    registry->registerType("OnEventFlag", makeNew<Flag>, &eventFlag);
    registry->registerType("OnExpire", makeNew<PUOnExpireObserver>, &expire);
    registry->registerType("OnPosition", makeNew<Position>, &position);
    registry->registerType("OnQuota", makeNew<PUOnQuotaObserver>, &quota);
    registry->registerType("OnRandom", makeNew<Random>, &random);
    registry->registerType("OnTime", makeNew<Time>, &time);
    registry->registerType("OnVelocity", makeNew<Velocity>, &velocity);
}

void puRegisterBuiltInEventHandlers(PUEventHandlerRegistry* registry) {
    using Affector = PUDoAffectorEventHandler;
    static HandlerTranslator<Affector> affector({
        HandlerTranslator<Affector>::word({"force_affector"},
                                          [](Affector* h, const std::string& w) { h->affectorName = w; }),
        HandlerTranslator<Affector>::boolean({"pre_post"}, [](Affector* h, bool b) { h->prePost = b; }),
    });
    using Enable = PUDoEnableComponentEventHandler;
    static HandlerTranslator<Enable> enable({
        {{"enable_component"},
         [](const V& v, Enable* h) {
             const auto& values = v.property->values;
             if (values.size() < 3) return false;
             auto it = values.begin();
             std::string word;
             if (!PUScriptTranslator::readString(*it, &word)) return false;
             if (puIs(word, KW_EMITTER_COMPONENT))
                 h->componentType = Enable::CT_EMITTER;
             else if (puIs(word, KW_AFFECTOR_COMPONENT))
                 h->componentType = Enable::CT_AFFECTOR;
             else if (puIs(word, KW_OBSERVER_COMPONENT))
                 h->componentType = Enable::CT_OBSERVER;
             else if (puIs(word, KW_TECHNIQUE_COMPONENT))
                 h->componentType = Enable::CT_TECHNIQUE;
             if (!PUScriptTranslator::readString(*++it, &h->componentName)) return false;
             bool on;
             if (!PUScriptTranslator::readBool(*++it, &on)) return false;
             h->componentEnabled = on;
             return true;
         }},
    });
    static HandlerTranslator<PUDoExpireEventHandler> expire({});
    static HandlerTranslator<PUDoFreezeEventHandler> freeze({});
    using Place = PUDoPlacementParticleEventHandler;
    using PT = HandlerTranslator<Place>;
    static PT placement({
        PT::word({"force_emitter"}, [](Place* h, const std::string& w) { h->setForceEmitterName(w); }),
        PT::uinteger({"number_of_particles"}, [](Place* h, unsigned int u) { h->numberOfParticles = u; }),
        PT::boolean({"inherit_position"}, [](Place* h, bool b) { h->inheritPosition = b; }),
        PT::boolean({"inherit_direction"}, [](Place* h, bool b) { h->inheritDirection = b; }),
        PT::boolean({"inherit_orientation"}, [](Place* h, bool b) { h->inheritOrientation = b; }),
        PT::boolean({"inherit_time_to_live"}, [](Place* h, bool b) { h->inheritTimeToLive = b; }),
        PT::boolean({"inherit_mass"}, [](Place* h, bool b) { h->inheritMass = b; }),
        PT::boolean({"inherit_texture_coord"}, [](Place* h, bool b) { h->inheritTextureCoord = b; }),
        PT::boolean({"inherit_colour"}, [](Place* h, bool b) { h->inheritColour = b; }),
        PT::boolean({"inherit_width"}, [](Place* h, bool b) { h->inheritWidth = b; }),
        PT::boolean({"inherit_height"}, [](Place* h, bool b) { h->inheritHeight = b; }),
        PT::boolean({"inherit_depth"}, [](Place* h, bool b) { h->inheritDepth = b; }),
    });
    using Scale = PUDoScaleEventHandler;
    static HandlerTranslator<Scale> scale({
        HandlerTranslator<Scale>::real({"scale_fraction"}, [](Scale* h, float f) { h->setScaleFraction(f); }),
        HandlerTranslator<Scale>::choice<int32_t>({"scale_type"},
                                                  {{"time_to_live", Scale::ST_TIME_TO_LIVE},
                                                   {"st_time_to_live", Scale::ST_TIME_TO_LIVE},
                                                   {"velocity", Scale::ST_VELOCITY},
                                                   {"st_velocity", Scale::ST_VELOCITY}},
                                                  [](Scale* h, int32_t t) { h->setScaleType(t); }),
    });
    static HandlerTranslator<PUDoStopSystemEventHandler> stop({});

    registry->registerType("DoAffector", makeNew<Affector>, &affector);
    registry->registerType("DoEnableComponent", makeNew<Enable>, &enable);
    registry->registerType("DoExpire", makeNew<PUDoExpireEventHandler>, &expire);
    registry->registerType("DoFreeze", makeNew<PUDoFreezeEventHandler>, &freeze);
    registry->registerType("DoPlacementParticle", makeNew<Place>, &placement);
    registry->registerType("DoScale", makeNew<Scale>, &scale);
    registry->registerType("DoStopSystem", makeNew<PUDoStopSystemEventHandler>, &stop);
}

} // namespace talvik2d
