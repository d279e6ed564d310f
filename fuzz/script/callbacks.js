// The callbacks walk: every kind of callback a script can set (FUZZ.callbacks.kinds, from the bindings' tables:
// each function that takes a script function, each overridable node hook, and each line of the hand-written
// bindings' manual/CALLBACKS) paired with every call that removes,
// releases, replaces, ends or restarts (FUZZ.callbacks.acts, from the tables too) on the node the callback hangs on,
// its parent, its grandparent, the scene or the director; each pair one deep, and the exit hooks two deep (a child
// of the node whose own exit hook does a second act). A case builds scene > grandparent > parent > node > leaf,
// sets the callback, lets it enter, pokes it (a touch on the node, a custom event, an update; a tap that opens an edit
// box, whose keys the player types: config's kind.keys) and then works on the node from outside: its removal, or a
// teardown (the director's restart, or its end).
// Each case's start is logged ("fuzz: #N ..."), its index kept in the local storage: a restart goes on with the
// next case, and an end (a case whose act ends the director, or the walk's end) ends the run.
(function (config) {
    var say = log;
    var D = zq.Director.getInstance();
    var plan = config.callbacks;
    var cases = plan.cases, kinds = plan.kinds, acts = plan.acts;
    var store = sys.localStorage;
    var key = "fuzz-callbacks-next";
    var next = Number(store.getItem(key) || plan.first);
    var fired = Number(store.getItem(key + "-fired") || 0), set = Number(store.getItem(key + "-set") || 0);
    var eventName = "fuzz-callbacks";

    function value(kind, fn, node) {
        if (/^fn!?</.test(kind)) return fn;
        if (kind === "string") return "res/none.png";
        if (/^(int|uint|float|double|ssize|long|ulong|u16)$|^enum</.test(kind)) return 0;
        if (kind === "bool") return true;
        if (/^(Node|Sprite|Label)\*/.test(kind)) return new zq.Node();
        return undefined;
    }
    function space(path) {
        var parts = path.split("."), at = this;
        for (var i = 0; i < parts.length && at; i++) at = at[parts[i]];
        return at;
    }
    // The node a kind hangs on: a new object of the setter's class when it is a node, else a plain node (the
    // setter's own object lives beside it).
    function hooked(kind, act2) {
        if (kind.hand) return {node: new zq.Node(), owner: null};
        var Base = kind.override ? zq.Node : space(kind.cls);
        var made = null;
        try { made = kind.override ? null : (kind.isStatic ? null : new Base()); } catch (e) { made = null; }
        var node = made && typeof made.addChild === "function" ? made : null;
        if (kind.override) {
            var proto = {};
            proto[kind.override] = function () {
                if (!this.__fuzzDone) { this.__fuzzDone = true; act(this.__fuzzAct, this); }
                this._super();
            };
            node = new (zq.Node.extend(proto))();
        }
        return {node: node || new zq.Node(), owner: made};
    }
    // A hand-written binding's entry (its table line's words, see manual/CALLBACKS): set with its callback, what
    // it makes hung on the node (a listener listens from it, an action runs on it, a node is its child).
    function token(word, fn, node) {
        if (word === "fn") return fn;
        if (word === "node") return node;
        // {@name}: an object whose method name is the callback (a delegate).
        var method = /^\{@(\w+)\}$/.exec(word);
        if (method) {
            var delegate = {};
            delegate[method[1]] = fn;
            return delegate;
        }
        return JSON.parse(word);
    }
    function setByHand(kind, fn, node) {
        var entry = kind.hand, args = [], properties = [], calls = [], made = null, result;
        kind.args.forEach(function (word) {
            if (word[0] === "@") node[word.slice(1)] = fn;
            else if (word[0] === "=") properties.push(word.slice(1));
            else if (word[0] === ".") calls.push([word.slice(1, word.indexOf(":")), word.slice(word.indexOf(":") + 2, -1)]);
            else args.push(token(word, fn, node));
        });
        var m = /^new (.+)$/.exec(entry);
        if (m) {
            result = Reflect.construct(space(m[1]), args);
        } else if (entry.indexOf("#") > 0) {
            var cls = entry.split("#")[0], name = entry.split("#")[1], short = cls.split(".").pop();
            if (cls === "zq.Node") made = node;
            else if (typeof D["get" + short] === "function") made = D["get" + short]();
            else made = new (space(cls))();
            result = made[name].apply(made, args);
        } else {
            var dot = entry.lastIndexOf("."), owner = space(entry.slice(0, dot));
            result = owner[entry.slice(dot + 1)].apply(owner, args);
        }
        var object = result && typeof result === "object" ? result : made;
        properties.forEach(function (name) { object[name] = fn; });
        calls.forEach(function (call) {
            var words = call[1] ? call[1].split(",") : [];
            object[call[0]].apply(object, words.map(function (word) { return token(word, fn, node); }));
        });
        if (/EventListener/.test(entry)) D.getEventDispatcher().addEventListenerWithSceneGraphPriority(object, node);
        else if (object instanceof zq.Action) node.runAction(object);
        else if (object instanceof zq.Node && object !== node && !object.getParent()) node.addChild(object);
    }
    var current = null;
    function target(which, on) {
        var n = on || current.node;
        if (which === "self") return n;
        if (which === "parent") return n.getParent();
        if (which === "grandparent") return n.getParent() && n.getParent().getParent();
        if (which === "scene") return current.scene;
        return D;
    }
    function act(index, on) {
        if (index === null || index === undefined || index < 0) return;
        fired++;
        var a = acts[index];
        var t = target(a.target, on);
        if (!t || typeof t[a.name] !== "function") return;
        var args = a.form.map(function (kind) {
            if (kind === "Scene*!") return new zq.Scene();
            if (kind === "Node*!") return (on || current.node).getChildren()[0] || new zq.Node();
            if (kind === "bool") return true;
            if (kind === "string") return "leaf";
            // A level or tag of 1: the walk's scenes stand on a root scene, which a level of 1 keeps.
            return 1;
        });
        if (a.name === "end") {
            say("fuzz: end of the callbacks walk at case " + current.index + ": its act ends the director (" +
                fired + " callbacks fired, " + set + " set)");
        }
        try { t[a.name].apply(t, args); } catch (e) {}
        if (a.then) try { D[a.then](); } catch (e) {}
    }

    function build(c) {
        var kind = kinds[c.kind];
        var scene = new zq.Scene(), grandparent = new zq.Node(), parent = new zq.Node();
        var made = hooked(kind);
        var node = made.node;
        node.__fuzzAct = c.act;
        var leaf;
        if (c.act2 !== undefined && c.act2 !== null) {
            // Two deep: the leaf's own exit hook does the second act while the first one runs.
            var Leaf = zq.Node.extend({ onExit: function () {
                if (!this.__fuzzDone) { this.__fuzzDone = true; act(c.act2, this); }
                this._super();
            } });
            leaf = new Leaf();
        } else {
            leaf = new zq.Node();
        }
        leaf.setName("leaf");
        scene.addChild(grandparent);
        grandparent.addChild(parent);
        parent.addChild(node);
        node.addChild(leaf);
        current = {index: c.index, scene: scene, node: node, owner: made.owner};
        var fn = function () { if (!current || current.fn !== fn) return; if (!node.__fuzzDone) { node.__fuzzDone = true; act(c.act, node); } return true; };
        current.fn = fn;
        if (kind.hand) {
            try { setByHand(kind, fn, node); set++; current.set = true; } catch (e) { say("fuzz: not set: " + kind.path + ": " + e); }
        } else if (!kind.override) {
            var on = kind.isStatic ? space(kind.cls) : (made.owner || node);
            var args = kind.form.map(function (k) { return value(k, fn, node); });
            if (kind.cls === "zq.EventListenerCustom" || kind.name === "addCustomListener") args[0] = eventName;
            try {
                var result = on[kind.name].apply(on, args);
                set++;
                // A listener made by a static function listens from the node.
                if (result && typeof result.clone === "function" && /EventListener/.test(kind.cls))
                    D.getEventDispatcher().addEventListenerWithSceneGraphPriority(result, node);
            } catch (e) {}
        } else {
            set++;
        }
        // On a root scene of its own: a pop shows the root, it does not end the director.
        if (!D.getRunningScene()) D.runWithScene(new zq.Scene());
        D.popToRootScene();
        D.pushScene(scene);
    }
    function poke() {
        var c = current;
        if (!c) return;
        try {
            var touch = new zq.Touch();
            touch.setTouchInfo(0, 10, 10);
            [0, 2].forEach(function (code) {
                var event = new zq.EventTouch();
                event.setEventCode(code);
                event.setTouches([touch]);
                D.getEventDispatcher().dispatchEvent(event);
            });
            D.getEventDispatcher().dispatchEvent(new zq.EventCustom(eventName));
            [0, 1, 2, 3].forEach(function (type) {
                var mouse = new zq.EventMouse(type);
                mouse.setLocation(10, 10);
                D.getEventDispatcher().dispatchEvent(mouse);
            });
            [true, false].forEach(function (down) { D.getEventDispatcher().dispatchEvent(new zq.EventKeyboard(59, down)); });
            // Focus and acceleration events of their own kinds, each alone: a kind the build lacks is skipped.
            [function () { return new zq.EventFocus(null, null); },
             function () { return new zq.EventAcceleration(new zq.Acceleration()); }].forEach(function (make) {
                try { D.getEventDispatcher().dispatchEvent(make()); } catch (e) {}
            });
            if (c.owner && typeof c.owner.update === "function") c.owner.update(0.5);
        } catch (e) {}
    }

    var step = 0, index = next;
    function finish() {
        store.removeItem(key);
        store.removeItem(key + "-fired");
        store.removeItem(key + "-set");
        say("fuzz: end of the callbacks walk, cases " + plan.first + " to " + (plan.last - 1) + " (" + fired +
            " callbacks fired, " + set + " set)");
        D.end();
    }
    var driver = {};
    D.getScheduler().schedule(function () {
        if (index >= plan.last) {
            if (step++ === 0) finish();
            return;
        }
        var c = cases[index - plan.first];
        // A kind whose tap opens the keyboard waits for its keys (the player types one a frame before the frame's
        // own work, from the second frame after the tap): the node is worked on from outside in the frame of its
        // last key, before the next key (the next case's) would be typed.
        var wait = kinds[c.kind].keyCount || 0;
        if (step === 0) {
            say("fuzz: #" + index + " " + kinds[c.kind].path + " / " + (c.act >= 0 ? acts[c.act].text : "-") +
                (c.act2 !== undefined && c.act2 !== null ? " / " + acts[c.act2].text : "") + " / " + c.stimulus);
            c.index = index;
            // A restart the case makes goes on with the next one.
            store.setItem(key, String(index + 1));
            store.setItem(key + "-fired", String(fired));
            store.setItem(key + "-set", String(set));
            build(c);
        } else if (step === 2) {
            poke();
        } else if (step === 3 + wait && current) {
            if (c.stimulus === "remove") {
                try { current.node.removeFromParent(true); } catch (e) {}
            } else if (c.stimulus === "restart") {
                D.restart();
            } else if (c.stimulus === "end") {
                say("fuzz: end of the callbacks walk at case " + index + ": the director ends (" + fired +
                    " callbacks fired, " + set + " set)");
                D.end();
            }
        } else if (step >= 5 + wait) {
            if (current && current.set && !current.node.__fuzzDone) say("fuzz: set, not fired: " + kinds[c.kind].path);
            step = 0;
            current = null;
            index++;
            return;
        }
        step++;
    }, driver, 0, 1e9, 0, false, "fuzz-callbacks");
})(FUZZ);
