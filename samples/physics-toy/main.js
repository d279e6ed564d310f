// A physics toy: touches (or clicks, with --window) drop balls and boxes into a cup; any key shows or hides
// the physics debug drawing. Written with the classes of the rigid-body namespace cp: a cp.Space the script
// steps every frame, cp.Body and shape objects, a collision handler counting what lands on the cup's floor,
// and a post-step callback taking the red "sinker" pieces out of the space once they landed. Physics sprites
// follow their bodies. Headless runs play themselves: an autopilot drops a handful and turns the debug view on.
var director = zq.Director.getInstance();
var winSize = director.getWinSize();
var CUP = { x: winSize.width / 2, y: 120, halfWidth: winSize.width * 0.3, height: winSize.height * 0.35 };
var AUTOPILOT = [8, 20, 32, 44, 56, 68, 80, 92];
var DEBUG_AT_FRAME = 100;
var REPORT_AT_FRAME = 200;
// Collision types: the cup's floor, the pieces, and the sinkers (every fourth piece).
var FLOOR = 1, PIECE = 2, SINKER = 3;

var ToyScene = zq.Scene.extend({
    ctor: function () {
        this._super();
        this.init();
        this.addChild(zq.LayerGradient.create({ r: 20, g: 24, b: 40, a: 255 }, { r: 60, g: 70, b: 110, a: 255 }), -1);
        this.space = new cp.Space();
        this.space.setGravity({ x: 0, y: -600 });
        this.space.setIterations(15);
        // The cup: three static segments on the space's own static body; the middle one is the floor.
        var ground = this.space.getStaticBody();
        var left = CUP.x - CUP.halfWidth, right = CUP.x + CUP.halfWidth, top = CUP.y + CUP.height;
        var self = this;
        this.walls = [[left, top, left, CUP.y], [left, CUP.y, right, CUP.y], [right, CUP.y, right, top]].map(
            function (w, i) {
                var wall = new cp.SegmentShape(ground, { x: w[0], y: w[1] }, { x: w[2], y: w[3] }, 6);
                wall.setFriction(0.8);
                wall.setElasticity(0.3);
                if (i === 1) wall.setCollisionType(FLOOR);
                self.space.addShape(wall);
                var line = zq.DrawNode.create();
                line.drawSegment({ x: w[0], y: w[1] }, { x: w[2], y: w[3] }, 6, { r: 230, g: 204, b: 128, a: 255 });
                self.addChild(line, 1);
                return wall;
            });
        this.pieces = [];
        this.drops = 0;
        this.landed = 0;
        this.sunk = 0;
        // The first touch of a piece on the floor counts; a sinker leaves the space after the step (a space
        // cannot change while it steps).
        this.space.addCollisionHandler(FLOOR, PIECE, function (arbiter) {
            if (arbiter.isFirstContact()) self.landed++;
            return true;
        }, null, null, null);
        this.space.addCollisionHandler(FLOOR, SINKER, function (arbiter, space) {
            var shape = arbiter.getShapes()[1];
            space.addPostStepCallback(function () { self.sink(shape); });
            return true;
        }, null, null, null);
        this.debug = zq.PhysicsDebugNode._create(this.space.getHandle());
        this.debug.setVisible(false);
        this.addChild(this.debug, 5);
    },

    // A ball (even drops) or a box (odd drops) at x, falling from the top; every fourth one sinks.
    drop: function (x) {
        var n = this.drops++;
        var isBall = n % 2 === 0, sinker = n % 4 === 3;
        var size = 28 + (n % 3) * 8;
        var moment = isBall ? cp.momentForCircle(1, 0, size / 2, { x: 0, y: 0 }) : cp.momentForBox(1, size, size);
        var body = this.space.addBody(new cp.Body(1, moment));
        body.setPosition({ x: x, y: winSize.height - 60 });
        var shape = isBall ? new cp.CircleShape(body, size / 2, { x: 0, y: 0 })
            : new cp.PolyShape(body, [0, 0, size, 0, size, size, 0, size], { x: -size / 2, y: -size / 2 });
        shape.setFriction(0.6);
        shape.setElasticity(0.4);
        shape.setCollisionType(sinker ? SINKER : PIECE);
        this.space.addShape(shape);
        var sprite = new zq.PhysicsSprite();
        sprite.setTextureRect({ x: 0, y: 0, width: size, height: size });
        sprite.setColor(sinker ? { r: 230, g: 40, b: 40 } : isBall ? { r: 240, g: 120, b: 80 } : { r: 90, g: 200, b: 140 });
        sprite._setCPBody(body.getHandle());
        this.addChild(sprite, 2);
        this.pieces.push({ body: body, shape: shape, sprite: sprite });
        log("physics-toy: " + (sinker ? "sinker" : isBall ? "ball" : "box") + " " + this.drops + " at " + Math.round(x));
    },

    // Out of the space and off the screen; the objects go when nothing holds them any more.
    sink: function (shape) {
        if (!this.space.containsShape(shape)) return;
        var body = shape.getBody();
        this.space.removeShape(shape);
        this.space.removeBody(body);
        this.pieces = this.pieces.filter(function (p) {
            if (p.shape !== shape) return true;
            p.sprite.removeFromParent();
            return false;
        });
        this.sunk++;
        log("physics-toy: sinker gone, " + this.pieces.length + " left");
    },

    onEnter: function () {
        this._super();
        var self = this;
        this.scheduleUpdate();
        var touches = zq.EventListenerTouchOneByOne.create();
        touches.onTouchBegan = function (touch) {
            self.drop(touch.getLocation().x);
            return true;
        };
        touches.onTouchEnded = function () {};
        director.getEventDispatcher().addEventListenerWithSceneGraphPriority(touches, this);
        var keys = zq.EventListenerKeyboard.create();
        keys._onKeyPressed = function () { self.toggleDebug(); };
        director.getEventDispatcher().addEventListenerWithSceneGraphPriority(keys, this);
    },

    toggleDebug: function () {
        this.debug.setVisible(!this.debug.isVisible());
        log("physics-toy: debug drawing " + (this.debug.isVisible() ? "on" : "off"));
    },

    update: function (dt) {
        var frame = director.getTotalFrames();
        var index = AUTOPILOT.indexOf(frame);
        if (index >= 0) this.drop(CUP.x + (index % 4 - 1.5) * CUP.halfWidth * 0.4);
        if (frame === DEBUG_AT_FRAME) this.toggleDebug();
        // Two sub-steps a frame keep fast pieces from passing through the walls.
        this.space.step(dt / 2);
        this.space.step(dt / 2);
        if (frame === REPORT_AT_FRAME) {
            var bodies = 0, inCup = 0;
            var left = CUP.x - CUP.halfWidth, right = CUP.x + CUP.halfWidth;
            this.space.eachBody(function (b) {
                bodies++;
                var p = b.getPosition();
                if (p.x > left && p.x < right && p.y > CUP.y && p.y < CUP.y + CUP.height) inCup++;
            });
            log("physics-toy: " + bodies + " bodies, " + inCup + " in the cup, " + this.landed + " landed, " +
                this.sunk + " sunk");
        }
    },

    onExit: function () {
        // Freeing the space takes everything out of it and leaves the debug node without a space; the
        // pieces' objects free their bodies and shapes when collected (a freed body leaves its sprite a plain
        // sprite).
        this.space.destroy();
        this._super();
    },
});

director.runWithScene(new ToyScene());
