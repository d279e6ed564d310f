// The stage: a title scene made in the builder tool (res/title.zqbi: a sky, the ground, a rising sun and a
// banner that drops in, with two timelines) and a skeleton hero walking across it (res/hero.json and
// res/hero.atlas). The scene's outlets and its callback keyframe reach the script; the timelines and the
// walk log what they do. Headless runs play the same frames every time.
var director = zq.Director.getInstance();
// The title is laid out 160 wide; the width is kept and a taller frame shows more sky (it sizes to the view).
director.getOpenGLView().setDesignResolutionSize(160, 120, 4);
var scene = zq.Scene.create();

// The title file is script-controlled: its named nodes and its callback keyframes are the script's.
var reader = zq._Reader.create();
var title = reader.load("res/title");
var manager = reader.getAnimationManager();
var outlets = {};
var names = manager.getDocumentOutletNames();
var nodes = manager.getDocumentOutletNodes();
for (var i = 0; i < names.length; ++i) outlets[names[i]] = nodes[i];
log("stage: outlets " + names.join(", ") + "; the title is its own outlet: " + (outlets.title === title));

manager.setCallFunc(zq.CallFunc.create(function () {
    log("stage: the banner landed at frame " + director.getTotalFrames());
}), "1:bannerLanded");
var completions = 0;
var watcher = {};
manager.setCompletedAnimationCallback(watcher, function () {
    completions += 1;
    log("stage: " + manager.getLastCompletedSequenceName() + " done at frame " + director.getTotalFrames() +
        ", now " + manager.getRunningSequenceName());
});
scene.addChild(title);

// The hero walks in from the left, across the ground, to the right edge.
var hero = new sp.SkeletonAnimation("res/hero.json", "res/hero.atlas");
var ground = outlets.ground.getContentSize().height;
hero.setPosition(-10, ground - 4);
hero.setAnimation(0, "walk", true);
var steps = 0;
hero.setEventListener(function (track, e) {
    steps += 1;
    if (steps <= 4) log("stage: step " + e.stringValue + " at frame " + director.getTotalFrames());
});
hero.runAction(zq.MoveTo.create(3, { x: title.getContentSize().width + 10, y: ground - 4 }));
scene.addChild(hero);

scene.update = function () {
    if (director.getTotalFrames() === 120) {
        log("stage: at frame 120 the hero is at x " + hero.getPositionX().toFixed(1) + " after " + steps +
            " steps; the sun has turned " + outlets.sun.getRotation().toFixed(1) + " degrees; " + completions +
            " timelines done");
    }
};
scene.scheduleUpdate();
director.runWithScene(scene);
manager.runAnimationsForSequenceNamed("intro");
