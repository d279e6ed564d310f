// Your first game: a sprite, a label, and a button whose click changes the label and plays a sound.
var director = zq.Director.getInstance();
// Lay the game out on 640x960 points, scaled to fit any window (policy 2: show all of it).
director.getOpenGLView().setDesignResolutionSize(640, 960, 2);
var size = director.getWinSize();
var scene = new zq.Scene();

var hero = zq.Sprite.create("res/bunny.png");
hero.setPosition(size.width / 2, size.height * 0.6);
hero.setScale(6);
scene.addChild(hero);

var label = zq.Label.createWithSystemFont("Tap the button", "Arial", 36);
label.setPosition(size.width / 2, size.height * 0.4);
scene.addChild(label);

var taps = 0;
var button = zqui.Button.create("res/button.png", "res/button_pressed.png");
button.setScale9Enabled(true);
button.setContentSize({ width: 240, height: 72 });
button.setTitleText("Tap me");
button.setTitleFontName("Arial");  // titles name their face: Courier Bold otherwise
button.setTitleFontSize(28);
button.setPosition(size.width / 2, size.height * 0.25);
button.addClickEventListener(function () {
    taps += 1;
    label.setString("Tapped " + taps + (taps === 1 ? " time" : " times"));
    jsb.AudioEngine.play2d("res/click.wav");
    log("first game: " + label.getString());
});
scene.addChild(button);
director.runWithScene(scene);

// A headless run has no finger: press the button as a touch from the window would, half a second in.
function tap(node) {
    var at = node.getParent().convertToWorldSpace(node.getPosition());
    var touch = new zq.Touch();
    touch.setTouchInfo(0, at.x, size.height - at.y);  // the window's y grows downwards
    var event = new zq.EventTouch();
    event.setTouches([touch]);
    event.setEventCode(0);  // began
    director.getEventDispatcher().dispatchEvent(event);
    event.setEventCode(2);  // ended
    director.getEventDispatcher().dispatchEvent(event);
}
scene.scheduleOnce(function () { tap(button); }, 0.5);
