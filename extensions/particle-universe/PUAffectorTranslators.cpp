#include "PUAffector.h"
#include "PUColliders.h"
#include "PUColourScaleAffectors.h"
#include "PUFollowerAffectors.h"
#include "PUForceAffectors.h"
#include "PUForceField.h"
#include "PURotationTextureAffectors.h"
#include "PUTypeTranslator.h"

namespace talvik2d {

namespace {
using V = PUPropertyValues;
template <class A> using Translator = PUTypeTranslator<A>;
template <class A> using Rules = std::vector<typename Translator<A>::Rule>;
template <class A> using Attributes = std::vector<typename Translator<A>::AttributeRule>;

Translator<PUBaseForceAffector>& baseForceTranslator() {
    using A = PUBaseForceAffector;
    static Translator<A> t(Rules<A>{
        Translator<A>::vector3({"force_vector", "force_aff_vector"}, [](A* a, const Vec3& v) { a->setForceVector(v); }),
        Translator<A>::choice<A::ForceApplication>({"force_application", "force_aff_application"},
                                                   {{"add", A::FORCE_ADD}, {"average", A::FORCE_AVERAGE}},
                                                   [](A* a, A::ForceApplication f) { a->setForceApplication(f); }),
    });
    return t;
}

Translator<PUBaseCollider>& baseColliderTranslator() {
    using A = PUBaseCollider;
    static Translator<A> t(Rules<A>{
        Translator<A>::real({"friction", "collision_friction"}, [](A* a, float f) { a->setFriction(f); }),
        Translator<A>::real({"bouncyness", "collision_bouncyness"}, [](A* a, float f) { a->setBouncyness(f); }),
        Translator<A>::choice<A::IntersectionType>({"intersection", "collision_intersection"},
                                                   {{"point", A::INTERSECT_POINT}, {"box", A::INTERSECT_BOX}},
                                                   [](A* a, A::IntersectionType i) { a->setIntersectionType(i); }),
        Translator<A>::choice<A::CollisionType>({"collision_type"},
                                                {{"bounce", A::COLLIDE_BOUNCE}, {"flow", A::COLLIDE_FLOW}},
                                                [](A* a, A::CollisionType c) { a->setCollisionType(c); }),
    });
    return t;
}

template <class A> PUAffector* make() { return new (std::nothrow) A(); }

// Force-field keywords store their value with generation held back: the field is built once, when prepared.
Translator<PUForceFieldAffector>::Rule held(Translator<PUForceFieldAffector>::Rule rule) {
    auto apply = rule.apply;
    rule.apply = [apply](const V& v, PUForceFieldAffector* a) {
        a->suppressGeneration(true);
        const bool handled = apply(v, a);
        a->suppressGeneration(false);
        return handled;
    };
    return rule;
}
} // namespace

void puRegisterBuiltInAffectors(PUAffectorRegistry* registry) {
    static Translator<PUAlignAffector> align(Rules<PUAlignAffector>{
        Translator<PUAlignAffector>::boolean({"resize", "align_aff_resize"},
                                             [](PUAlignAffector* a, bool b) { a->setResize(b); }),
    });

    using Box = PUBoxCollider;
    static Translator<Box> box(
        Rules<Box>{
            Translator<Box>::real({"box_width", "box_collider_width"}, [](Box* a, float f) { a->setWidth(f); }),
            Translator<Box>::real({"box_height", "box_collider_height"}, [](Box* a, float f) { a->setHeight(f); }),
            Translator<Box>::real({"box_depth", "box_collider_depth"}, [](Box* a, float f) { a->setDepth(f); }),
            Translator<Box>::boolean({"inner_collision"}, [](Box* a, bool b) { a->setInnerCollision(b); }),
        },
        {}, &baseColliderTranslator());

    using Avoid = PUCollisionAvoidanceAffector;
    static Translator<Avoid> avoidance(Rules<Avoid>{
        Translator<Avoid>::real({"avoidance_radius"}, [](Avoid* a, float f) { a->setRadius(f); }),
    });

    using Colour = PUColorAffector;
    static Translator<Colour> colour(Rules<Colour>{
        {{"time_colour", "colour_aff_time_colour"},
         [](const V& v, Colour* a) {
             if (!PUScriptTranslator::checkValueCountRange(v.compiler, v.property, 0, 4, 5)) return false;
             float parts[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
             size_t i = 0;
             // An unreadable value keeps its default and still takes its place.
             for (PUAbstractNode* value : v.property->values) PUScriptTranslator::readFloat(value, &parts[i++]);
             a->addColour(parts[0], Vec4(parts[1], parts[2], parts[3], parts[4]));
             return true;
         }},
        Translator<Colour>::choice<Colour::ColourOperation>(
            {"colour_operation"}, {{"multiply", Colour::COLOUR_OP_MULTIPLY}, {"set", Colour::COLOUR_OP_SET}},
            [](Colour* a, Colour::ColourOperation op) { a->setColourOperation(op); }),
    });

    static Translator<PUFlockCenteringAffector> flock(Rules<PUFlockCenteringAffector>{});

    using Field = PUForceFieldAffector;
    using FF = PUForceField;
    static Translator<Field> field(Rules<Field>{
        held(Translator<Field>::choice<FF::ForceFieldType>(
            {"forcefield_type"}, {{"realtime", FF::FORCE_FIELD_REALTIME}, {"matrix", FF::FORCE_FIELD_MATRIX}},
            [](Field* a, FF::ForceFieldType t) { a->setForceFieldType(t); })),
        held(Translator<Field>::real({"delta"}, [](Field* a, float f) { a->setDelta(f); })),
        held(Translator<Field>::real({"force"}, [](Field* a, float f) { a->setScaleForce(f); })),
        held(Translator<Field>::uinteger({"octaves"},
                                         [](Field* a, unsigned int u) { a->setOctaves(static_cast<uint16_t>(u)); })),
        held(Translator<Field>::real({"frequency"}, [](Field* a, float f) { a->setFrequency(f); })),
        held(Translator<Field>::real({"amplitude"}, [](Field* a, float f) { a->setAmplitude(f); })),
        held(Translator<Field>::real({"persistence"}, [](Field* a, float f) { a->setPersistence(f); })),
        held(Translator<Field>::uinteger({"forcefield_size"},
                                         [](Field* a, unsigned int u) { a->setForceFieldSize(u); })),
        held(Translator<Field>::vector3({"worldsize"}, [](Field* a, const Vec3& v) { a->setWorldSize(v); })),
        held(Translator<Field>::boolean({"ignore_negative_x"}, [](Field* a, bool b) { a->setIgnoreNegativeX(b); })),
        held(Translator<Field>::boolean({"ignore_negative_y"}, [](Field* a, bool b) { a->setIgnoreNegativeY(b); })),
        held(Translator<Field>::boolean({"ignore_negative_z"}, [](Field* a, bool b) { a->setIgnoreNegativeZ(b); })),
        held(Translator<Field>::vector3({"movement"}, [](Field* a, const Vec3& v) { a->setMovement(v); })),
        held(Translator<Field>::real({"movement_frequency"}, [](Field* a, float f) { a->setMovementFrequency(f); })),
    });

    using Geom = PUGeometryRotator;
    static Translator<Geom> geometry(
        Rules<Geom>{
            Translator<Geom>::boolean({"use_own_rotation", "geom_rot_use_own_rotation"},
                                      [](Geom* a, bool b) { a->setUseOwnRotationSpeed(b); }),
            Translator<Geom>::fixed({"rotation_speed", "geom_rot_rotation_speed"},
                                    [](Geom* a, PUDynamicAttribute* d) { a->setRotationSpeed(d); }),
            Translator<Geom>::vector3({"rotation_axis", "geom_rot_axis"},
                                      [](Geom* a, const Vec3& v) { a->setRotationAxis(v); }),
        },
        Attributes<Geom>{{{"rotation_speed", "geom_rot_rotation_speed"},
                          [](Geom* a, PUDynamicAttribute* d) { a->setRotationSpeed(d); }}});

    using Gravity = PUGravityAffector;
    static Translator<Gravity> gravity(Rules<Gravity>{
        Translator<Gravity>::real({"gravity"}, [](Gravity* a, float f) { a->setGravity(f); }),
    });

    using Inter = PUParticle3DInterParticleCollider;
    static Translator<Inter> inter(Rules<Inter>{
        Translator<Inter>::real({"adjustment", "ip_adjustment"}, [](Inter* a, float f) { a->setAdjustment(f); }),
        Translator<Inter>::choice<Inter::InterParticleCollisionResponse>(
            {"collision_response", "ip_collision_response"},
            {{"average_velocity", Inter::RESPONSE_AVERAGE_VELOCITY},
             {"angle_based_velocity", Inter::RESPONSE_ANGLE_BASED_VELOCITY}},
            [](Inter* a, Inter::InterParticleCollisionResponse r) { a->setInterParticleCollisionResponse(r); }),
    });

    using Jet = PUJetAffector;
    static Translator<Jet> jet(
        Rules<Jet>{Translator<Jet>::fixed({"acceleration", "jet_aff_accel"},
                                          [](Jet* a, PUDynamicAttribute* d) { a->setAcceleration(d); })},
        Attributes<Jet>{
            {{"acceleration", "jet_aff_accel"}, [](Jet* a, PUDynamicAttribute* d) { a->setAcceleration(d); }}});

    using Line = PULineAffector;
    static Translator<Line> line(Rules<Line>{
        Translator<Line>::real({"max_deviation", "line_aff_max_deviation"},
                               [](Line* a, float f) { a->setMaxDeviation(f); }),
        Translator<Line>::real({"time_step", "line_aff_time_step"}, [](Line* a, float f) { a->setTimeStep(f); }),
        Translator<Line>::vector3({"end", "line_aff_end"}, [](Line* a, const Vec3& v) { a->setEnd(v); }),
        Translator<Line>::real({"drift", "line_aff_drift"}, [](Line* a, float f) { a->setDrift(f); }),
    });

    static Translator<PULinearForceAffector> linear(Rules<PULinearForceAffector>{}, {}, &baseForceTranslator());

    using Follower = PUParticleFollower;
    static Translator<Follower> follower(Rules<Follower>{
        Translator<Follower>::real({"min_distance", "follower_min_distance"},
                                   [](Follower* a, float f) { a->setMinDistance(f); }),
        Translator<Follower>::real({"max_distance", "follower_max_distance"},
                                   [](Follower* a, float f) { a->setMaxDistance(f); }),
    });

    using Path = PUPathFollower;
    static Translator<Path> path(Rules<Path>{
        Translator<Path>::vector3({"path_follower_point"}, [](Path* a, const Vec3& v) { a->addPoint(v); }),
    });

    using Plane = PUPlaneCollider;
    static Translator<Plane> plane(
        Rules<Plane>{Translator<Plane>::vector3({"normal", "plane_collider_normal"},
                                                [](Plane* a, const Vec3& v) { a->setNormal(v); })},
        {}, &baseColliderTranslator());

    using Random = PURandomiser;
    static Translator<Random> randomiser(Rules<Random>{
        Translator<Random>::real({"max_deviation_x", "rand_aff_max_deviation_x"},
                                 [](Random* a, float f) { a->setMaxDeviationX(f); }),
        Translator<Random>::real({"max_deviation_y", "rand_aff_max_deviation_y"},
                                 [](Random* a, float f) { a->setMaxDeviationY(f); }),
        Translator<Random>::real({"max_deviation_z", "rand_aff_max_deviation_z"},
                                 [](Random* a, float f) { a->setMaxDeviationZ(f); }),
        Translator<Random>::real({"time_step", "rand_aff_time_step"}, [](Random* a, float f) { a->setTimeStep(f); }),
        Translator<Random>::boolean({"use_direction", "rand_aff_direction"},
                                    [](Random* a, bool b) { a->setRandomDirection(b); }),
    });

    using Scale = PUScaleAffector;
    static Translator<Scale> scale(
        Rules<Scale>{
            Translator<Scale>::fixed({"xyz_scale"}, [](Scale* a, PUDynamicAttribute* d) { a->setDynamicScaleXYZ(d); }),
            Translator<Scale>::fixed({"x_scale"}, [](Scale* a, PUDynamicAttribute* d) { a->setDynamicScaleX(d); }),
            Translator<Scale>::fixed({"y_scale"}, [](Scale* a, PUDynamicAttribute* d) { a->setDynamicScaleY(d); }),
            Translator<Scale>::fixed({"z_scale"}, [](Scale* a, PUDynamicAttribute* d) { a->setDynamicScaleZ(d); }),
            Translator<Scale>::boolean({"since_start_system"}, [](Scale* a, bool b) { a->sinceStartSystem = b; }),
        },
        Attributes<Scale>{
            {{"xyz_scale"}, [](Scale* a, PUDynamicAttribute* d) { a->setDynamicScaleXYZ(d); }},
            {{"x_scale"}, [](Scale* a, PUDynamicAttribute* d) { a->setDynamicScaleX(d); }},
            {{"y_scale"}, [](Scale* a, PUDynamicAttribute* d) { a->setDynamicScaleY(d); }},
            {{"z_scale"}, [](Scale* a, PUDynamicAttribute* d) { a->setDynamicScaleZ(d); }},
        });

    using ScaleV = PUScaleVelocityAffector;
    static Translator<ScaleV> scaleVelocity(
        Rules<ScaleV>{
            Translator<ScaleV>::fixed({"velocity_scale"},
                                      [](ScaleV* a, PUDynamicAttribute* d) { a->setDynamicScaleVelocity(d); }),
            Translator<ScaleV>::boolean({"since_start_system"}, [](ScaleV* a, bool b) { a->sinceStartSystem = b; }),
            Translator<ScaleV>::boolean({"stop_at_flip"}, [](ScaleV* a, bool b) { a->stopAtFlip = b; }),
        },
        Attributes<ScaleV>{
            {{"velocity_scale"}, [](ScaleV* a, PUDynamicAttribute* d) { a->setDynamicScaleVelocity(d); }}});

    using Sine = PUSineForceAffector;
    static Translator<Sine> sine(
        Rules<Sine>{
            Translator<Sine>::real({"min_frequency", "sinef_aff_frequency_min"},
                                   [](Sine* a, float f) { a->setMinFrequency(f); }),
            Translator<Sine>::real({"max_frequency", "sinef_aff_frequency_max"},
                                   [](Sine* a, float f) { a->setMaxFrequency(f); }),
        },
        {}, &baseForceTranslator());

    using Sphere = PUSphereCollider;
    static Translator<Sphere> sphere(
        Rules<Sphere>{
            Translator<Sphere>::real({"radius", "sphere_collider_radius"}, [](Sphere* a, float f) { a->setRadius(f); }),
            Translator<Sphere>::boolean({"inner_collision"}, [](Sphere* a, bool b) { a->setInnerCollision(b); }),
        },
        {}, &baseColliderTranslator());

    using Anim = PUTextureAnimator;
    static Translator<Anim> animator(Rules<Anim>{
        Translator<Anim>::real({"time_step", "time_step_animation"},
                               [](Anim* a, float f) { a->setAnimationTimeStep(f); }),
        Translator<Anim>::uinteger({"start_texture_coords_range", "texture_coords_start"},
                                   [](Anim* a, unsigned int u) { a->setTextureCoordsStart(static_cast<uint16_t>(u)); }),
        Translator<Anim>::uinteger({"end_texture_coords_range", "texture_coords_end"},
                                   [](Anim* a, unsigned int u) { a->setTextureCoordsEnd(static_cast<uint16_t>(u)); }),
        Translator<Anim>::choice<Anim::AnimationType>(
            {"texture_animation_type"},
            {{"loop", Anim::ANIMATION_LOOP}, {"up_down", Anim::ANIMATION_UP_DOWN}, {"random", Anim::ANIMATION_RANDOM}},
            [](Anim* a, Anim::AnimationType t) { a->setTextureAnimationType(t); }),
        Translator<Anim>::boolean({"texture_start_random"}, [](Anim* a, bool b) { a->setStartRandom(b); }),
    });

    using TexRot = PUTextureRotator;
    static Translator<TexRot> textureRotator(
        Rules<TexRot>{
            Translator<TexRot>::boolean({"use_own_rotation", "tex_rot_use_own_rotation"},
                                        [](TexRot* a, bool b) { a->setUseOwnRotationSpeed(b); }),
            Translator<TexRot>::fixed({"rotation_speed", "tex_rot_speed"},
                                      [](TexRot* a, PUDynamicAttribute* d) { a->setRotationSpeed(d); }),
            Translator<TexRot>::fixed({"rotation", "tex_rot_rotation"},
                                      [](TexRot* a, PUDynamicAttribute* d) { a->setRotation(d); }),
        },
        Attributes<TexRot>{
            {{"rotation_speed", "tex_rot_speed"}, [](TexRot* a, PUDynamicAttribute* d) { a->setRotationSpeed(d); }},
            {{"rotation", "tex_rot_rotation"}, [](TexRot* a, PUDynamicAttribute* d) { a->setRotation(d); }},
        });

    using Match = PUVelocityMatchingAffector;
    static Translator<Match> matching(Rules<Match>{
        Translator<Match>::real({"radius", "velocity_matching_radius"}, [](Match* a, float f) { a->setRadius(f); }),
    });

    using Vortex = PUVortexAffector;
    static Translator<Vortex> vortex(
        Rules<Vortex>{
            Translator<Vortex>::vector3({"rotation_axis", "vortex_aff_vector"},
                                        [](Vortex* a, const Vec3& v) { a->setRotationVector(v); }),
            Translator<Vortex>::fixed({"rotation_speed", "vortex_aff_speed"},
                                      [](Vortex* a, PUDynamicAttribute* d) { a->setRotationSpeed(d); }),
        },
        Attributes<Vortex>{{{"rotation_speed", "vortex_aff_speed"},
                            [](Vortex* a, PUDynamicAttribute* d) { a->setRotationSpeed(d); }}});

    registry->registerType("Align", make<PUAlignAffector>, &align);
    registry->registerType("Dummy02", nullptr, &baseColliderTranslator());
    registry->registerType("Dummy01", nullptr, &baseForceTranslator());
    registry->registerType("BoxCollider", make<PUBoxCollider>, &box);
    registry->registerType("CollisionAvoidance", make<PUCollisionAvoidanceAffector>, &avoidance);
    registry->registerType("Colour", make<PUColorAffector>, &colour);
    registry->registerType("FlockCentering", make<PUFlockCenteringAffector>, &flock);
    registry->registerType("ForceField", make<PUForceFieldAffector>, &field);
    registry->registerType("GeometryRotator", make<PUGeometryRotator>, &geometry);
    registry->registerType("Gravity", make<PUGravityAffector>, &gravity);
    registry->registerType("InterParticleCollider", make<PUParticle3DInterParticleCollider>, &inter);
    registry->registerType("Jet", make<PUJetAffector>, &jet);
    registry->registerType("Line", make<PULineAffector>, &line);
    registry->registerType("LinearForce", make<PULinearForceAffector>, &linear);
    registry->registerType("ParticleFollower", make<PUParticleFollower>, &follower);
    registry->registerType("PathFollower", make<PUPathFollower>, &path);
    registry->registerType("PlaneCollider", make<PUPlaneCollider>, &plane);
    registry->registerType("Randomiser", make<PURandomiser>, &randomiser);
    registry->registerType("Scale", make<PUScaleAffector>, &scale);
    registry->registerType("ScaleVelocity", make<PUScaleVelocityAffector>, &scaleVelocity);
    registry->registerType("SineForce", make<PUSineForceAffector>, &sine);
    registry->registerType("SphereCollider", make<PUSphereCollider>, &sphere);
    registry->registerType("TextureAnimator", make<PUTextureAnimator>, &animator);
    registry->registerType("TextureRotator", make<PUTextureRotator>, &textureRotator);
    registry->registerType("VelocityMatching", make<PUVelocityMatchingAffector>, &matching);
    registry->registerType("Vortex", make<PUVortexAffector>, &vortex);
}

} // namespace talvik2d
