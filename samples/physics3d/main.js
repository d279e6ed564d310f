// 3D physics and navigation: a floor with a pillar under a light, seen through a perspective camera. The
// scene is made with physics: boxes (physics sprites of the cube model) fall onto the floor and the pillar,
// and the first landing of each is counted by its collision callback. A walker crosses the floor on the
// scene's navigation mesh (res/floor_pillar.bin, baked from the same floor) to every touched point: the touch
// becomes a ray through the camera that the physics world casts onto the floor. Headless runs play
// themselves: an autopilot drops the boxes and touches two points.
var director = zq.Director.getInstance();
var size = director.getWinSize();
var DROPS = [10, 40, 70, 100];
var TAPS = {20: {x: 0.43, y: 0.25}, 110: {x: 0.7, y: 0.45}};
var REPORT_AT_FRAME = 230;
var USER1 = 2;

function at(x, y, z) { return [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1]; }
function box(x, y, z) { return jsb.Physics3DShape.createBox({x: x, y: y, z: z}); }

var scene = new zq.Scene();
scene.initWithPhysics();
var world = scene.getPhysics3DWorld();
world.setGravity({x: 0, y: -12, z: 0});

var camera = zq.Camera.createPerspective(55, size.width / size.height, 0.5, 100);
camera.setPosition3D({x: 0, y: 17, z: 19});
camera.lookAt({x: 0, y: 0, z: 0});
camera.setCameraFlag(USER1);
scene.addChild(camera);
scene.addChild(zq.AmbientLight.create({r: 80, g: 80, b: 90}));
scene.addChild(zq.DirectionLight.create({x: -0.4, y: -1, z: -0.5}, {r: 220, g: 215, b: 200}));

// The floor (24 x 24, its top at y 0) and the pillar (2 x 3 x 2 at the centre): models and static bodies.
function staticBlock(sx, sy, sz, x, y, z) {
    var model = jsb.Sprite3D.create("res/cube.z3b");
    model.setScaleX(sx); model.setScaleY(sy); model.setScaleZ(sz);
    model.setPosition3D({x: x, y: y, z: z});
    scene.addChild(model);
    var body = jsb.Physics3DRigidBody.create({mass: 0, shape: box(sx, sy, sz), originalTransform: at(x, y, z)});
    world.addPhysics3DObject(body);
    return body;
}
var floor = staticBlock(24, 1, 24, 0, -0.5, 0);
staticBlock(2, 3, 2, 0, 1.5, 0);

var boxes = [], landed = 0;
function drop(index) {
    var x = [-5, 1.2, 5, -1][index], z = [2, 0.8, -3, -6][index];
    var sprite = jsb.PhysicsSprite3D.create("res/cube.z3b", {mass: 1, shape: box(1, 1, 1),
                                                             originalTransform: at(x, 9, z)});
    sprite.setSyncFlag(2);
    sprite.setCameraMask(USER1);
    scene.addChild(sprite);
    var first = true;
    sprite.getPhysicsObj().setCollisionCallback(function () {
        if (!first) return;
        first = false;
        landed++;
    }, sprite);
    boxes.push(sprite);
}

// The walker: a small cube on a node that the agent moves.
var walker = new zq.Node();
walker.setPosition3D({x: -8, y: 0, z: 8});
var body = jsb.Sprite3D.create("res/cube.z3b");
body.setScaleY(2);
body.setScaleX(1.2); body.setScaleZ(1.2);
body.setPosition3D({x: 0, y: 1, z: 0});
body.setColor({r: 255, g: 120, b: 90});
walker.addChild(body);
var agent = jsb.NavMeshAgent.create({radius: 0.5, height: 2, maxAcceleration: 30, maxSpeed: 6, collisionQueryRange: 6,
                                     pathOptimizationRange: 15, separationWeight: 2, updateFlags: 27,
                                     obstacleAvoidanceType: 3, queryFilterType: 0});
walker.addComponent(agent);
scene.setNavMesh(jsb.NavMesh.create("res/floor_pillar.bin", "res/floor_pillar.gset"));
scene.addChild(walker);

// A touch: the ray through the camera from the near to the far plane, cast onto the floor.
function touchedAt(point) {
    var near = camera.unprojectGL({x: point.x, y: point.y, z: 0});
    var far = camera.unprojectGL({x: point.x, y: point.y, z: 1});
    var hit = world.rayCast(near, far);
    if (!hit) {
        log("physics3d: touch off the floor");
        return;
    }
    var target = hit.hitPosition;
    log("physics3d: walking to " + target.x.toFixed(0) + ", " + target.z.toFixed(0));
    var arrived = false;
    agent.move(target, function (a) {
        var p = walker.getPosition3D();
        if (!arrived && Math.hypot(p.x - target.x, p.z - target.z) < 0.8) {
            arrived = true;
            log("physics3d: arrived at " + target.x.toFixed(0) + ", " + target.z.toFixed(0));
        }
    });
}

var touches = zq.EventListenerTouchOneByOne.create();
touches.onTouchBegan = function (touch) {
    touchedAt(touch.getLocation());
    return true;
};
director.getEventDispatcher().addEventListenerWithSceneGraphPriority(touches, scene);

scene.update = function () {
    var frame = director.getTotalFrames();
    var index = DROPS.indexOf(frame);
    if (index >= 0) drop(index);
    var tap = TAPS[frame];
    if (tap) touchedAt({x: size.width * tap.x, y: size.height * tap.y});
    if (frame === REPORT_AT_FRAME) {
        var resting = boxes.filter(function (b) { return b.getPosition3D().y < 3.6 && b.getPosition3D().y > 0; });
        log("physics3d: " + boxes.length + " boxes, " + resting.length + " resting, " + landed + " landed");
    }
};
scene.setCameraMask(USER1);
scene.scheduleUpdate();
director.runWithScene(scene);
