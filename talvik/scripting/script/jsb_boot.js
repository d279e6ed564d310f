// Reference boot script of the runtime, run after every binding module has registered and before the
// game's "main.js". A game's own "script/jsb_boot.js" takes its place.
var zq = zq || {};
var jsb = jsb || {};
jsb._root = jsb._root || {};

// Classes: zq.Class.extend(props) makes a subclass whose "ctor" runs on construction; a method that
// overrides one of the parent's reaches it through this._super(...).
(function () {
    var callsSuper = /\b_super\b/;
    function wrap(name, method, parentMethod) {
        return function () {
            var saved = this._super;
            this._super = parentMethod;
            try {
                return method.apply(this, arguments);
            } finally {
                this._super = saved;
            }
        };
    }

    zq.Class = function () {};
    zq.Class.extend = function (props) {
        var parent = this.prototype;
        var prototype = Object.create(parent);
        for (var name in props) {
            if (!Object.prototype.hasOwnProperty.call(props, name)) continue;
            var value = props[name];
            var getter = Object.getOwnPropertyDescriptor(props, name);
            if (getter && (getter.get || getter.set)) {
                Object.defineProperty(prototype, name, getter);
                continue;
            }
            if (typeof value === "function" && typeof parent[name] === "function" &&
                callsSuper.test(String(value))) {
                prototype[name] = wrap(name, value, parent[name]);
            } else {
                prototype[name] = value;
            }
        }
        function Class() {
            if (typeof this.ctor === "function") this.ctor.apply(this, arguments);
        }
        Class.prototype = prototype;
        Object.defineProperty(prototype, "constructor", {value: Class, writable: true, configurable: true});
        Class.extend = zq.Class.extend;
        return Class;
    };
})();

// Native references (jsb.registerNativeRef and its pair) come from "script/jsb_prepare.js".

// Key codes of keyboard events: a number is taken as it is, a key name through zq.KEY when the engine
// defines it, a single character as its upper-case character code. Anything else has no code.
function parseKeyCode(key) {
    if (typeof key === "number") return key;
    if (typeof key !== "string" || key.length === 0) return undefined;
    if (zq.KEY && typeof zq.KEY[key] === "number") return zq.KEY[key];
    if (key.length === 1) return key.toUpperCase().charCodeAt(0);
    return undefined;
}
