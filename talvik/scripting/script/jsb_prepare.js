// Reference start-up script of the script host; a game's own "script/jsb_prepare.js" takes its place.
var zq = zq || {};
var jsb = jsb || {};
jsb._root = jsb._root || {};

// Classes: zq.Class.extend(props) makes a subclass whose "ctor" runs on construction; a method that
// overrides one of the parent's reaches it through this._super(...).
(function () {
    var host = jsb;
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

    function hasBoundAncestor(prototype) {
        for (var p = prototype; p; p = Object.getPrototypeOf(p)) {
            if (Object.prototype.hasOwnProperty.call(p, "__nativeObj")) return true;
        }
        return false;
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
        // A class with a bound ancestor makes its objects of that ancestor's class (jsb.newBoundObject): calls
        // on them find their native in the object itself, not through the host's table of other objects.
        var bound = hasBoundAncestor(prototype);
        function Class() {
            var self = this;
            if (bound && new.target !== undefined && typeof host.newBoundObject === "function")
                self = host.newBoundObject(Object.getPrototypeOf(this)) || this;
            if (typeof self.ctor === "function") self.ctor.apply(self, arguments);
            if (self !== this) return self;
        }
        Class.prototype = prototype;
        Object.defineProperty(prototype, "constructor", {value: Class, writable: true, configurable: true});
        Class.extend = zq.Class.extend;
        return Class;
    };
})();

// Native references: a registered target stays reachable for as long as its owner is. The weak map holds
// each owner's targets without keeping the owner alive.
(function () {
    var refs = new WeakMap();
    function isObject(value) {
        return (typeof value === "object" && value !== null) || typeof value === "function";
    }
    jsb.registerNativeRef = function (owner, target) {
        if (!isObject(owner) || !isObject(target)) return;
        var targets = refs.get(owner);
        if (!targets) {
            targets = new Set();
            refs.set(owner, targets);
        }
        targets.add(target);
    };
    jsb.unregisterNativeRef = function (owner, target) {
        if (!isObject(owner)) return;
        var targets = refs.get(owner);
        if (targets) targets.delete(target);
    };
    jsb.unregisterAllNativeRefs = function (owner) {
        if (isObject(owner)) refs.delete(owner);
    };
    // For tests and debugging: how many targets an owner holds.
    jsb.nativeRefCount = function (owner) {
        var targets = isObject(owner) ? refs.get(owner) : undefined;
        return targets ? targets.size : 0;
    };
})();
