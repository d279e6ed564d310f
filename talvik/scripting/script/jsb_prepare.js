// Reference start-up script of the script host; a game's own "script/jsb_prepare.js" takes its place.
var jsb = jsb || {};
jsb._root = jsb._root || {};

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
