// Bunnymark: N sprites of one texture moved, rotated and tinted by this script every frame (velocity,
// gravity, a bounce on every edge). N and the sprites' scale come from bunnymark.json in this folder, and so
// may a count of promise reactions made every frame ("reactions"), a game's script work beside its drawing.
// Play it with the player's --stats flag to see the frame times.
var settings = { count: 1000, scale: 1, reactions: 0 };
var files = zq.FileUtils.getInstance();
if (files.isFileExist("bunnymark.json")) {
    var read = JSON.parse(files.getStringFromFile("bunnymark.json"));
    if (read.count > 0) settings.count = Math.floor(read.count);
    if (read.scale > 0) settings.scale = read.scale;
    if (read.reactions > 0) settings.reactions = Math.floor(read.reactions);
}

var director = zq.Director.getInstance();
var winSize = director.getWinSize();
var GRAVITY = 0.5;
var TINTS = [
    { r: 255, g: 255, b: 255 }, { r: 255, g: 160, b: 160 }, { r: 160, g: 255, b: 160 },
    { r: 160, g: 160, b: 255 }, { r: 255, g: 255, b: 120 }
];

// The same bunnies on every run.
var seed = 12345;
function random() {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed / 2147483648;
}

var reactionsSum = 0;
function reacted(value) { reactionsSum += value; }

var BunnyScene = zq.Scene.extend({
    ctor: function () {
        this._super();
        this.init();
        this.sprites = [];
        this.x = new Float64Array(settings.count);
        this.y = new Float64Array(settings.count);
        this.vx = new Float64Array(settings.count);
        this.vy = new Float64Array(settings.count);
        this.spin = new Float64Array(settings.count);
        this.angle = new Float64Array(settings.count);
        this.tint = new Int32Array(settings.count);
        for (var i = 0; i < settings.count; i++) {
            var bunny = zq.Sprite.create("res/bunny.png");
            bunny.setScale(settings.scale);
            this.x[i] = random() * winSize.width;
            this.y[i] = winSize.height - random() * winSize.height / 4;
            this.vx[i] = random() * 10 - 5;
            this.vy[i] = random() * 10 - 5;
            this.spin[i] = random() * 8 - 4;
            this.tint[i] = i % TINTS.length;
            bunny.setColor(TINTS[this.tint[i]]);
            bunny.setPosition(this.x[i], this.y[i]);
            this.addChild(bunny);
            this.sprites.push(bunny);
        }
        this.frames = 0;
        log("bunnymark: " + settings.count + " sprites at scale " + settings.scale);
        this.scheduleUpdate();
    },

    update: function () {
        for (var r = 0; r < settings.reactions; r++) Promise.resolve(r).then(reacted);
        var width = winSize.width, height = winSize.height;
        var x = this.x, y = this.y, vx = this.vx, vy = this.vy, sprites = this.sprites;
        var inside = 0;
        for (var i = 0; i < sprites.length; i++) {
            x[i] += vx[i];
            y[i] += vy[i];
            vy[i] -= GRAVITY;
            if (x[i] > width) {
                vx[i] = -vx[i];
                x[i] = width;
            } else if (x[i] < 0) {
                vx[i] = -vx[i];
                x[i] = 0;
            }
            if (y[i] < 0) {
                // A bounce off the floor, a little random, with a new tint.
                vy[i] = -vy[i] * 0.85;
                y[i] = 0;
                if (random() > 0.5) vy[i] += random() * 6;
                this.tint[i] = (this.tint[i] + 1) % TINTS.length;
                sprites[i].setColor(TINTS[this.tint[i]]);
            } else if (y[i] > height) {
                vy[i] = 0;
                y[i] = height;
            }
            this.angle[i] += this.spin[i];
            sprites[i].setPosition(x[i], y[i]);
            sprites[i].setRotation(this.angle[i]);
            if (x[i] >= 0 && x[i] <= width && y[i] >= 0 && y[i] <= height) inside++;
        }
        this.frames++;
        if (this.frames % 100 === 0 || this.frames === 10) {
            log("bunnymark: frame " + this.frames + ", " + inside + " of " + sprites.length + " inside the view");
        }
    }
});

director.runWithScene(new BunnyScene());
