// The demo game: catch the falling gems with the ship, dodge the rocks. Touch (or click, with --window)
// where the ship should go. Headless runs play themselves: an autopilot touch arrives now and then.
// Rocks spin by actions, the ship glides to the touch with an eased move, a caught gem swells and fades out
// and a call at the end of that sequence removes it. A label keeps the score; the "Burst" menu item sets off
// a particle explosion at the ship, and the ship's engine trails a particle flame. The "Settings" button opens
// a panel of widgets (src/settings.js) over the game. "Sign in" and "Buy" go to the publisher's channel SDK
// through the shell's bridge: its sign-in and payment windows open over the game (README: pointing it at a
// platform), and the results come back as "cbLogin" and "cbLogout" events.
var greeting = require("src/greeting.js");
var settings = require("src/settings.js");
log(greeting.text("Talvik"));

var director = zq.Director.getInstance();
var winSize = director.getWinSize();
zq.SpriteFrameCache.getInstance().addSpriteFrames("res/sheet.plist");

// Gem columns and rock lanes, as fractions of the width: every run plays the same.
var SHIP_MOVE_TAG = 1;
var GEM_COLUMNS = [0.5, 0.25, 0.75, 0.4, 0.6, 0.15, 0.85, 0.5];
var ROCK_LANES = [0.2, 0.45, 0.7, 0.9];
var AUTOPILOT = [{ frame: 20, x: 0.5 }, { frame: 72, x: 0.25 }, { frame: 102, x: 0.75 }];
var BURST_AT_FRAME = 90; // the autopilot presses the menu item then
// Later than the default 120 frames of a headless run: only longer runs open the SDK's windows.
var SIGN_IN_AT_FRAME = 150;
var BUY_AT_FRAME = 200;
var SHELL_BUTTON_DROP = 84; // the shell's buttons' centres below the top

// The shell's bridge: requests as JSON texts, results as events on jsbHelper.
var bridge = typeof JavaScriptObjCBridge === "undefined" ? null : new JavaScriptObjCBridge();
function askShell(request) {
    if (!bridge) return;
    log("demo: asked " + request.act);
    bridge.callStaticMethod("RootViewController", "jsbHelper:", JSON.stringify(request));
}
var jsbHelper = {
    event: {
        // Tokens are never logged: only who signed in.
        emit: function (name, result) {
            if (name === "cbLogin") log("demo: signed in as " + result.uid);
            else if (name === "cbLogout") log("demo: signed out");
        }
    }
};

