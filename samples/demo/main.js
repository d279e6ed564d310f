// The demo game: a few lines through what the script host offers.
var greeting = require("src/greeting.js");
log(greeting.text("Talvik"));

if (typeof sys !== "undefined" && sys.localStorage) {
    var runs = parseInt(sys.localStorage.getItem("demo.runs") || "0", 10) + 1;
    sys.localStorage.setItem("demo.runs", String(runs));
    log("demo: run number " + runs);
}

var Greeter = zq.Class.extend({
    ctor: function (name) { this.name = name; },
    greet: function () { return "hello, " + this.name; }
});
var LoudGreeter = Greeter.extend({
    greet: function () { return this._super().toUpperCase() + "!"; }
});
log("demo: " + new LoudGreeter("player").greet());

// The gl object takes GL's enumerants as numbers. The director clears every frame, so this colour
// lasts only until the first one.
var GL_COLOR_BUFFER_BIT = 0x4000;
if (typeof gl !== "undefined" && gl.clearColor) {
    gl.clearColor(0.1, 0.3, 0.6, 1.0);
    gl.clear(GL_COLOR_BUFFER_BIT);
    log("demo: cleared the view through gl");
}

// In a window (--window) a mouse click arrives as a touch.
if (zq.registerTargetedDelegate) {
    zq.registerTargetedDelegate(1, true, {
        onTouchBegan: function () { log("demo: touch began"); return true; },
        onTouchEnded: function () { log("demo: touch ended"); }
    });
}
