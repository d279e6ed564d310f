// Reference boot script of the runtime, run after every binding module has registered and before the
// game's "main.js". A game's own "script/jsb_boot.js" takes its place. The class system (zq.Class) comes from
// "script/jsb_prepare.js", which runs before the modules register: their classes take its extend as their own.
var zq = zq || {};
var jsb = jsb || {};
jsb._root = jsb._root || {};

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
