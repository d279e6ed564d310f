// Required by main.js; the value of the last expression is what require hands back.
({
    text: function (name) { return "demo: welcome to " + name; }
});
