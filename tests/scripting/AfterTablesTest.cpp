// The functions the place tables of the modules whose registrar defines each line on its own
// (auto/<module>/*.places), and the host's, define once the boot has run: each line's function is on its
// object under its name, with its declared length and its attributes, in table order.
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

    // [{manifest, text}] of every module with such place tables, for the check below.
    std::string inputs(int* tables) {
        // Core's own core.places redefines generated functions, so of core only the host's table is checked.
        const struct {
            const char* module;
            const char* manifest;
            const char* only = nullptr;
        } modules[] = {{"3d", TALVIK_3D_MANIFEST},     {"physics3d", TALVIK_PHYSICS3D_MANIFEST},
                       {"navmesh", TALVIK_NAVMESH_MANIFEST}, {"spine", TALVIK_SPINE_MANIFEST},
                       {"studio", TALVIK_STUDIO_MANIFEST},   {"extension", TALVIK_EXTENSION_MANIFEST},
                       {"core", TALVIK_CORE_MANIFEST, "host.places"}};
        std::string list;
        for (const auto& m : modules) {
            for (const auto& entry :
                 std::filesystem::directory_iterator(std::string(TALVIK_BINDING_TABLES_DIR) + "/" + m.module)) {
                if (entry.path().extension() != ".places") continue;
                if (m.only && entry.path().filename() != m.only) continue;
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
// A path starts at the register's object (the global object, or the namespace of that name).
const char* const kCheck = R"JS(
(function (inputs) {
    var problems = [];
    var root = this;
    inputs.forEach(function (input) {
        var byNative = {};
        input.manifest.classes.forEach(function (c) { byNative[c.native] = input.manifest.namespace + '.' + c.script; });
        var order = {}, from = 'global', path = null, letters = '';
        input.text.split('\n').forEach(function (raw) {
            var line = raw.replace(/#.*/, '').trim();
            if (!line || line.indexOf('@include') === 0) return;
            var words = line.split(/\s+/);
            if (words[0] === '@register') {
                from = (/\(\w+,\s*(\w+)\)/.exec(line) || [])[1];
                return;
            }
            if (words[0] === '@on') {
                var constructor = words[1] === 'constructor', target = words[constructor ? 2 : 1];
                letters = words[constructor ? 3 : 2];
                if (target.indexOf('.') >= 0 || target === from) {
                    path = target.split('.').slice(from === 'global' ? 1 : 0).join('.');
                } else {
                    path = byNative[target.split('::').pop()];
                    if (!path) problems.push(target + ': no class of the module');
                    else if (!constructor) path += '.prototype';
                }
                return;
            }
            if (path == null) return;
            var name = words[0], length = +words[2], wanted = /^[ERP]+$/.test(words[3] || '') ? words[3] : letters;
            var object = path.split('.').reduce(function (o, key) { return key ? o && o[key] : o; }, root);
            var d = object && Object.getOwnPropertyDescriptor(object, name), full = (path ? path + '.' : '') + name;
            if (!d || typeof d.value !== 'function') return problems.push(full + ': not defined');
            var flags = (d.enumerable ? 'E' : '') + (d.writable ? '' : 'R') + (d.configurable ? '' : 'P');
            if (flags !== wanted) problems.push(full + ': attributes ' + flags + ', not ' + wanted);
            if (d.value.length !== length) problems.push(full + ': length ' + d.value.length);
            (order[path] = order[path] || {object: object, names: []}).names.push(name);
        });
        Object.keys(order).forEach(function (path) {
            var own = Object.getOwnPropertyNames(order[path].object);
            var at = order[path].names.map(function (n) { return own.indexOf(n); });
            for (var i = 1; i < at.length; ++i)
                if (at[i] < at[i - 1])
                    problems.push((path || 'global') + ': ' + order[path].names[i] + ' before ' + order[path].names[i - 1]);
        });
    });
    return problems.join('\n');
})
)JS";

TEST_F(AfterTables, EveryLineIsDefinedOnItsObjectWithItsLengthFlagsAndOrder) {
    int tables = 0;
    const std::string list = inputs(&tables);
    EXPECT_EQ(tables, 7);
    EXPECT_EQ(evalToString(std::string(kCheck) + "(" + list + ")"), "");
}

// The check itself finds a line whose function is not there, a changed attribute or length, an unknown class
// and a changed order, on a prototype, a class found by its path, a constructor and the register's object.
TEST_F(AfterTables, TheCheckReportsMissingChangedAndReorderedLines) {
    const std::string manifest = R"({"namespace":"jsb","classes":[{"native":"NavMeshAgent","script":"NavMeshAgent"}]})";
    const std::string text = "@register r(cx, global) each\\n"
                             "@on NavMeshAgent RP\\n"
                             "  move x 2\\n"
                             "  move x 3 EP\\n"
                             "  nowhere x 0\\n"
                             "  setMaxSpeed x 1 EP\\n"
                             "  move x 2 EP\\n"
                             "@on Stranger RP\\n"
                             "  go x 0\\n"
                             "@on global.jsb.NavMeshAgent RP\\n"
                             "  fromPath x 0\\n"
                             "@on constructor NavMeshAgent EP\\n"
                             "  fromConstructor x 0\\n"
                             "@on global RP\\n"
                             "  forceGC x 0\\n"
                             "  log x 0\\n"
                             "  nowhereAtAll x 0";
    EXPECT_EQ(evalToString(std::string(kCheck) + "([{\"manifest\":" + manifest + ",\"text\":\"" + text + "\"}])"),
              "jsb.NavMeshAgent.prototype.move: attributes EP, not RP\n"
              "jsb.NavMeshAgent.prototype.move: length 2\n"
              "jsb.NavMeshAgent.prototype.nowhere: not defined\n"
              "Stranger: no class of the module\n"
              "jsb.NavMeshAgent.fromPath: not defined\n"
              "jsb.NavMeshAgent.fromConstructor: not defined\n"
              "nowhereAtAll: not defined\n"
              "jsb.NavMeshAgent.prototype: setMaxSpeed before move\n"
              "global: log before forceGC");
}

} // namespace
