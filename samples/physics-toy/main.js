// A physics toy: touches (or clicks, with --window) drop balls and boxes into a cup; any key shows or hides
// the physics debug drawing. Written with the rigid-body namespace cp: the space, bodies and shapes are
// library objects behind opaque handles, the script steps the space every frame, and physics sprites follow
// their bodies. Headless runs play themselves: an autopilot drops a handful and turns the debug view on.
var director = zq.Director.getInstance();
var winSize = director.getWinSize();
var CUP = { x: winSize.width / 2, y: 120, halfWidth: winSize.width * 0.3, height: winSize.height * 0.35 };
var AUTOPILOT = [8, 20, 32, 44, 56, 68, 80, 92];
var DEBUG_AT_FRAME = 100;

var ToyScene = zq.Scene.extend({
    ctor: function () {
        this._super();
        this.init();
        this.addChild(zq.LayerGradient.create({ r: 20, g: 24, b: 40, a: 255 }, { r: 60, g: 70, b: 110, a: 255 }), -1);
        this.space = cp.spaceNew();
        cp.spaceSetGravity(this.space, { x: 0, y: -600 });
        cp.spaceSetIterations(this.space, 15);
        // The cup: three static segments on the space's own static body.
        var ground = cp.spaceGetStaticBody(this.space);
        var left = CUP.x - CUP.halfWidth, right = CUP.x + CUP.halfWidth, top = CUP.y + CUP.height;
        this.walls = [[left, top, left, CUP.y], [left, CUP.y, right, CUP.y], [right, CUP.y, right, top]];
        var self = this;
        this.walls = this.walls.map(function (w) {
            var wall = cp.segmentShapeNew(ground, { x: w[0], y: w[1] }, { x: w[2], y: w[3] }, 6);
            cp.shapeSetFriction(wall, 0.8);
            cp.shapeSetElasticity(wall, 0.3);
            cp.spaceAddShape(self.space, wall);
            var line = zq.DrawNode.create();
            line.drawSegment({ x: w[0], y: w[1] }, { x: w[2], y: w[3] }, 6, { r: 0.9, g: 0.8, b: 0.5, a: 1 });
            self.addChild(line, 1);
            return wall;
        });
        this.pieces = [];
        this.debug = zq.PhysicsDebugNode._create(this.space);
        this.debug.setVisible(false);
        this.addChild(this.debug, 5);
    },

    // A ball (even drops) or a box (odd drops) at x, falling from the top.
    drop: function (x) {
        var isBall = this.pieces.length % 2 === 0;
        var size = 28 + (this.pieces.length % 3) * 8;
        var moment = isBall ? cp.momentForCircle(1, 0, size / 2, { x: 0, y: 0 }) : cp.momentForBox(1, size, size);
        var body = cp.spaceAddBody(this.space, cp.bodyNew(1, moment));
        cp.bodySetPosition(body, { x: x, y: winSize.height - 60 });
        var shape = isBall ? cp.circleShapeNew(body, size / 2, { x: 0, y: 0 }) : cp.boxShapeNew(body, size, size, 0);
        cp.shapeSetFriction(shape, 0.6);
        cp.shapeSetElasticity(shape, 0.4);
        cp.spaceAddShape(this.space, shape);
        var sprite = new zq.PhysicsSprite();
        sprite.setTextureRect({ x: 0, y: 0, width: size, height: size });
        sprite.setColor(isBall ? { r: 240, g: 120, b: 80 } : { r: 90, g: 200, b: 140 });
        sprite._setCPBody(body);
        this.addChild(sprite, 2);
        this.pieces.push({ body: body, shape: shape, sprite: sprite });
        log("physics-toy: " + (isBall ? "ball" : "box") + " " + this.pieces.length + " at " + Math.round(x));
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
        cp.spaceStep(this.space, dt / 2);
        cp.spaceStep(this.space, dt / 2);
    },

    onExit: function () {
        // Freeing the space takes everything out of it, frees the walls on its static body and leaves the
        // debug node without a space; a freed body leaves its sprite a plain sprite.
        cp.spaceFree(this.space);
        this.pieces.forEach(function (p) { cp.shapeFree(p.shape); cp.bodyFree(p.body); });
        this._super();
    },
});

director.runWithScene(new ToyScene());
