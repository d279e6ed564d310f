// Model viewer: a textured cube read from a binary model bundle (res/cube.z3b, its texture res/cube.png)
// turns under a directional light with a little ambient light; every 60 frames it logs its angle.
var director = zq.Director.getInstance();
var size = director.getWinSize();
var scene = zq.Scene.create();

scene.addChild(zq.AmbientLight.create({r: 70, g: 70, b: 70}));
scene.addChild(zq.DirectionLight.create({x: -0.5, y: -0.6, z: -1}, {r: 230, g: 230, b: 220}));

var model = jsb.Sprite3D.create("res/cube.z3b");
model.setPosition3D({x: size.width / 2, y: size.height / 2, z: 0});
model.setScale(Math.min(size.width, size.height) * 0.45);
scene.addChild(model);

var angle = 0;
scene.update = function (dt) {
    angle = (angle + 45 * dt) % 360;
    model.setRotation3D({x: 25, y: angle, z: 0});
    if (director.getTotalFrames() % 60 === 0)
        log("viewer: " + model.getMeshCount() + " mesh at " + angle.toFixed(1) + " degrees");
};
scene.scheduleUpdate();
director.runWithScene(scene);
