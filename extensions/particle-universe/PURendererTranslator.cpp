#include "PUBeamRender.h"
#include "PUBoxSphereRenders.h"
#include "PURibbonTrailRender.h"
#include "PUTypeTranslator.h"
#include "PUMaterial.h"
#include "PUModelRender.h"
#include "PUParticleSystem3D.h"
#include "PUQuadRender.h"
#include "PUScriptKeywords.h"
#include "PUScriptTranslator.h"

namespace talvik2d {

namespace {
// The texture folder beside the script's folder: effects/fire/scripts/torch -> effects/fire/textures/.
std::string textureFolderOf(const std::string& sourceFile) {
    std::string folder = "textures/";
    const size_t slash = sourceFile.rfind('/');
    if (slash == std::string::npos) return folder;
    const std::string directory = sourceFile.substr(0, slash);
    const size_t parentSlash = directory.rfind('/');
    if (parentSlash == std::string::npos) return folder;
    return directory.substr(0, parentSlash + 1) + folder;
}

void billboardProperty(PUScriptCompiler* compiler, PUPropertyAbstractNode* property, PUParticle3DQuadRender* render) {
    using T = PUScriptTranslator;
    const std::string& name = property->name;
    const auto& values = property->values;
    std::string s;
    Vec3 v;
    unsigned int u;
    if (puIs(name, KW_BILLBOARD_TYPE)) {
        if (!T::checkPropertyValues(compiler, property, KW_BILLBOARD_TYPE, VK_STRING) ||
            !T::readString(values.front(), &s))
            return;
        static const int words[] = {KW_POINT,          KW_ORIENTED_COMMON,      KW_ORIENTED_SELF,
                                    KW_ORIENTED_SHAPE, KW_PERPENDICULAR_COMMON, KW_PERPENDICULAR_SELF};
        for (int i = 0; i < 6; ++i)
            if (puIs(s, words[i])) render->setBillboardType(static_cast<PUParticle3DQuadRender::Type>(i));
    } else if (puIs(name, KW_BILLBOARD_ORIGIN)) {
        if (!T::checkPropertyValues(compiler, property, KW_BILLBOARD_ORIGIN, VK_STRING) ||
            !T::readString(values.front(), &s))
            return;
        static const int words[] = {KW_TOP_LEFT,     KW_TOP_CENTER,  KW_TOP_RIGHT,     KW_CENTER_LEFT, KW_CENTER,
                                    KW_CENTER_RIGHT, KW_BOTTOM_LEFT, KW_BOTTOM_CENTER, KW_BOTTOM_RIGHT};
        for (int i = 0; i < 9; ++i)
            if (puIs(s, words[i])) render->setBillboardOrigin(static_cast<PUParticle3DQuadRender::Origin>(i));
    } else if (puIs(name, KW_BILLBOARD_ROTATION_TYPE)) {
        if (!T::checkPropertyValues(compiler, property, KW_BILLBOARD_ROTATION_TYPE, VK_STRING) ||
            !T::readString(values.front(), &s))
            return;
        if (puIs(s, KW_VERTEX)) render->setRotationType(PUParticle3DQuadRender::VERTEX);
        if (puIs(s, KW_TEXCOORD)) render->setRotationType(PUParticle3DQuadRender::TEXCOORD);
    } else if (puIs(name, KW_COMMON_DIRECTION)) {
        if (T::checkPropertyValues(compiler, property, KW_COMMON_DIRECTION, VK_VECTOR3) &&
            T::readVector3(values.begin(), values.end(), &v, 3))
            render->setCommonDirection(v);
    } else if (puIs(name, KW_COMMON_UP_VECTOR)) {
        if (T::checkPropertyValues(compiler, property, KW_COMMON_UP_VECTOR, VK_VECTOR3) &&
            T::readVector3(values.begin(), values.end(), &v, 3))
            render->setCommonUpVector(v);
    } else if (puIs(name, KW_TEXTURE_COORDS_ROWS)) {
        if (T::checkPropertyValues(compiler, property, KW_TEXTURE_COORDS_ROWS, VK_UINT) &&
            T::readUInt(values.front(), &u))
            render->setTextureCoordsRows(static_cast<unsigned short>(u));
    } else if (puIs(name, KW_TEXTURE_COORDS_COLUMNS)) {
        if (T::checkPropertyValues(compiler, property, KW_TEXTURE_COORDS_COLUMNS, VK_UINT) &&
            T::readUInt(values.front(), &u))
            render->setTextureCoordsColumns(static_cast<unsigned short>(u));
    }
}
template <class R> using Rules = std::vector<typename PUTypeTranslator<R>::Rule>;

template <class R>
void applyProperties(PUScriptCompiler* compiler, PUObjectAbstractNode* object, const Rules<R>& rules, R* render) {
    for (PUAbstractNode* child : object->children) {
        if (child->kind != AN_PROPERTY) continue;
        auto* property = static_cast<PUPropertyAbstractNode*>(child);
        for (const auto& rule : rules)
            for (const std::string& word : rule.words)
                if (property->name == word) rule.apply(PUPropertyValues{compiler, property}, render);
    }
}

bool colourValue(const PUPropertyValues& v, Vec4* out) {
    return PUScriptTranslator::checkPropertyValues(v.compiler, v.property, 0, VK_COLOUR) &&
           PUScriptTranslator::readVector4(v.property->values.begin(), v.property->values.end(), out, 4);
}

const Rules<PUBeamRender>& beamRules() {
    using B = PUBeamRender;
    using T = PUTypeTranslator<B>;
    static const Rules<B> rules = {
        T::real({"update_interval", "beam_update_interval"}, [](B* b, float f) { b->setUpdateInterval(f); }),
        T::real({"beam_deviation"}, [](B* b, float f) { b->setDeviation(f); }),
        T::uinteger({"number_of_segments", "beam_number_segments"},
                    [](B* b, unsigned int u) { b->setNumberOfSegments(u); }),
        T::boolean({"beam_jump_segments"}, [](B* b, bool j) { b->setJump(j); }),
        T::choice<PUBillboardChain::TexCoordDirection>(
            {"beam_texcoord_direction"}, {{"tcd_u", PUBillboardChain::TCD_U}, {"tcd_v", PUBillboardChain::TCD_V}},
            [](B* b, PUBillboardChain::TexCoordDirection d) { b->setTextureCoordDirection(d); }),
        T::boolean({"use_vertex_colours", "beam_vertex_colours"}, [](B* b, bool u) { b->setUseVertexColours(u); }),
        T::uinteger({"max_elements", "beam_max_elements"}, [](B* b, unsigned int u) { b->setMaxChainElements(u); }),
    };
    return rules;
}

const Rules<PURibbonTrailRender>& ribbonTrailRules() {
    using R = PURibbonTrailRender;
    using T = PUTypeTranslator<R>;
    static const Rules<R> rules = {
        T::boolean({"use_vertex_colours", "ribbontrail_vertex_colours"},
                   [](R* r, bool u) { r->setUseVertexColours(u); }),
        T::uinteger({"max_elements", "ribbontrail_max_elements"},
                    [](R* r, unsigned int u) { r->setMaxChainElements(u); }),
        T::real({"ribbontrail_length"}, [](R* r, float f) { r->setTrailLength(f); }),
        T::real({"ribbontrail_width"}, [](R* r, float f) { r->setTrailWidth(f); }),
        T::boolean({"random_initial_colour", "ribbontrail_random_initial_colour"},
                   [](R* r, bool b) { r->setRandomInitialColour(b); }),
        {{"initial_colour", "ribbontrail_initial_colour"},
         [](const PUPropertyValues& v, R* r) {
             Vec4 c;
             return colourValue(v, &c) && (r->setInitialColour(c), true);
         }},
        {{"colour_change", "ribbontrail_colour_change"},
         [](const PUPropertyValues& v, R* r) {
             Vec4 c;
             return colourValue(v, &c) && (r->setColourChange(c), true);
         }},
    };
    return rules;
}
} // namespace

void PURendererTranslator::translateNode(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* object = static_cast<PUObjectAbstractNode*>(node);
    renderer = nullptr;
    const std::string type = object->name;
    auto* system = puParentContextAs<PUParticleSystem3D>(object);
    PURender* built = nullptr;
    PUMaterial* material = nullptr;
    if (system) {
        material = PUMaterialLibrary::getInstance()->findMaterial(system->getMaterialName());
        const std::string texture = material ? textureFolderOf(object->sourceFile) + material->textureFile : "";
        if (type == "Entity") {
            // Every "mesh_name" makes a model render; the last one stays.
            for (PUAbstractNode* child : object->children) {
                if (child->kind != AN_PROPERTY) continue;
                auto* property = static_cast<PUPropertyAbstractNode*>(child);
                std::string mesh;
                if (!puIs(property->name, KW_MESH_NAME) ||
                    !PUScriptTranslator::checkPropertyValues(compiler, property, KW_MESH_NAME, VK_STRING) ||
                    !PUScriptTranslator::readString(property->values.front(), &mesh))
                    continue;
                if (auto* model = PUParticle3DModelRender::create(puModelFileOf(mesh), texture)) built = model;
            }
        } else if (type == "Box") {
            built = PUParticle3DBoxRender::create(texture);
        } else if (type == "Sphere") {
            built = PUSphereRender::create(texture);
        } else if (type == "Beam") {
            auto* beam = PUBeamRender::create(texture);
            built = beam;
            if (beam) applyProperties(compiler, object, beamRules(), beam);
        } else if (type == "RibbonTrail") {
            auto* trail = PURibbonTrailRender::create(texture);
            built = trail;
            if (trail) applyProperties(compiler, object, ribbonTrailRules(), trail);
        } else if (type == "Billboard") {
            auto* quad = PUParticle3DQuadRender::create(texture);
            built = quad;
            for (PUAbstractNode* child : object->children)
                if (child->kind == AN_PROPERTY && quad)
                    billboardProperty(compiler, static_cast<PUPropertyAbstractNode*>(child), quad);
        }
    }
    if (built) {
        if (material) {
            built->setDepthTest(material->depthTest);
            built->setDepthWrite(material->depthWrite);
            built->setBlendFunc(material->blendFunc);
            built->setRenderType(type);
        }
        system->setRender(built);
    }
    renderer = built;
    object->context = built;
}

} // namespace talvik2d