function overlaps(a, b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Hands a touch to the dispatcher as the platform would.
function injectTouch(x, y) {
    var touch = new zq.Touch();
    touch.setTouchInfo(0, x, y);
    var event = new zq.EventTouch();
    event.setTouches([touch]);
    var dispatcher = director.getEventDispatcher();
    event.setEventCode(0); // began
    dispatcher.dispatchEvent(event);
    event.setEventCode(2); // ended
    dispatcher.dispatchEvent(event);
}

var GameScene = zq.Scene.extend({
    ctor: function () {
        this._super();
        this.init();
        this.score = 0;
        this.gemsSpawned = 0;
        this.target = { x: winSize.width / 2, y: 140 };

        this.addChild(zq.LayerGradient.create({ r: 8, g: 16, b: 48, a: 255 }, { r: 48, g: 24, b: 88, a: 255 }), -1);

        // Background stars share one texture: one batch draws them all.
        this.stars = zq.SpriteBatchNode.create("res/sheet.png", 16);
        this.addChild(this.stars, 0);
        for (var i = 0; i < 14; i++) {
            var star = zq.Sprite.createWithSpriteFrameName("star.png");
            star.setPosition(((i * 37) % 100) / 100 * winSize.width, ((i * 61) % 100) / 100 * winSize.height);
            star.setScale(0.3 + (i % 3) * 0.2);
            star.setOpacity(120 + (i % 4) * 40);
            this.stars.addChild(star);
        }

        this.ship = zq.Sprite.createWithSpriteFrameName("ship.png");
        this.ship.setPosition(this.target.x, this.target.y);
        this.ship.setScale(3);
        this.addChild(this.ship, 2, "ship");

        this.rocks = ROCK_LANES.map(function (lane, i) {
            var rock = zq.Sprite.createWithSpriteFrameName("rock.png");
            rock.setPosition(lane * winSize.width, winSize.height * (0.55 + 0.12 * i));
            rock.setScale(2);
            rock.speed = 90 + 40 * i;
            rock.runAction(zq.RepeatForever.create(zq.RotateBy.create(1, rock.speed)));
            this.addChild(rock, 1);
            return rock;
        }, this);
        this.gems = [];

        this.scoreLabel = zq.Label.createWithSystemFont("Score 0", "Arial", 28);
        this.scoreLabel.setAnchorPoint(0, 1);
        this.scoreLabel.setPosition(16, winSize.height - 12);
        this.addChild(this.scoreLabel, 3);

        // The engine's flame: a small sun whose particles stay where they were emitted as the ship moves.
        this.flame = zq.ParticleSun.createWithTotalParticles(40);
        this.flame.setPositionType(0); // free
        this.flame.setStartSize(18);
        this.flame.setEndSize(4);
        this.flame.setGravity({ x: 0, y: -120 });
        this.addChild(this.flame, 1);

        var self = this;
        zq.MenuItemFont.setFontSize(28);
        this.burstItem = new zq.MenuItemFont();
        this.burstItem.initWithString("Burst", function () { self.burst(); });
        this.burstItem.setAnchorPoint(1, 1);
        this.burstItem.setPosition(winSize.width - 16, winSize.height - 12);
        var menu = zq.Menu._create(this.burstItem);
        menu.setPosition(0, 0);
        this.addChild(menu, 3);

        this.settingsButton = zqui.Button.create("res/ui/button.png", "res/ui/button_pressed.png");
        this.settingsButton.setScale9Enabled(true);
        this.settingsButton.setContentSize(140, 44);
        this.settingsButton.setTitleText("Settings");
        this.settingsButton.setTitleFontName("Arial");
        this.settingsButton.setTitleFontSize(24);
        this.settingsButton.setPosition(winSize.width / 2, winSize.height - 34);
        this.settingsButton.addClickEventListener(function () { self.openSettings(); });
        this.addChild(this.settingsButton, 3);

        this.signInButton = this.shellButton("Sign in", 90, function () { askShell({ act: "login" }); });
        this.buyButton = this.shellButton("Buy", winSize.width - 90, function () {
            // 6 yuan, in fen, for 60 gems.
            askShell({ act: "pay", unitPrice: 600, proid: "gems_60", itemName: "60 gems",
                       callBackInfo: "demo-" + director.getTotalFrames(), uid: "hero", userName: "Hero",
                       zoneName: "Zone 1", serverId: "1", level: "1", vip: "0" });
        });
    },

    shellButton: function (title, x, action) {
        var button = zqui.Button.create("res/ui/button.png", "res/ui/button_pressed.png");
        button.setScale9Enabled(true);
        button.setContentSize(140, 44);
        button.setTitleText(title);
        button.setTitleFontName("Arial");
        button.setTitleFontSize(24);
        // Under the score and the menu item, clear of the autopilot's touches near the bottom.
        button.setPosition(x, winSize.height - SHELL_BUTTON_DROP);
        button.addClickEventListener(action);
        this.addChild(button, 3);
        return button;
    },

    openSettings: function () {
        if (this.panel) return;
        var self = this;
        this.panel = settings.create([42, 17, 30, 8, this.score], function () { self.panel = null; });
        // Drawn at twice its size on the game's large view.
        this.panel.setScale(2);
        this.panel.setPosition((winSize.width - 440) / 2, (winSize.height - 360) / 2);
        this.addChild(this.panel, 4);
    },

    burst: function () {
        var boom = zq.ParticleExplosion.createWithTotalParticles(120);
        boom.setPosition(this.ship.getPosition());
        boom.setAutoRemoveOnFinish(true);
        this.addChild(boom, 2);
        log("demo: burst at frame " + director.getTotalFrames());
    },

    onEnter: function () {
        this._super();
        var self = this;
        this.scheduleUpdate();
        this.schedule(this.spawnGem, 0.5);

        var touches = zq.EventListenerTouchOneByOne.create();
        touches.onTouchBegan = function (touch) {
            var p = touch.getLocation();
            self.target = { x: p.x, y: self.target.y };
            self.ship.stopActionByTag(SHIP_MOVE_TAG);
            var glide = zq.EaseBackOut.create(zq.MoveTo.create(0.4, self.target));
            glide.setTag(SHIP_MOVE_TAG);
            self.ship.runAction(glide);
            log("demo: touch at " + Math.round(p.x) + "," + Math.round(p.y));
            return true;
        };
        touches.onTouchEnded = function () {};
        director.getEventDispatcher().addEventListenerWithSceneGraphPriority(touches, this);

        this.gemListener = director.getEventDispatcher().addCustomListener("demo.gem", function (event) {
            self.score++;
            self.scoreLabel.setString("Score " + self.score);
            log("demo: " + event.getEventName() + " caught, score " + self.score);
        });
    },

    onExit: function () {
        director.getEventDispatcher().removeListener(this.gemListener);
        this._super();
    },

    spawnGem: function () {
        var gem = zq.Sprite.createWithSpriteFrameName("gem.png");
        var column = GEM_COLUMNS[this.gemsSpawned % GEM_COLUMNS.length];
        gem.setPosition(column * winSize.width, winSize.height * 0.45);
        gem.setScale(1.5);
        this.addChild(gem, 1);
        this.gems.push(gem);
        this.gemsSpawned++;
        log("demo: gem " + this.gemsSpawned + " at frame " + director.getTotalFrames());
    },

    update: function (dt) {
        var frame = director.getTotalFrames();
        AUTOPILOT.forEach(function (step) {
            if (step.frame === frame) injectTouch(step.x * winSize.width, 300);
        });
        // Touches on the shell's buttons, in view coordinates (y grows downwards).
        if (frame === SIGN_IN_AT_FRAME) injectTouch(this.signInButton.getPositionX(), SHELL_BUTTON_DROP);
        if (frame === BUY_AT_FRAME) injectTouch(this.buyButton.getPositionX(), SHELL_BUTTON_DROP);
        if (frame === BURST_AT_FRAME) {
            // A touch on the menu item, in view coordinates (y grows downwards).
            var item = this.burstItem.getBoundingBox();
            injectTouch(item.x + item.width / 2, winSize.height - (item.y + item.height / 2));
        }

        // The ship leans into its glide; the flame follows under it.
        this.ship.setRotation((this.target.x - this.ship.getPositionX()) * 0.2);
        this.flame.setPosition(this.ship.getPositionX(), this.ship.getPositionY() - 40);

        this.rocks.forEach(function (rock) {
            var r = rock.getPosition();
            var y = r.y - rock.speed * dt;
            rock.setPosition(r.x, y < -40 ? winSize.height + 40 : y);
        });

        var shipBox = this.ship.getBoundingBox();
        this.gems = this.gems.filter(function (gem) {
            var g = gem.getPosition();
            gem.setPosition(g.x, g.y - 360 * dt);
            if (overlaps(shipBox, gem.getBoundingBox())) {
                director.getEventDispatcher().dispatchEvent(new zq.EventCustom("demo.gem"));
                gem.runAction(zq.Sequence.create(
                    zq.Spawn.create(zq.EaseSineOut.create(zq.ScaleTo.create(0.3, 4)), zq.FadeOut.create(0.3)),
                    zq.CallFunc.create(function (target) {
                        log("demo: gem gone at frame " + director.getTotalFrames());
                        target.removeFromParent();
                    })));
                return false;
            }
            if (g.y < -20) {
                gem.removeFromParent();
                return false;
            }
            return true;
        });
    }
});

director.runWithScene(new GameScene());
