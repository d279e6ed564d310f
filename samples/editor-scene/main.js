// A title screen made in the scene editor: res/title.zxb holds the sky, a tile strip, sparks, the logo and a
// menu panel, and the logo's animation. The logo fades and drops in ("intro"), a frame event says when it
// lands, then it pulses ("pulse") for ever; the menu's Start button fills the loading bar. A hero made of
// bones (res/hero_v15.json, an armature with its sprite sheet) walks on the right.
var tap = require("src/tap.js");
var director = zq.Director.getInstance();
// The title is laid out 128 wide; the width is kept and a taller frame shows more sky above it.
director.getOpenGLView().setDesignResolutionSize(128, 96, 4);
var size = director.getWinSize();
var scene = zq.Scene.create();

var title = zqs.ZXLoader.createNode("res/title.zxb");
scene.addChild(title);
var sky = title.getChildByName("sky");
if (size.height > 96) {
    sky.setScaleY(sky.getScaleY() * size.height / 96);
    sky.setPositionY(size.height / 2);
}
var logo = title.getChildByName("logo");
var menu = title.getChildByName("menu");
var start = menu.getChildByName("start");
var loading = menu.getChildByName("loading");

// The export names each button's handler; the game supplies them.
var handlers = {
    onStart: function () {
        loading.setPercent(Math.min(100, loading.getPercent() + 25));
        log("title: " + start.getCallbackName() + " clicked, loading " + loading.getPercent() + "%");
    }
};
var handler = handlers[start.getCallbackName()];
if (start.getCallbackType() === "Click" && handler) start.addClickEventListener(handler);

var action = zqs.ZXLoader.createTimeline("res/title.zxb");
title.runAction(action);
var pulses = 0;
action.setFrameEventCallFunc(function (frame) {
    log("title: " + frame.getEvent() + " at frame " + action.getCurrentFrame() + ", alpha " + logo.getOpacity());
});
action.setAnimationEndCallFunc("intro", function () {
    log("title: intro ends at y " + logo.getPositionY());
    action.play("pulse", true);
});
action.addFrameEndCallFunc(45, "widest", function () {
    pulses++;
    log("title: pulse " + pulses + " at scale " + logo.getScaleX().toFixed(2));
});
action.play("intro", false);
log("title: " + action.getTimelines().length + " timelines, ranges intro " +
    action.isAnimationInfoExists("intro") + ", pulse " + action.isAnimationInfoExists("pulse"));

zqs.ArmatureDataManager.getInstance().addArmatureFileInfo("res/hero_v15.json");
var hero = zqs.Armature.create("hero");
hero.setPosition(86, 27);
hero.setScale(1.5);
scene.addChild(hero);
var laps = 0;
hero.getAnimation().setMovementEventCallFunc(function (armature, type, id) {
    // Every second lap of the walk, to keep the log short.
    if (type === 2 && ++laps % 2 === 0) log("hero: " + id + " lap " + laps + " at frame " + director.getTotalFrames());
});
hero.getAnimation().play("walk");

scene.update = function () {
    var frame = director.getTotalFrames();
    if (frame === 100 || frame === 140) tap.at(start);
    if (frame === 179) log("title: playing " + action.isPlaying() + " at frame " + action.getCurrentFrame());
};
scene.scheduleUpdate();
director.runWithScene(scene);
