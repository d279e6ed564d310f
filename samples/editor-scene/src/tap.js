// Required by main.js: a tap in the middle of a node, through the event dispatcher as the window would send
// it (a touch that begins and ends at once). The value of the last expression is what require hands back.
({
    at: function (node) {
        var director = zq.Director.getInstance();
        var box = node.getBoundingBox();
        var p = node.getParent().convertToWorldSpace({ x: box.x + box.width / 2, y: box.y + box.height / 2 });
        var touch = new zq.Touch();
        touch.setTouchInfo(0, p.x, director.getWinSize().height - p.y);
        var event = new zq.EventTouch();
        event.setTouches([touch]);
        event.setEventCode(0);
        director.getEventDispatcher().dispatchEvent(event);
        event.setEventCode(2);
        director.getEventDispatcher().dispatchEvent(event);
    }
});
