// Hill walk: a figure with two legs (res/walker.z3b, skinned, its "walk" animation swings the legs) walks
// back and forth across a terrain made from a height map (res/hill.png, grass on it), under a sky box of six
// faces, seen by a perspective camera. Its feet follow the ground's height; every 60 frames it logs where it is.
var director = zq.Director.getInstance();
var size = director.getWinSize();
var scene = zq.Scene.create();
var USER1 = 2;

var camera = zq.Camera.createPerspective(55, size.width / size.height, 0.5, 400);
camera.setCameraFlag(USER1);
// Drawn before the default camera (depth -1): a HUD of the default camera then shows over the sky box.
camera.setDepth(-2);
camera.setPosition3D({x: 0, y: 9, z: 17});
camera.lookAt({x: 0, y: 1, z: 0});
scene.addChild(camera);
scene.addChild(zq.DirectionLight.create({x: -0.4, y: -1, z: -0.5}, {r: 255, g: 250, b: 235}));
scene.addChild(zq.AmbientLight.create({r: 100, g: 100, b: 110}));

var sky = jsb.Skybox.create("res/sky_px.png", "res/sky_nx.png", "res/sky_py.png", "res/sky_ny.png",
                            "res/sky_pz.png", "res/sky_nz.png");
sky.setCameraMask(USER1);
scene.addChild(sky);

// 65 samples 0.3 apart: about 20 units across and up to 3 high.
var ground = jsb.Terrain.create({heightMap: "res/hill.png", alphaMap: "", chunkSize: {width: 16, height: 16},
                                 mapHeight: 3, mapScale: 0.3, detailMap: [{file: "res/grass.png", size: 6}]});
ground.setCameraMask(USER1);
ground.setLightDir({x: -0.4, y: -1, z: -0.5});
scene.addChild(ground);

var walker = jsb.Sprite3D.create("res/walker.z3b");
walker.setScale(0.8);
walker.setCameraMask(USER1);
scene.addChild(walker);
var walk = jsb.Animation3D.create("res/walker.z3b", "walk");
walker.runAction(zq.RepeatForever.create(jsb.Animate3D.create(walk)));

// Along x from one side to the other and back, 2.5 units a second.
var x = -7, heading = 1, z = 2;
scene.update = function (dt) {
    x += heading * 2.5 * dt;
    if (Math.abs(x) > 7) {
        x = 7 * heading;
        heading = -heading;
    }
    walker.setPosition3D({x: x, y: ground.getHeight(x, z), z: z});
    walker.setRotation3D({x: 0, y: heading > 0 ? 90 : -90, z: 0});
    if (director.getTotalFrames() % 60 === 0)
        log("walk: x " + x.toFixed(2) + ", ground " + ground.getHeight(x, z).toFixed(2) + ", heading "
            + (heading > 0 ? "east" : "west"));
};
scene.scheduleUpdate();
director.runWithScene(scene);
