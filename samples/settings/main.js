// A settings screen made of the extension controls: a volume slider, a music switch, a difficulty stepper,
// a reset button and a table of high scores that scrolls and reuses its rows. Touch them (with --window), or
// let a headless run play itself: the autopilot below touches each control once and scrolls the table.
var director = zq.Director.getInstance();
// Laid out on 480 x 320; the width is kept and a taller frame centres the screen in it.
director.getOpenGLView().setDesignResolutionSize(480, 320, 4);
var winSize = director.getWinSize();
var TOP = Math.floor((winSize.height - 320) / 2);

var SCORES = [];
for (var i = 0; i < 40; i++) SCORES.push({ name: "Player " + (i + 1), points: 9000 - i * 173 });

// Control events, as the controls send them.
var TOUCH_DOWN = 1, TOUCH_UP_INSIDE = 32, VALUE_CHANGED = 256;

function label(text, size, x, y, anchorX) {
    var l = zq.Label.createWithSystemFont(text, "Arial", size);
    l.setAnchorPoint(anchorX === undefined ? 0.5 : anchorX, 0.5);
    l.setPosition(x, y);
    return l;
}

// Hands a touch at a point of the scene to the dispatcher as the platform would (view coordinates: y grows
// downwards). One finger: the touch a control claimed at its beginning is the one that moves and ends.
var finger = new zq.Touch();
finger.retain(); // kept for the whole run
function touch(code, x, y) {
    finger.setTouchInfo(0, x, winSize.height - (y + TOP));
    var event = new zq.EventTouch();
    event.setTouches([finger]);
    event.setEventCode(code);
    director.getEventDispatcher().dispatchEvent(event);
}
var BEGAN = 0, MOVED = 1, ENDED = 2;

// The score table's data source: rows made once and reused as they scroll out of the window.
var scoreSource = {
    made: 0,
    numberOfCellsInTableView: function (table) { return SCORES.length; },
    cellSizeForTable: function (table) { return { width: 200, height: 26 }; },
    tableCellAtIndex: function (table, idx) {
        var cell = table.dequeueCell();
        if (!cell) {
            cell = new zq.TableViewCell();
            var back = zqui.Scale9Sprite.create("res/row.png");
            back.setPreferredSize({ width: 196, height: 22 });
            back.setAnchorPoint(0, 0);
            back.setPosition(2, 2);
            cell.addChild(back);
            cell.addChild(label("", 14, 10, 13, 0), 1, 1);
            cell.addChild(label("", 14, 190, 13, 1), 1, 2);
            this.made++;
        }
        var score = SCORES[idx];
        cell.getChildByTag(1).setString((idx + 1) + ". " + score.name);
        cell.getChildByTag(2).setString(String(score.points));
        return cell;
    }
};

