// What the script fuzzer's statements use: the pool of values they fill (P), the hostile values and the
// sequences across frames (H). The generator plays its statements through H.exec; a reduced script plays a
// list of them through H.play. Statements only name P[...] and H.*, so any subset of them still runs.
var P = [];
var H = (function () {
    var H = {};
    var say = log;
    var director = zq.Director.getInstance();
    var mainLoop = zq.Director.prototype.mainLoop;

    H.done = false;
    H.frames = 0;
    H.calls = 0;
    H.quiet = false;

    // ---- hostile values ----
    H.big = "x".repeat(1 << 20);
    H.sparse = (function () {
        var a = [];
        a.length = 1000000;
        a[0] = {x: 1, y: 2};
        a[999999] = 3;
        return a;
    })();
    H.cyclic = function () {
        var o = {x: 1, y: 2, width: 3, height: 4, r: 5, g: 6, b: 7, a: 8, name: "cycle"};
        o.self = o;
        o.list = [o, 1];
        o.list.push(o.list);
        return o;
    };
    function thrown() {
        throw new Error("fuzz proxy");
    }
    var throwingTraps = {
        get: thrown, set: thrown, has: thrown, ownKeys: thrown, getOwnPropertyDescriptor: thrown,
        defineProperty: thrown, deleteProperty: thrown, getPrototypeOf: thrown, apply: thrown, construct: thrown,
    };
    H.thrower = function () {
        return new Proxy({}, throwingTraps);
    };
    H.throwerFn = new Proxy(function () {}, throwingTraps);
    H.throwerArray = new Proxy([1, 2, 3], throwingTraps);
    H.typed = [
        new Float32Array(16), new Uint8Array(0), new Uint16Array(6), new Int32Array(1024), new Float64Array(4),
        new Uint8ClampedArray(4), new ArrayBuffer(64), new DataView(new ArrayBuffer(8)),
    ];
    // Every key a conversion may read, as a getter that runs ACT first; valueOf and toString do the same.
    var keys = ["x", "y", "z", "w", "width", "height", "r", "g", "b", "a", "src", "dst", "length", "0", "1",
                "name", "tag", "duration", "fontName", "fontSize"];
    function acting(act) {
        var o = {};
        keys.forEach(function (key) {
            Object.defineProperty(o, key, {get: function () { act(); return 1; }, enumerable: true});
        });
        o.valueOf = function () { act(); return 1; };
        o.toString = function () { act(); return "1"; };
        return o;
    }
    // Removes TARGET from its parent with cleanup while a binding converts the argument.
    H.remover = function (target) {
        return acting(function () {
            try { target.removeFromParent(true); } catch (e) {}
        });
    };
    // Gives back one reference of TARGET while a binding converts the argument.
    H.releaser = function (target) {
        return acting(function () {
            try { target.release(); } catch (e) {}
        });
    };
    // Objects made in an earlier frame and held by nothing: their natives are gone by now.
    H.stale = [];
    H.keepStale = function (object) {
        if (object && typeof object === "object") H.stale.push(object);
        return object;
    };
    H.staleAt = function (i) {
        return H.stale.length ? H.stale[i % H.stale.length] : undefined;
    };

    // ---- sequences across frames ----
    function running() {
        var scene = director.getRunningScene();
        if (scene) return scene;
        scene = new zq.Scene();
        director.runWithScene(scene);
        return scene;
    }
    // NODE joins the running scene (a new one when there is none).
    H.stage = function (node) {
        running().addChild(node);
        return node;
    };
    // FN runs from an action of NODE after DELAY seconds (a CallFunc in a sequence).
    H.later = function (node, delay, fn) {
        var call = zq.CallFunc.create(fn);
        node.runAction(zq.Sequence.create(zq.DelayTime.create(delay), call));
        return call;
    };
    // FN runs from the scheduler for NODE, every INTERVAL seconds, REPEAT more times.
    H.every = function (node, fn, interval, repeat) {
        director.getScheduler().schedule(fn, node, interval, repeat, 0, false, "fuzz" + H.calls);
        return node;
    };
    // Another scene in place of the running one: replaced or pushed (popping the last scene ends the game).
    H.scene = function (how) {
        var scene = new zq.Scene();
        if (how === 0) director.replaceScene(scene);
        else if (how === 1) director.pushScene(scene);
        else director.runWithScene(scene);
        return scene;
    };
    // A node of CLS whose onEnter, onExit and update run FN; staged and updated every frame.
    H.hooked = function (cls, fn) {
        var Hooked = cls.extend({
            onEnter: function () { this._super(); fn.call(this, "enter"); },
            onExit: function () { fn.call(this, "exit"); this._super(); },
            update: function (dt) { fn.call(this, dt); },
        });
        var node = new Hooked();
        H.stage(node);
        node.scheduleUpdate();
        return node;
    };
    // A touch listener on NODE whose callbacks run FN; then a touch at X, Y through the event dispatcher.
    H.touch = function (node, fn, x, y) {
        var listener = zq.EventListenerTouchOneByOne.create();
        listener.onTouchBegan = function (touch, event) { fn.call(this, touch, event); return true; };
        listener.onTouchMoved = listener.onTouchEnded = listener.onTouchCancelled = fn;
        listener.setSwallowTouches(false);
        director.getEventDispatcher().addEventListenerWithSceneGraphPriority(listener, node);
        [0, 1, 3].forEach(function (code) { H.touchAt(x, y, code); });
        return listener;
    };
    H.touchAt = function (x, y, code) {
        var touch = new zq.Touch();
        touch.setTouchInfo(0, x, y);
        var event = new zq.EventTouch();
        event.setEventCode(code);
        event.setTouches([touch]);
        director.getEventDispatcher().dispatchEvent(event);
    };

    // A callback: runs BODY at most eight times and only while the run lasts, then answers RESULT.
    H.cb = function (id, body, result) {
        var runs = 0;
        return function () {
            if (H.done || runs++ >= 8) return result;
            if (!H.quiet) say("fuzz: in callback of #" + id);
            try { body.apply(this, arguments); } catch (e) {}
            return result;
        };
    };

    // ---- playing ----
    // One statement; an exception is the statement's own result. A binding may also end the calling script
    // without an exception (by design: too few arguments to some functions, a missing required file, a
    // refusing constructor): statements run from a scheduler of their own, whose call absorbs that end.
    var isolation = new zq.Scheduler();
    isolation.retain();
    H.exec = function (id, text, fn) {
        H.calls++;
        if (!H.quiet) say("fuzz: #" + id + " " + text);
        var ended = true;
        isolation.performFunctionInTalvikThread(function () {
            try { fn(); } catch (e) {}
            ended = false;
        });
        isolation.update(0);
        if (ended && !H.quiet) say("fuzz: #" + id + " ended the calling script");
    };
    H.frame = function () {
        H.frames++;
        if (!H.quiet) say("fuzz: frame " + H.frames);
        mainLoop.call(zq.Director.getInstance());
    };
    // The end of a run: callbacks do nothing from now on and the statements' scheduler goes.
    H.finish = function (line) {
        H.done = true;
        isolation.release();
        say("fuzz: " + line);
    };
    // A reduced script: statements ([number in the seed, function], or a bare function) and "frame" marks,
    // then the end line.
    H.play = function (steps) {
        steps.forEach(function (step, i) {
            if (step === "frame") H.frame();
            else if (Array.isArray(step)) H.exec(step[0], "", step[1]);
            else H.exec(i, "", step);
        });
        H.finish("end of the replay");
    };
    return H;
})();
