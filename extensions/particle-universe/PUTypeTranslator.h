#pragma once

#include <functional>
#include <string>
#include <vector>

#include "PUDynamicAttribute.h"
#include "PUScriptTranslator.h"

namespace talvik2d {

// One property line's values, checked and read the way every component keyword reads them.
struct PUPropertyValues {
    PUScriptCompiler* compiler;
    PUPropertyAbstractNode* property;
    bool real(float* out) const;
    bool boolean(bool* out) const;
    bool uinteger(unsigned int* out) const;
    bool vector3(Vec3* out) const;
    bool word(std::string* out) const;
};

// Translator of a component type's own keywords: a table of rules per keyword, child objects that carry a
// dynamic attribute, and optionally a base type's translator for the keywords the table does not hold.
// Target is the class the rules fill: a property whose block holds anything else is left unhandled.
template <class Target> class PUTypeTranslator : public PUScriptTranslator {
public:
    struct Rule {
        std::vector<std::string> words;
        std::function<bool(const PUPropertyValues&, Target*)> apply;
    };
    struct AttributeRule {
        std::vector<std::string> words;
        std::function<void(Target*, PUDynamicAttribute*)> take;
    };

    // Rules reading one value of a kind into a setter.
    static Rule real(std::vector<std::string> words, std::function<void(Target*, float)> set) {
        return {std::move(words), [set](const PUPropertyValues& v, Target* t) {
                    float f;
                    return v.real(&f) && (set(t, f), true);
                }};
    }
    static Rule boolean(std::vector<std::string> words, std::function<void(Target*, bool)> set) {
        return {std::move(words), [set](const PUPropertyValues& v, Target* t) {
                    bool b;
                    return v.boolean(&b) && (set(t, b), true);
                }};
    }
    static Rule uinteger(std::vector<std::string> words, std::function<void(Target*, unsigned int)> set) {
        return {std::move(words), [set](const PUPropertyValues& v, Target* t) {
                    unsigned int u;
                    return v.uinteger(&u) && (set(t, u), true);
                }};
    }
    static Rule vector3(std::vector<std::string> words, std::function<void(Target*, const Vec3&)> set) {
        return {std::move(words), [set](const PUPropertyValues& v, Target* t) {
                    Vec3 x;
                    return v.vector3(&x) && (set(t, x), true);
                }};
    }
    static Rule word(std::vector<std::string> words, std::function<void(Target*, const std::string&)> set) {
        return {std::move(words), [set](const PUPropertyValues& v, Target* t) {
                    std::string w;
                    return v.word(&w) && (set(t, w), true);
                }};
    }
    // A word out of a list; a word not in it leaves the property unhandled.
    template <class E>
    static Rule choice(std::vector<std::string> words, std::vector<std::pair<std::string, E>> options,
                       std::function<void(Target*, E)> set) {
        return {std::move(words), [options, set](const PUPropertyValues& v, Target* t) {
                    std::string w;
                    if (!v.word(&w)) return false;
                    for (const auto& option : options)
                        if (w == option.first) {
                            set(t, option.second);
                            return true;
                        }
                    return false;
                }};
    }
    // A real that becomes a fixed dynamic attribute.
    static Rule fixed(std::vector<std::string> words, std::function<void(Target*, PUDynamicAttribute*)> set) {
        return real(std::move(words), [set](Target* t, float f) { set(t, new PUDynamicAttributeFixed(f)); });
    }

    PUTypeTranslator(std::vector<Rule> rules, std::vector<AttributeRule> attributes = {},
                     PUScriptTranslator* base = nullptr)
        : _rules(std::move(rules)), _attributes(std::move(attributes)), _base(base) {}

    bool handleChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override {
        Target* target = puParentContextAs<Target>(node);
        if (!target) return false;
        auto* property = static_cast<PUPropertyAbstractNode*>(node);
        for (const Rule& rule : _rules)
            for (const std::string& word : rule.words)
                if (property->name == word) return rule.apply(PUPropertyValues{compiler, property}, target);
        return _base ? _base->handleChildProperty(compiler, node) : false;
    }

    bool handleChildObject(PUScriptCompiler* compiler, PUAbstractNode* node) override {
        Target* target = puParentContextAs<Target>(node);
        if (!target) return false;
        auto* object = static_cast<PUObjectAbstractNode*>(node);
        for (const AttributeRule& rule : _attributes)
            for (const std::string& word : rule.words)
                if (object->className == word) {
                    if (PUDynamicAttribute* attribute = PUDynamicAttributeTranslator::translateAndTake(compiler, node))
                        rule.take(target, attribute);
                    return true;
                }
        return false;
    }

private:
    std::vector<Rule> _rules;
    std::vector<AttributeRule> _attributes;
    PUScriptTranslator* _base;
};

} // namespace talvik2d
