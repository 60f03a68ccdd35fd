// The touch player of a browser without AR: on-screen arrows, a drag pad
// and a height slider over the 3-D view, which press the keys that the
// desktop's keyboard player already walks with (arrows; E and Q raise and
// lower the phone), so the same pose source serves both. Shown only while
// the view is (norvane_page_show_touch_player).

var LibraryNorvaneTouchPlayer = {
    $NorvaneTouch: {
        root: null,
        held: {}, // code -> number of controls holding it

        // Presses (or releases) a key as the keyboard would, for SDL's own
        // key handling; a key held by two controls is released by the last.
        key: function(code, key, isDown) {
            var count = NorvaneTouch.held[code] || 0;
            var next = Math.max(0, count + (isDown ? 1 : -1));
            NorvaneTouch.held[code] = next;
            if ((count === 0) !== (next === 0)) {
                window.dispatchEvent(new KeyboardEvent(next > 0 ? 'keydown' : 'keyup',
                    { code: code, key: key, bubbles: true, cancelable: true }));
            }
        },

        releaseAll: function() {
            for (var code in NorvaneTouch.held) {
                if (NorvaneTouch.held[code] > 0) {
                    NorvaneTouch.held[code] = 1;
                    NorvaneTouch.key(code, code, false);
                }
            }
        },

        // A control that holds `code` while a finger (or the mouse) is on it.
        holdButton: function(label, name, code, key, css) {
            var button = document.createElement('button');
            button.type = 'button';
            button.textContent = label;
            button.setAttribute('aria-label', name);
            button.dataset.key = code;
            button.style.cssText = 'position:absolute;width:3.6rem;height:3.6rem;border:none;' +
                'border-radius:50%;background:rgba(20,22,28,0.55);color:#fff;font:600 1.3rem sans-serif;' +
                'touch-action:none;user-select:none;' + css;
            var isHeld = false;
            var press = function(event) {
                event.preventDefault();
                if (!isHeld) { isHeld = true; NorvaneTouch.key(code, key, true); }
            };
            var release = function() {
                if (isHeld) { isHeld = false; NorvaneTouch.key(code, key, false); }
            };
            button.addEventListener('pointerdown', press);
            button.addEventListener('pointerup', release);
            button.addEventListener('pointercancel', release);
            button.addEventListener('pointerleave', release);
            return button;
        },

        // Dragging on the pad walks towards the drag: each direction's
        // arrow is held while the finger is far enough that way.
        dragPad: function() {
            var pad = document.createElement('div');
            pad.id = 'norvane-touch-pad';
            pad.setAttribute('aria-label', 'Drag to walk');
            // Clear of the screens' buttons along the bottom.
            pad.style.cssText = 'position:absolute;left:1rem;bottom:8rem;width:11rem;height:11rem;' +
                'border-radius:50%;background:rgba(20,22,28,0.25);touch-action:none;';
            var DEAD = 12; // CSS pixels
            var start = null;
            var axes = { ArrowUp: false, ArrowDown: false, ArrowLeft: false, ArrowRight: false };
            var set = function(code, isOn) {
                if (axes[code] !== isOn) { axes[code] = isOn; NorvaneTouch.key(code, code, isOn); }
            };
            var update = function(dx, dy) {
                set('ArrowRight', dx > DEAD); set('ArrowLeft', dx < -DEAD);
                set('ArrowDown', dy > DEAD); set('ArrowUp', dy < -DEAD);
            };
            pad.addEventListener('pointerdown', function(event) {
                event.preventDefault();
                pad.setPointerCapture(event.pointerId);
                start = { x: event.clientX, y: event.clientY };
            });
            pad.addEventListener('pointermove', function(event) {
                if (start) update(event.clientX - start.x, event.clientY - start.y);
            });
            var end = function() { start = null; update(0, 0); };
            pad.addEventListener('pointerup', end);
            pad.addEventListener('pointercancel', end);
            return pad;
        },

        // The height slider springs back to the middle: above it the phone
        // goes up (E held), below it down (Q), faster the further it is.
        heightSlider: function() {
            var slider = document.createElement('input');
            slider.type = 'range';
            slider.id = 'norvane-touch-height';
            slider.min = '-1';
            slider.max = '1';
            slider.step = '0.01';
            slider.value = '0';
            slider.setAttribute('aria-label', 'Phone height');
            slider.style.cssText = 'position:absolute;right:-3rem;bottom:13rem;width:10rem;' +
                'transform:rotate(-90deg);touch-action:none;accent-color:#1f8fff;';
            var state = 0;
            var apply = function() {
                var value = Number(slider.value);
                var next = value > 0.15 ? 1 : (value < -0.15 ? -1 : 0);
                if (next === state) return;
                if (state === 1) NorvaneTouch.key('KeyE', 'e', false);
                if (state === -1) NorvaneTouch.key('KeyQ', 'q', false);
                if (next === 1) NorvaneTouch.key('KeyE', 'e', true);
                if (next === -1) NorvaneTouch.key('KeyQ', 'q', true);
                state = next;
            };
            var back = function() { slider.value = '0'; apply(); };
            slider.addEventListener('input', apply);
            slider.addEventListener('change', back);
            slider.addEventListener('pointerup', back);
            slider.addEventListener('pointercancel', back);
            return slider;
        },

        create: function() {
            var root = document.createElement('div');
            root.id = 'norvane-touch-player';
            root.style.cssText = 'position:fixed;inset:0;z-index:5;pointer-events:none;';
            var controls = [
                NorvaneTouch.dragPad(),
                NorvaneTouch.holdButton('\u25B2', 'Walk forward', 'ArrowUp', 'ArrowUp', 'left:4.7rem;bottom:15.2rem;'),
                NorvaneTouch.holdButton('\u25BC', 'Walk back', 'ArrowDown', 'ArrowDown', 'left:4.7rem;bottom:8.2rem;'),
                NorvaneTouch.holdButton('\u25C0', 'Walk left', 'ArrowLeft', 'ArrowLeft', 'left:1.2rem;bottom:11.7rem;'),
                NorvaneTouch.holdButton('\u25B6', 'Walk right', 'ArrowRight', 'ArrowRight', 'left:8.2rem;bottom:11.7rem;'),
                NorvaneTouch.heightSlider(),
            ];
            controls.forEach(function(control) {
                control.style.pointerEvents = 'auto';
                root.appendChild(control);
            });
            document.body.appendChild(root);
            NorvaneTouch.root = root;
        },
    },

    norvane_page_show_touch_player__deps: ['$NorvaneTouch'],
    norvane_page_show_touch_player: function(isShown) {
        if (isShown && NorvaneTouch.root === null) NorvaneTouch.create();
        if (NorvaneTouch.root === null) return;
        NorvaneTouch.root.style.display = isShown ? '' : 'none';
        if (!isShown) NorvaneTouch.releaseAll();
    },
};

mergeInto(LibraryManager.library, LibraryNorvaneTouchPlayer);
