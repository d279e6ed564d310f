// The settings panel, built from widgets: the music volume (a slider and the button that mutes it), sound
// on or off (a check box), the player's name (an edit box, kept in local storage), a line of rich text and
// the list of best scores. `create(scores, onClose)` returns the panel, 220 x 180 points, origin bottom left.
// Required by main.js: the value of the last expression is what require hands back.
(function () {
var NAME_KEY = "demo.playerName";
var WIDTH = 220;
var HEIGHT = 180;
var WHITE = { r: 255, g: 255, b: 255 };
var GOLD = { r: 250, g: 200, b: 60 };
var GREEN = { r: 120, g: 255, b: 160 };

function label(text, size, x, y, anchorX) {
    var t = zqui.Text.create(text, "Arial", size);
    t.setAnchorPoint(anchorX, 0.5);
    t.setPosition(x, y);
    return t;
}

function button(title, name, x, y, onClick) {
    var b = zqui.Button.create("res/ui/button.png", "res/ui/button_pressed.png");
    b.setScale9Enabled(true);
    b.setCapInsets({ x: 8, y: 8, width: 16, height: 8 });
    b.setContentSize(64, 22);
    b.setTitleText(title);
    b.setTitleFontName("Arial");
    b.setTitleFontSize(12);
    b.setPosition(x, y);
    b.setName(name);
    b.addClickEventListener(onClick);
    return b;
}

function create(scores, onClose) {
    var panel = zqui.Layout.create();
    panel.setContentSize(WIDTH, HEIGHT);
    panel.setBackGroundImageScale9Enabled(true);
    panel.setBackGroundImage("res/ui/panel.png");
    panel.setBackGroundImageCapInsets({ x: 10, y: 10, width: 12, height: 12 });
    // Touches on the panel stay on it.
    panel.setTouchEnabled(true);
    panel.setSwallowTouches(true);

    panel.addChild(label("Settings", 16, WIDTH / 2, 164, 0.5));

    var name = sys.localStorage.getItem(NAME_KEY) || "";
    var best = scores.length ? Math.max.apply(null, scores) : 0;
    var line = zqui.RichText.create();
    line.ignoreContentAdaptWithSize(false);
    line.setContentSize(200, 16);
    line.setPosition(WIDTH / 2, 144);
    [["Best", WHITE], [" " + best, GOLD], [" by", WHITE], [" " + (name || "nobody"), GREEN]].forEach(function (run, i) {
        line.pushBackElement(zqui.RichElementText.create(i, run[1], 255, run[0], "Arial", 12));
    });
    panel.addChild(line);

    var volume = parseInt(sys.localStorage.getItem("demo.musicVolume") || "70", 10);
    var music = label("Music " + volume + "%", 12, 12, 122, 0);
    panel.addChild(music);
    var slider = zqui.Slider.create("res/ui/slider_bar.png", "res/ui/slider_ball.png");
    slider.loadProgressBarTexture("res/ui/slider_progress.png");
    slider.setPercent(volume);
    slider.setPosition(160, 122);
    slider.addEventListener(function (sender, type) {
        if (type !== 0) return; // percent changed
        music.setString("Music " + sender.getPercent() + "%");
        sys.localStorage.setItem("demo.musicVolume", String(sender.getPercent()));
    });
    panel.addChild(slider);

    var sound = zqui.CheckBox.create("res/ui/check_back.png", "res/ui/check_cross.png");
    sound.setSelected(sys.localStorage.getItem("demo.sound") !== "off");
    sound.setPosition(24, 98);
    sound.addEventListener(function (sender, type) {
        sys.localStorage.setItem("demo.sound", type === 0 ? "on" : "off");
    });
    panel.addChild(sound);
    panel.addChild(label("Sound", 12, 42, 98, 0));

    panel.addChild(label("Name", 12, 12, 74, 0));
    var field = zqui.EditBox.create({ width: 120, height: 22 },
        zqui.Scale9Sprite.create({ x: 6, y: 6, width: 12, height: 12 }, "res/ui/check_back.png"));
    field.setPosition(150, 74);
    field.setInputMode(6); // one line
    field.setMaxLength(12);
    field.setFont("Arial", 12);
    field.setPlaceholderFont("Arial", 12);
    field.setPlaceHolder("Your name");
    field.setString(name);
    field.setName("name");
    field.setDelegate({
        editBoxEditingDidEnd: function (box) {
            sys.localStorage.setItem(NAME_KEY, box.getString());
            log("demo: name saved as " + box.getString());
        }
    });
    panel.addChild(field);

    var list = zqui.ListView.create();
    list.setContentSize(120, 52);
    list.setPosition(12, 10);
    list.setItemsMargin(2);
    list.setScrollBarEnabled(false);
    scores.slice().sort(function (a, b) { return b - a; }).forEach(function (score, i) {
        var row = zqui.Text.create((i + 1) + ".  " + score, "Arial", 11);
        row.setTextColor(i === 0 ? { r: 250, g: 200, b: 60, a: 255 } : { r: 220, g: 230, b: 255, a: 255 });
        list.pushBackCustomItem(row);
    });
    panel.addChild(list);

    panel.addChild(button("Mute", "mute", 180, 46, function () {
        slider.setPercent(0);
        music.setString("Music 0%");
        sys.localStorage.setItem("demo.musicVolume", "0");
        log("demo: " + music.getString());
    }));
    panel.addChild(button("Close", "close", 180, 18, function () {
        panel.removeFromParent();
        if (onClose) onClose();
    }));
    panel.music = music;
    return panel;
}

return { NAME_KEY: NAME_KEY, create: create };
})();
