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
    // A text longer than any one atlas takes (262,144 quads), of characters every character map has.
    H.digits = "0123456789".repeat(26215);
    // An object whose every method answers by its name: COUNT for names of counts, SIZE for names of sizes,
    // OTHER for the rest (a table's data source, a delegate, a listener object).
    H.delegate = function (count, size, other) {
        return new Proxy({}, {
            get: function (target, name) {
                if (typeof name !== "string" || name === "then" || name === "toJSON") return undefined;
                return function () {
                    if (/number|count|total|num[A-Z]|length|capacity|index/i.test(name)) return count;
                    if (/size|width|height|rect|offset/i.test(name)) return size;
                    return other;
                };
            },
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

    // FN runs from the director's scheduler once a frame for COUNT frames (its own target and key).
    var serial = 0;
    H.eachFrame = function (fn, count) {
        var frame = 0, key = "fuzz-frames" + serial++;
        director.getScheduler().schedule(function () {
            if (H.done || frame >= count) return;
            fn(frame++);
        }, {name: key}, 0, count - 1, 0, false, key);
    };
    // FN once, FRAMES frames from now.
    H.afterFrames = function (frames, fn) {
        H.eachFrame(function (frame) { if (frame === frames) fn(); }, frames + 1);
        return frames;
    };
    // SPACE (a physics space, or what the run took for one) stepped once a frame for FRAMES frames.
    H.stepping = function (space, frames) {
        H.eachFrame(function () {
            try { cp.spaceStep(space, 1 / 60); } catch (e) {}
        }, frames);
        return space;
    };
    // A touch ID that begins at X, Y now and goes on by PLAN, one letter a frame: m moves it, e ends it, c
    // cancels it, b begins it again, - waits. A plan without e or c leaves it never ended. SAME keeps one Touch
    // for the whole gesture, as a platform's view does; else every event has a Touch of its own, made by the
    // script and held by nothing after its frame.
    var held = [];
    H.gesture = function (id, x, y, plan, same) {
        var kept = null;
        function send(code) {
            var touch = kept || new zq.Touch();
            touch.setTouchInfo(id, x, y);
            if (same && !kept) {
                kept = touch;
                touch.retain();
                held.push(touch);
            }
            var event = new zq.EventTouch();
            event.setEventCode(code);
            event.setTouches([touch]);
            director.getEventDispatcher().dispatchEvent(event);
        }
        send(0);
        H.eachFrame(function (frame) {
            var letter = plan[frame];
            if (letter === "m") {
                x += 9;
                y -= 7;
                send(1);
            } else if (letter === "e") send(2);
            else if (letter === "c") send(3);
            else if (letter === "b") send(0);
        }, plan.length);
        return id;
    };
    // A mouse wheel turned by DY over X, Y (a scroll without a touch).
    H.wheel = function (x, y, dy) {
        var event = new zq.EventMouse(4); // a scroll
        event.setLocation(x, y);
        event.setScrollData(0, dy);
        director.getEventDispatcher().dispatchEvent(event);
        return dy;
    };
    // The running scene replaced by transitions of CLASSES (a plain scene for null), one every GAP frames: a
    // transition may replace another while it runs. PUSH pushes the first one instead.
    H.transitions = function (classes, gap, duration, push) {
        H.eachFrame(function (frame) {
            if (frame % gap) return;
            var cls = classes[frame / gap], scene = new zq.Scene();
            var next = cls ? cls.create(duration, scene) : scene;
            if (push && frame === 0) director.pushScene(next);
            else director.replaceScene(next);
        }, classes.length * gap);
        return classes.length;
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
    // END ends the director too, with whatever the run made still alive (the game quits).
    H.finish = function (line, end) {
        H.done = true;
        isolation.release();
        // A callback handed the touch may have released it already (the release fault class).
        held.forEach(function (touch) { try { touch.release(); } catch (e) {} });
        held = [];
        say("fuzz: " + line);
        if (end) director.end();
    };
    // A reduced script: statements ([number in the seed, function], or a bare function), "frame" marks and
    // "end" (the director ends after the run), then the end line.
    H.play = function (steps) {
        var end = false;
        steps.forEach(function (step, i) {
            if (step === "frame") H.frame();
            else if (step === "end") end = true;
            else if (Array.isArray(step)) H.exec(step[0], "", step[1]);
            else H.exec(i, "", step);
        });
        H.finish("end of the replay" + (end ? ", then the director ends" : ""), end);
    };
    return H;
})();
