// The generated Properties bindings on a real document: typed getters, namespaces and their identity, the
// destination getters (which never write through a script object's native) and their refusals.
#include <gtest/gtest.h>

#include <string>

#include "CoreModuleFixture.h"

using scripttest::FailureCase;
using scripttest::GeneratedBindings;

namespace {

const char* const kPropertiesDocument = "${who} = world\n"
                                        "material gem\n"
                                        "{\n"
                                        "    count = 123\n"
                                        "    speed = 1.5\n"
                                        "    dir = 1, 2, 3\n"
                                        "    pos = 4, 5\n"
                                        "    tint = #ff000080\n"
                                        "    axis = 0, 0, 1, 90\n"
                                        "    shiny = true\n"
                                        "    greeting = ${who}\n"
                                        "    technique main\n"
                                        "    {\n"
                                        "        pass = 1\n"
                                        "    }\n"
                                        "}\n";

class PropertiesBindings : public GeneratedBindings {
protected:
    void SetUp() override {
        GeneratedBindings::SetUp();
        writeFile("gem.material", kPropertiesDocument);
        _dir = _root;
        ASSERT_TRUE(core()->evalString(("var doc = zq.Properties.createNonRefCounted('" + _dir +
                                        "/gem.material');"
                                        "var gem = doc.getNamespace('gem');")
                                           .c_str()));
    }
    std::string _dir;
};

TEST_F(PropertiesBindings, GettersGiveTextNumbersAndTruthValues) {
    EXPECT_EQ(evalToString("[doc instanceof zq.Properties, gem.getNamespace(), gem.getId(), gem.getInt('count'),"
                           " typeof gem.getLong('count'), gem.getLong('count'), gem.getLong('absent'),"
                           " gem.getFloat('speed'), gem.getBool('shiny'), gem.getBool('absent', 1),"
                           " gem.getString('greeting'), gem.getString('absent'), gem.getString('absent', 'x'),"
                           " gem.getVariable('who'), gem.getVariable('nobody'), gem.getVariable('nobody', 'd'),"
                           " gem.getType('dir'), gem.getType('count'), gem.exists('tint'), gem.exists('nope'),"
                           " zq.Properties.prototype._className, zq.Properties.prototype.__is_ref].join('|')"),
              "true|material|gem|123|string|123|0|1.5|true|true|world||x|world||d|4|2|true|false|"
              "Properties|false");
    // Walking properties: the current one answers the getters without a name; the walk starts over.
    EXPECT_EQ(evalToString("var t = gem.getNamespace('main'); var a = t.getNextProperty(), v = t.getInt();"
                           "var end = t.getNextProperty(), f = t.getFloat();"
                           "[a, v, end, f, t.getNextProperty(), gem.getNextNamespace() === t,"
                           " gem.getNextNamespace(), t.setString('pass', '7'), t.getInt('pass')].join()"),
              "pass,1,,0,pass,true,,true,7");
    EXPECT_EQ(evalToString("gem.setVariable('who', 'you'); gem.rewind(); gem.getVariable('who')"), "you");
}

TEST_F(PropertiesBindings, NamespacesKeepTheirScriptObjects) {
    EXPECT_EQ(evalToString("[gem === doc.getNamespace('gem'), doc.getNamespace('main') === gem.getNamespace('main'),"
                           " doc.getNamespace('main', false, false), doc.getNamespace('material', true) === gem,"
                           " doc.getNamespace('absent'),"
                           " zq.Properties.createNonRefCounted(''), zq.Properties.createNonRefCounted('" +
                           _dir + "/gem.material#gem/main').getInt('pass')].join()"),
              "true,true,,true,,,1");
    compactingGC();
    EXPECT_EQ(evalToString("gem === doc.getNamespace('gem')"), "true");
}

TEST_F(PropertiesBindings, DestinationsAreTheBindingsOwn) {
    // Both colour forms take the same values, so a six-digit colour meets the eight-digit form first.
    // A node as destination is accepted but never written (a vector written over a node would corrupt it).
    EXPECT_EQ(evalToString("var n = new zq.Node(); n.setPosition(7, 8); var pts = [{x: 9, y: 9}];"
                           "[gem.getVec3('dir', null), gem.getVec3('dir', n), gem.getVec3('count', null),"
                           " gem.getVec4('axis', n), gem.getMat4('dir', null), gem.getMat4('dir', n),"
                           " gem.getQuaternionFromAxisAngle('axis', n), gem.getColor('tint', null),"
                           " gem.getColor('tint', n), gem.getVec2('pos', pts), gem.getVec2('pos', []),"
                           " JSON.stringify(pts), n.getPositionX(), n.getPositionY(),"
                           " zq.Properties.parseVec3('1,2,3', n), zq.Properties.parseVec4('1,2', null),"
                           " zq.Properties.parseColor('#00ff00', null), zq.Properties.parseAxisAngle('0,1,0,45', n),"
                           " zq.Properties.parseVec2('3,4', [{x: 0, y: 0}])].join()"),
              "true,true,false,true,false,false,true,true,true,true,true,[{\"x\":9,\"y\":9}],7,8,true,false,false,"
              "true,true");
}

TEST_F(PropertiesBindings, RefusalsNameTheBinding) {
    const FailureCase cases[] = {
        {"new zq.Properties()",
         "Constructor for the requested class is not available, please refer to the API "
         "reference.",
         false},
        {"gem.getPath('dir', '')", "js_talvik2dx_Properties_getPath : Error processing arguments", true},
        {"gem.getPath('dir')", "js_talvik2dx_Properties_getPath : wrong number of arguments: 1, was expecting 2",
         false},
        {"gem.getVec2('pos', null)", "js_talvik2dx_Properties_getVec2 : Error processing arguments", true},
        {"gem.getVec3('dir', 5)", "js_talvik2dx_Properties_getVec3 : Error processing arguments", true},
        {"gem.getVec3('dir', {})", "Invalid Native Object", true},
        {"gem.getColor('tint', 5)", "js_talvik2dx_Properties_getColor : wrong number of arguments", false},
        {"gem.getColor('tint', {})", "Invalid Native Object", true},
        {"zq.Properties.parseColor('#fff', 1)", "js_talvik2dx_Properties_parseColor : wrong number of arguments",
         false},
        {"gem.getNamespace(1, 2, 3, 4)", "js_talvik2dx_Properties_getNamespace : wrong number of arguments", false},
        {"gem.getNamespace({})", "js_talvik2dx_Properties_getNamespace : wrong number of arguments", false},
        {"gem.getString('a', 'b', 'c')",
         "js_talvik2dx_Properties_getString : wrong number of arguments: 3, was expecting 0", false},
        {"zq.Properties.createNonRefCounted()",
         "js_talvik2dx_Properties_createNonRefCounted : wrong number of arguments", false},
        {"zq.Properties.prototype.getInt.call(new zq.Node())", "js_talvik2dx_Properties_getInt : Invalid Native Object",
         true},
    };
    expectFailures(cases);
}

} // namespace
