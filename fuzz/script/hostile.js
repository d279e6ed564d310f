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
    // The language's own kinds: thenables (one whose "then" throws), generator objects, promises.
    H.thenable = function (value) {
        return {then: function (resolve) { resolve(value); }};
    };
    H.badThenable = function () {
        return Object.defineProperty({}, "then", {get: thrown});
    };
    var generated = new WeakSet();
    H.generator = function () {
        var g = (function* () { var x = yield 1; yield x; return 3; })();
        generated.add(g);
        return g;
    };
    H.asyncGenerator = function () {
        return (async function* () { yield 1; await null; yield 2; })();
    };
    H.rejected = function () {
        var p = Promise.reject(new Error("fuzz rejection"));
        p.catch(function () {});
        return p;
    };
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

    // The same as an async function: the engine gets a promise back, and BODY runs after an await, as a job.
    H.acb = function (id, body, result) {
        var runs = 0;
        return async function () {
            if (H.done || runs++ >= 8) return result;
            if (!H.quiet) say("fuzz: in async callback of #" + id);
            await null;
            if (H.done) return result;
            try { body.apply(this, arguments); } catch (e) {}
            return result;
        };
    };

    // ---- jobs: BODY runs later, as a promise job, while the run lasts ----
    // HOW: 0 a reaction to VALUE, 1 a reaction through a thenable of VALUE, 2 after an await of VALUE in an
    // async function, 3 in each step of an async generator's for await, 4 in Promise.all over VALUE and a
    // thenable, 5 at once for each value of a generator (VALUE itself when it is one of H.generator's).
    H.job = function (how, value, body) {
        function run(a) {
            if (H.done) return a;
            try { body.call(this, a); } catch (e) {}
            return a;
        }
        function quiet() {}
        switch (how) {
        case 0: return Promise.resolve(value).then(run, quiet);
        case 1: return Promise.resolve(H.thenable(value)).then(run, quiet);
        case 2: return (async function () { await value; return run(value); })().catch(quiet);
        case 3: return (async function () { for await (var v of H.asyncGenerator()) run(v); })().catch(quiet);
        case 4: return Promise.all([value, H.thenable(value)]).then(run, quiet);
        default:
            var n = 0;
            for (var v of generated.has(value) ? value : H.generator()) if (n++ < 4) run(v);
            return n;
        }
    };
    H.jobKinds = 6;

    // ---- callbacks that turn on what calls them ----
    // KIND is what registers the callback; ACT is what the callback does to its own owner (the action,
    // schedule, listener, handler, node or object it was registered on): 0 removes it, 1 releases it, 2 removes
    // it and adds it again, 3 puts a new one in its place, 4 fires the same event again from inside. One that
    // fires itself runs again at once: every such run counts against a cap per frame (H.frame resets it), so a
    // seed still ends: each callback runs at most 4 times a frame and 16 times in all, and all of them together at
    // most 4096 times a frame. NODE is a staged node some kinds hang on (null: one of their own).
    H.reentries = 0;
    var kReentriesPerFrame = 4096;
    var selfKind = "";
    function capped(fn) {
        var runs = 0, kind = selfKind, frame = -1, inFrame = 0;
        return function () {
            if (frame !== H.frames) {
                frame = H.frames;
                inFrame = 0;
            }
            if (H.done || runs >= 16 || inFrame >= 4 || H.reentries >= kReentriesPerFrame) return true;
            runs++;
            inFrame++;
            H.reentries++;
            if (!H.quiet) say("fuzz: in a self callback (" + kind + ")");
            try { return fn.apply(this, arguments); } catch (e) { return true; }
        };
    }
    function own(node) { return node && typeof node.addChild === "function" ? node : H.stage(new zq.Node()); }
    // A listener's life through ACT: remove, release, re-add, replace by MAKE(), or FIRE again.
    function listenerAct(act, listener, add, make, fire) {
        var dispatcher = director.getEventDispatcher();
        if (act === 0) dispatcher.removeEventListener(listener);
        else if (act === 1) listener.release();
        else if (act === 2) { dispatcher.removeEventListener(listener); add(listener); }
        else if (act === 3) { dispatcher.removeEventListener(listener); add(make()); }
        else fire();
    }
    var selfKinds = [
        function action(act, node) {
            node = own(node);
            var seq;
            var fn = capped(function () {
                if (act === 0) node.stopAction(seq);
                else if (act === 1) seq.release();
                else if (act === 2) { node.stopAction(seq); node.runAction(seq); }
                else if (act === 3) { node.stopAllActions(); node.runAction(zq.Sequence.create(zq.DelayTime.create(0), zq.CallFunc.create(fn))); }
                else node.runAction(seq);
            });
            seq = zq.Sequence.create(zq.DelayTime.create(0), zq.CallFunc.create(fn));
            node.runAction(seq);
        },
        function schedule(act, node) {
            node = own(node);
            var scheduler = director.getScheduler(), key = "fuzz-self" + serial++;
            var fn = capped(function () {
                if (act === 0) scheduler.unschedule(key, node);
                else if (act === 1) node.release();
                else if (act === 2) { scheduler.unschedule(key, node); scheduler.schedule(fn, node, 0, 3, 0, false, key); }
                else if (act === 3) scheduler.schedule(capped(function () { node.removeFromParent(); }), node, 0, 3, 0, false, key);
                else scheduler.update(0);
            });
            scheduler.schedule(fn, node, 0, 3, 0, false, key);
        },
        function touch(act, node) {
            node = own(node);
            var dispatcher = director.getEventDispatcher();
            function add(l) { dispatcher.addEventListenerWithSceneGraphPriority(l, node); }
            function make() {
                var l = zq.EventListenerTouchOneByOne.create();
                l.setSwallowTouches(false);
                l.onTouchBegan = fn;
                l.onTouchMoved = l.onTouchEnded = l.onTouchCancelled = fn;
                return l;
            }
            var listener = null;
            var fn = capped(function () {
                listenerAct(act, listener, add, make, function () { H.touchAt(20, 30, 0); node.removeFromParent(); });
                return true;
            });
            listener = make();
            add(listener);
            [0, 1, 2].forEach(function (code) { H.touchAt(20, 30, code); });
        },
        function custom(act) {
            var dispatcher = director.getEventDispatcher(), name = "fuzz-self";
            function add(l) { dispatcher.addEventListenerWithFixedPriority(l, 1); }
            function make() { return zq.EventListenerCustom.create(name, fn); }
            var listener = null;
            var fn = capped(function () {
                listenerAct(act, listener, add, make, function () { dispatcher.dispatchEvent(new zq.EventCustom(name)); });
            });
            listener = make();
            add(listener);
            dispatcher.dispatchEvent(new zq.EventCustom(name));
        },
        function mouse(act, node) {
            node = own(node);
            var dispatcher = director.getEventDispatcher();
            function add(l) { dispatcher.addEventListenerWithSceneGraphPriority(l, node); }
            function make() { var l = zq.EventListenerMouse.create(); l.onMouseScroll = fn; return l; }
            var listener = null;
            var fn = capped(function () {
                listenerAct(act, listener, add, make, function () { H.wheel(20, 30, 1); });
            });
            listener = make();
            add(listener);
            H.wheel(20, 30, -1);
        },
        function keyboard(act, node) {
            node = own(node);
            var dispatcher = director.getEventDispatcher();
            function add(l) { dispatcher.addEventListenerWithSceneGraphPriority(l, node); }
            function make() { var l = zq.EventListenerKeyboard.create(); l._onKeyPressed = l._onKeyReleased = fn; return l; }
            function key() { dispatcher.dispatchEvent(new zq.EventKeyboard(124, true)); }
            var listener = null;
            var fn = capped(function () { listenerAct(act, listener, add, make, key); });
            listener = make();
            add(listener);
            key();
        },
        function physics(act) {
            // Two balls falling onto a floor; the handler acts while the space steps (locked), its post-step
            // callback after.
            var space = new cp.Space();
            space.setGravity({x: 0, y: -500});
            var floor = new cp.SegmentShape(space.getStaticBody(), {x: -100, y: 0}, {x: 100, y: 0}, 2);
            floor.setCollisionType(1);
            space.addShape(floor);
            var bodies = [0, 12].map(function (x) {
                var body = space.addBody(new cp.Body(1, cp.momentForCircle(1, 0, 5, {x: 0, y: 0})));
                body.setPosition({x: x, y: 8});
                var shape = space.addShape(new cp.CircleShape(body, 5, {x: 0, y: 0}));
                shape.setCollisionType(2);
                return shape;
            });
            var later = capped(function () {
                if (act === 0 || act === 2) space.removeShape(bodies[0]);
                if (act === 2) space.addShape(bodies[0]);
                if (act === 1) space.removeBody(bodies[1].getBody());
                if (act === 4) space.addPostStepCallback(later);
            });
            var begin = capped(function () {
                if (act === 0) space.removeCollisionHandler(1, 2);
                else if (act === 2) { space.removeCollisionHandler(1, 2); space.addCollisionHandler(1, 2, begin, begin, begin, begin); }
                else if (act === 3) space.addCollisionHandler(1, 2, later, null, null, null);
                else if (act === 4) space.step(1 / 60);
                space.addPostStepCallback(later);
                return true;
            });
            space.addCollisionHandler(1, 2, begin, begin, begin, begin);
            H.eachFrame(function () { try { space.step(1 / 60); } catch (e) {} }, 20);
        },
        function physics3d(act) {
            var world = H.physicsScene().getPhysics3DWorld();
            if (!world) return;
            function body(y, mass) {
                var b = jsb.Physics3DRigidBody.create({mass: mass, shape: jsb.Physics3DShape.createBox({x: 1, y: 1, z: 1}),
                                                        originalTransform: [1,0,0,0, 0,1,0,0, 0,0,1,0, 0,y,0,1]});
                world.addPhysics3DObject(b);
                return b;
            }
            var ground = body(0, 0), box = body(0.9, 1);
            var fn = capped(function () {
                if (act === 0) world.removePhysics3DObject(box);
                else if (act === 1) box.release();
                else if (act === 2) { world.removePhysics3DObject(box); world.addPhysics3DObject(box); }
                else if (act === 3) box.setCollisionCallback(capped(function () { world.removePhysics3DObject(ground); }), ground);
                else world.stepSimulate(1 / 60);
            });
            box.setCollisionCallback(fn, box);
            H.eachFrame(function () { try { world.stepSimulate(1 / 60); } catch (e) {} }, 10);
        },
        function enterExit(act, node) {
            var parent = own(node);
            var Hooked = zq.Node.extend({
                onEnter: function () { this._super(); hook.call(this); },
                onExit: function () { hook.call(this); this._super(); },
            });
            var hook = capped(function () {
                if (act === 0) this.removeFromParent();
                else if (act === 1) this.release();
                else if (act === 2) { this.removeFromParent(); parent.addChild(this); }
                else if (act === 3) { parent.addChild(new Hooked()); this.removeFromParent(); }
                else { this.onEnter(); this.onExit(); }
            });
            parent.addChild(new Hooked());
            parent.removeFromParent();
            H.stage(parent);
        },
        function widget(act, node) {
            // Large enough that the touch lands on it wherever the view puts it.
            var button = zqui.Button.create();
            button.ignoreContentAdaptWithSize(false);
            button.setContentSize({width: 4000, height: 4000});
            button.setPosition({x: 0, y: 0});
            var parent = own(node);
            parent.addChild(button);
            var fn = capped(function () {
                if (act === 0) button.removeFromParent();
                else if (act === 1) button.release();
                else if (act === 2) { button.removeFromParent(); parent.addChild(button); }
                else if (act === 3) button.addTouchEventListener(capped(function () { button.setEnabled(false); }));
                else H.touchAt(20, 30, 0);
            });
            button.addTouchEventListener(fn);
            button.addClickEventListener(fn);
            [0, 2].forEach(function (code) { H.touchAt(20, 30, code); });
        },
        function skeleton(act, node) {
            var skeleton = sp.SkeletonAnimation.create("res/hero.json", "res/hero.atlas");
            own(node).addChild(skeleton);
            var fn = capped(function () {
                if (act === 0) skeleton.clearTracks();
                else if (act === 1) skeleton.release();
                else if (act === 2) { skeleton.removeFromParent(); H.stage(skeleton); }
                else if (act === 3) skeleton.setCompleteListener(capped(function () { skeleton.removeFromParent(); }));
                else { skeleton.setAnimation(0, "walk", false); skeleton.update(0.5); }
            });
            skeleton.setStartListener(fn);
            skeleton.setCompleteListener(fn);
            skeleton.setEndListener(fn);
            skeleton.setAnimation(0, "walk", false);
            skeleton.update(10);
        },
        function armature(act, node) {
            zqs.ArmatureDataManager.getInstance().addArmatureFileInfo("res/hero_v15.json");
            var armature = zqs.Armature.create("hero");
            own(node).addChild(armature);
            var animation = armature.getAnimation();
            var fn = capped(function () {
                if (act === 0) animation.stop();
                else if (act === 1) armature.release();
                else if (act === 2) { armature.removeFromParent(); H.stage(armature); }
                else if (act === 3) animation.setMovementEventCallFunc(capped(function () { armature.removeFromParent(); }));
                else animation.playWithIndex(0);
            });
            animation.setMovementEventCallFunc(fn);
            animation.setFrameEventCallFunc(fn);
            animation.playWithIndex(0);
            armature.update(10);
        },
        function tableView(act, node) {
            var table = null;
            var source = {
                numberOfCellsInTableView: function () { return 5; },
                tableCellSizeForIndex: function () { return {width: 40, height: 10}; },
                tableCellAtIndex: capped(function (view, index) {
                    if (act === 0) table.removeFromParent();
                    else if (act === 1) table.release();
                    else if (act === 2) { table.removeFromParent(); H.stage(table); }
                    else if (act === 3) table.setDataSource({numberOfCellsInTableView: function () { return 0; }});
                    else table.reloadData();
                    return new zq.TableViewCell();
                }),
            };
            table = zq.TableView.create(source, {width: 40, height: 40});
            own(node).addChild(table);
            table.reloadData();
        },
        function download(act) {
            var fn = capped(function () {
                if (act === 4 || act === 2) jsb.loadRemoteImg("http://127.0.0.1:9/again.png", fn);
            });
            jsb.loadRemoteImg("http://127.0.0.1:9/self.png", fn);
        },
        function perform(act) {
            var scheduler = director.getScheduler();
            var fn = capped(function () {
                if (act === 4 || act === 2) scheduler.performFunctionInTalvikThread(fn);
                else if (act === 3) scheduler.performFunctionInTalvikThread(capped(function () { scheduler.update(0); }));
                else if (act === 1) scheduler.unscheduleAllForTarget(own(null));
            });
            scheduler.performFunctionInTalvikThread(fn);
        },
    ];
    // The running scene when it has a 3D world, else a new one with a world in its place (running from the next
    // frame on, as the staged nodes of the old one leave).
    H.physicsScene = function () {
        var scene = director.getRunningScene();
        if (scene && scene.getPhysics3DWorld && scene.getPhysics3DWorld()) return scene;
        var next = new zq.Scene();
        next.initWithPhysics();
        if (scene) director.replaceScene(next);
        else director.runWithScene(next);
        return next;
    };
    H.selfKinds = selfKinds.length;
    H.selfish = function (kind, act, node) {
        var make = selfKinds[kind % selfKinds.length];
        selfKind = make.name + " " + act;
        try { make(act, node); } catch (e) { if (!H.quiet) say("fuzz: self callback " + selfKind + " not made: " + e); }
        return kind;
    };
    // Finite numbers a physics setter may be given that are extreme for it: a stiffness in the wrong units, a
    // mass or time too small to invert, a value at the end of single precision (the 2D bindings refuse numbers
    // past it), of the doubles or of the integers.
    H.extremes = ["2147483648", "-2147483649", "1e6", "1e9", "1e30", "3e38", "-3e38", "3.4e38", "3.5e38", "1e300",
        "-1e300", "1e-300", "1e-40", "5e-324", "1.7976931348623157e308", "-1.7976931348623157e308"];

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
        H.reentries = 0;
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
