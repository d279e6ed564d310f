// The functions the after-module tables (auto/<module>/*.after) define once the boot has run: each line's
// function is on its object under its name, with its declared length and its flags, in table order.
#include <filesystem>
#include <string>

#include "app/BindingModules.h"
#include "CoreModuleFixture.h"
#include "scripting/js-bindings/manual/conversions/js_manual_conversions.h"

namespace {

using scripttest::readText;

// The host as the player boots it: every module in its order, then the boot script.
class AfterTables : public scripttest::GeneratedBindings {
protected:
    void registerModules() override {
        for (talvik2d::RegistrationCallback callback : talvik2d::bindingModules())
            core()->addRegistrationCallback(callback);
    }

    // [{manifest, text}] of every module with after-module tables, for the check below.
    std::string inputs(int* tables) {
        const struct {
            const char* module;
            const char* manifest;
        } modules[] = {{"3d", TALVIK_3D_MANIFEST},     {"physics3d", TALVIK_PHYSICS3D_MANIFEST},
                       {"navmesh", TALVIK_NAVMESH_MANIFEST}, {"spine", TALVIK_SPINE_MANIFEST},
                       {"studio", TALVIK_STUDIO_MANIFEST},   {"extension", TALVIK_EXTENSION_MANIFEST}};
        std::string list;
        for (const auto& m : modules) {
            for (const auto& entry :
                 std::filesystem::directory_iterator(std::string(TALVIK_BINDING_TABLES_DIR) + "/" + m.module)) {
                if (entry.path().extension() != ".after") continue;
                ++*tables;
                JS::RootedValue text(cx(), talvik2d::std_string_to_jsval(cx(), readText(entry.path().string())));
                EXPECT_TRUE(JS_SetProperty(cx(), global(), "afterText", text));
                list += std::string(list.empty() ? "" : ",") + "{\"manifest\":" + readText(m.manifest) +
                        ",\"text\":" + evalToString("JSON.stringify(afterText)") + "}";
            }
        }
        return "[" + list + "]";
    }
};

// One line a problem: a line whose function is missing or differs, or two lines defined out of table order.
const char* const kCheck = R"JS(
(function (inputs) {
    var problems = [];
    var root = this;
    inputs.forEach(function (input) {
        var byNative = {};
        input.manifest.classes.forEach(function (c) { byNative[c.native] = input.manifest.namespace + '.' + c.script; });
        var order = {};
        input.text.split('\n').forEach(function (raw) {
            var line = raw.replace(/#.*/, '').trim();
            if (!line || line[0] === '@') return;
            var words = line.split(/\s+/), kind = words[0], target = words[1];
            var name = words[2].split(':')[0], length = +words[2].split(':')[1];
            var path = target;
            if (kind === 'prototype' || kind === 'constructor') {
                path = byNative[target.split('::').pop()];
                if (!path) return problems.push(line + ': no class of the module');
                if (kind === 'prototype') path += '.prototype';
            }
            var object = path.split('.').reduce(function (o, key) { return o && o[key]; }, root);
            var d = object && Object.getOwnPropertyDescriptor(object, name);
            if (!d || typeof d.value !== 'function') return problems.push(path + '.' + name + ': not defined');
            var flags = (d.enumerable ? 'e' : '-') + (d.writable ? 'w' : '-') + (d.configurable ? 'c' : '-');
            var wanted = words[4] === '{enumerable}' ? 'ew-' : '---';
            if (flags !== wanted) problems.push(path + '.' + name + ': flags ' + flags + ', not ' + wanted);
            if (d.value.length !== length) problems.push(path + '.' + name + ': length ' + d.value.length);
            (order[path] = order[path] || {object: object, names: []}).names.push(name);
        });
        Object.keys(order).forEach(function (path) {
            var own = Object.getOwnPropertyNames(order[path].object);
            var at = order[path].names.map(function (n) { return own.indexOf(n); });
            for (var i = 1; i < at.length; ++i)
                if (at[i] < at[i - 1]) problems.push(path + ': ' + order[path].names[i] + ' before ' + order[path].names[i - 1]);
        });
    });
    return problems.join('\n');
})
)JS";

TEST_F(AfterTables, EveryLineIsDefinedOnItsObjectWithItsLengthFlagsAndOrder) {
    int tables = 0;
    const std::string list = inputs(&tables);
    EXPECT_EQ(tables, 6);
    EXPECT_EQ(evalToString(std::string(kCheck) + "(" + list + ")"), "");
}

// The check itself finds a line whose function is not there, a changed flag or length, and a changed order.
TEST_F(AfterTables, TheCheckReportsMissingChangedAndReorderedLines) {
    const std::string manifest = R"({"namespace":"jsb","classes":[{"native":"NavMeshAgent","script":"NavMeshAgent"}]})";
    const std::string text = "prototype NavMeshAgent move:2 x\\n"
                             "prototype NavMeshAgent move:3 x {enumerable}\\n"
                             "prototype NavMeshAgent nowhere:0 x\\n"
                             "prototype NavMeshAgent setMaxSpeed:1 x {enumerable}\\n"
                             "prototype NavMeshAgent move:2 x {enumerable}\\n"
                             "prototype Stranger go:0 x";
    EXPECT_EQ(evalToString(std::string(kCheck) + "([{\"manifest\":" + manifest + ",\"text\":\"" + text + "\"}])"),
              "jsb.NavMeshAgent.prototype.move: flags ew-, not ---\n"
              "jsb.NavMeshAgent.prototype.move: length 2\n"
              "jsb.NavMeshAgent.prototype.nowhere: not defined\n"
              "prototype Stranger go:0 x: no class of the module\n"
              "jsb.NavMeshAgent.prototype: setMaxSpeed before move");
}

} // namespace
