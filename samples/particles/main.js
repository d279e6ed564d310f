// Particle showcase: a fountain and a camp fire, both read from the particle scripts in res/scripts (with
// their materials in res/materials and the soft dot texture in res/textures). Every 300 frames the fire pauses
// and resumes, and the fountain stops, drains, and starts again; each change is logged. Above them a firework
// bursts every second and places sparks where its shell dies, a comet draws ribbon trails, and a beam
// crackles towards two drifting particles.
var director = zq.Director.getInstance();
var size = director.getWinSize();
var scene = zq.Scene.create();

var fountain = jsb.PUParticleSystem3D.create("res/scripts/fountain.pu");
var fire = jsb.PUParticleSystem3D.create("res/scripts/fire.pu");
fountain.setPosition(size.width * 0.3, size.height * 0.2);
fire.setPosition(size.width * 0.7, size.height * 0.2);
scene.addChild(fountain);
scene.addChild(fire);

var explosion = jsb.PUParticleSystem3D.create("res/scripts/explosion.pu");
var trail = jsb.PUParticleSystem3D.create("res/scripts/trail.pu");
var beam = jsb.PUParticleSystem3D.create("res/scripts/beam.pu");
explosion.setPosition(size.width * 0.5, size.height * 0.78);
trail.setPosition(size.width * 0.1, size.height * 0.55);
beam.setPosition(size.width * 0.9, size.height * 0.5);
[explosion, trail, beam].forEach(function (effect) {
    scene.addChild(effect);
    effect.startParticleSystem();
});

// A top-level system counts none of the particles; its techniques (child nodes) do. A trail render adds a
// plain node of its own beside them.
function alive(system) {
    return system.getChildren().reduce(function (sum, technique) {
        return sum + (technique.getAliveParticleCount ? technique.getAliveParticleCount() : 0);
    }, 0);
}
function report(what) {
    log("showcase: " + what + " fountain " + fountain.getState() + "/" + alive(fountain) + ", fire " +
        fire.getState() + "/" + alive(fire));
}

fountain.startParticleSystem();
fire.startParticleSystem();
report("started");

scene.update = function () {
    var frame = director.getTotalFrames() % 300;
    if (frame === 60) report("running");
    if (frame === 220) {
        log("showcase: effects shell " + explosion.getChildren()[0].getAliveParticleCount() + ", sparks " +
            (explosion.getChildren()[1].getAliveParticleCount() > 0 ? "placed" : "none") + ", trail " +
            alive(trail) + ", beam " + alive(beam));
    }
    if (frame === 90) { fire.pauseParticleSystem(); report("fire paused"); }
    if (frame === 120) { fire.resumeParticleSystem(); report("fire resumed"); }
    if (frame === 150) { fountain.stopParticleSystem(); report("fountain stopped"); }
    if (frame === 270) { report("fountain drained"); fountain.startParticleSystem(); report("fountain started"); }
};
scene.scheduleUpdate();
director.runWithScene(scene);