var SettingsScene = zq.Scene.extend({
    ctor: function () {
        this._super();
        this.addChild(zq.LayerColor.create({ r: 16, g: 18, b: 34, a: 255 }), -1);
        var screen = new zq.Node();
        screen.setPosition(0, TOP);
        this.addChild(screen);
        screen.addChild(label("Settings", 26, 240, 292));

        // Volume: a slider from 0 to 100.
        screen.addChild(label("Volume", 16, 250, 250, 0));
        this.slider = zq.ControlSlider.create("res/track.png", "res/progress.png", "res/knob.png");
        this.slider.setMinimumValue(0);
        this.slider.setMaximumValue(100);
        this.slider.setValue(50);
        this.slider.setPosition(390, 226);
        screen.addChild(this.slider);
        this.slider.addTargetWithActionForControlEvents(this, function (sender, event) {
            this.volume = Math.round(sender.getValue());
        }, VALUE_CHANGED);

        // Music: on or off.
        screen.addChild(label("Music", 16, 250, 190, 0));
        this.musicSwitch = zq.ControlSwitch.create(zq.Sprite.create("res/switch_mask.png"),
            zq.Sprite.create("res/switch_on.png"), zq.Sprite.create("res/switch_off.png"),
            zq.Sprite.create("res/switch_thumb.png"));
        this.musicSwitch.setPosition(390, 190);
        screen.addChild(this.musicSwitch);
        this.musicSwitch.addTargetWithActionForControlEvents(this, function (sender) {
            log("settings: music " + (sender.isOn() ? "on" : "off"));
        }, VALUE_CHANGED);

        // Difficulty: 1 to 5.
        screen.addChild(label("Difficulty", 16, 250, 140, 0));
        this.stepper = zq.ControlStepper.create(zq.Sprite.create("res/minus.png"), zq.Sprite.create("res/plus.png"));
        this.stepper.setMinimumValue(1);
        this.stepper.setMaximumValue(5);
        this.stepper.setValue(2);
        this.stepper.setPosition(390, 140);
        screen.addChild(this.stepper);
        this.level = label("2", 16, 390, 112);
        screen.addChild(this.level);
        this.stepper.addTargetWithActionForControlEvents(this, function (sender) {
            this.level.setString(String(sender.getValue()));
            log("settings: difficulty " + sender.getValue());
        }, VALUE_CHANGED);

        // Reset: back to the defaults when released over the button.
        var background = zqui.Scale9Sprite.create("res/button.png");
        this.reset = zq.ControlButton.create(label("Reset", 18, 0, 0), background);
        this.reset.setBackgroundSpriteForState(zqui.Scale9Sprite.create("res/button_lit.png"), 2);
        this.reset.setPreferredSize({ width: 120, height: 40 });
        this.reset.setPosition(360, 50);
        screen.addChild(this.reset);
        this.reset.addTargetWithActionForControlEvents(this, function (sender, event) {
            log("settings: reset " + (event === TOUCH_UP_INSIDE ? "released" : "pressed"));
            if (event !== TOUCH_UP_INSIDE) return;
            this.slider.setValue(50);
            this.stepper.setValue(2);
        }, TOUCH_DOWN | TOUCH_UP_INSIDE);

        // High scores: a vertical table in a window of 200 x 230, first row at the top.
        screen.addChild(label("High scores", 16, 20, 275, 0));
        this.table = zq.TableView.create(scoreSource, { width: 200, height: 230 });
        this.table.setDirection(1);
        this.table.setVerticalFillOrder(0);
        this.table.setPosition(20, 30);
        this.table.setDelegate({
            tableCellTouched: function (table, cell) { log("settings: row " + cell.getIdx() + " touched"); }
        });
        this.table.reloadData();
        screen.addChild(this.table);
        this.scheduleUpdate();
    },

    update: function (dt) {
        var frame = director.getTotalFrames();
        var knob = this.slider.getPosition();
        if (frame === 10) touch(BEGAN, 390, 190), touch(ENDED, 390, 190);      // the switch
        if (frame === 20) touch(BEGAN, 390, 226);                              // the slider's middle
        if (frame === 21) touch(MOVED, 440, 226);
        if (frame === 22) touch(ENDED, 440, 226), log("settings: volume " + this.volume);
        if (frame === 30) touch(BEGAN, 410, 140), touch(ENDED, 410, 140);      // plus
        if (frame === 31) touch(BEGAN, 410, 140), touch(ENDED, 410, 140);
        if (frame === 40) this.table.setContentOffset({ x: 0, y: this.table.getContentOffset().y + 400 }, true);
        if (frame === 70) touch(BEGAN, 100, 250), touch(ENDED, 100, 250);      // a row
        if (frame === 80) touch(BEGAN, 360, 50);
        if (frame === 81) touch(ENDED, 360, 50), log("settings: volume " + this.volume);
        if (frame === 90) log("settings: rows made " + scoreSource.made + " for " + SCORES.length + " scores");
    }
});

director.runWithScene(new SettingsScene());
