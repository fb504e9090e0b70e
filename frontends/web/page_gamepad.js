// Gamepads in the page, built into tarnwick.js after page_touch.js (--pre-js), through the
// Gamepad API in its standard mapping: the D-pad or the left stick steers in the keypad's
// eight directions (the stick's diagonals by its angle), held with a shoulder button it
// gives the double moves; Start is P, Back (Select) Escape, A Enter and any key. On the
// title menu A and Start start a game, at the play-again question A is Yes and B No. Pads
// come and go at any time; each is read once a frame while any is connected. The keys go
// to the program as the touch pad's do (Module.pads).
"use strict";

(function () {
  const pads = Module.pads;

  // The standard mapping's buttons.
  const A = 0, B = 1, LeftShoulder = 4, RightShoulder = 5, LeftTrigger = 6, RightTrigger = 7;
  const Back = 8, Start = 9, Up = 12, Down = 13, Left = 14, Right = 15;
  const StickDeadZone = 0.5;  // how far the stick leans before it steers
  const RepeatDelay = 300;    // milliseconds a direction is held before it repeats
  const RepeatEvery = 60;     // and between its repeats, as a keyboard's

  // The keypad's digit of each eighth of a turn, counter-clockwise from the right.
  const DigitOfEighth = ["6", "9", "8", "7", "4", "1", "2", "3"];
  // The digit of a D-pad's or stick's leaning right (x) and down (y), each -1, 0 or 1.
  const DigitOfLean = { "-1,-1": "7", "0,-1": "8", "1,-1": "9", "-1,0": "4", "1,0": "6",
                        "-1,1": "1", "0,1": "2", "1,1": "3" };

  function pressed(pad, button) {
    const held = pad.buttons[button];
    return Boolean(held) && (held.pressed || held.value > 0.5);
  }

  // The keypad digit `pad` steers to, or "" for none: the D-pad, else the left stick.
  function directionOf(pad) {
    const x = (pressed(pad, Right) ? 1 : 0) - (pressed(pad, Left) ? 1 : 0);
    const y = (pressed(pad, Down) ? 1 : 0) - (pressed(pad, Up) ? 1 : 0);
    if (x !== 0 || y !== 0) return DigitOfLean[`${x},${y}`];
    const stickX = pad.axes[0] || 0, stickY = pad.axes[1] || 0;
    if (Math.hypot(stickX, stickY) < StickDeadZone) return "";
    const eighth = Math.round(Math.atan2(-stickY, stickX) / (Math.PI / 4));
    return DigitOfEighth[(eighth + 8) % 8];
  }

  class Gamepads {
    constructor() {
      this.last = new Map();  // by the pad's index: its buttons and direction last frame
      this.running = false;
      addEventListener("gamepadconnected", () => this.start());
      addEventListener("gamepaddisconnected", () => this.start());
      if (this.connected().length > 0) this.start();  // a pad the browser already shows
    }

    connected() {
      const all = navigator.getGamepads ? Array.from(navigator.getGamepads()) : [];
      return all.filter((pad) => pad && pad.connected !== false);
    }

    start() {
      if (this.running) return;
      this.running = true;
      requestAnimationFrame((time) => this.read(time));
    }

    // Each pad's changes since the last frame as keys; reading goes on while a pad is there.
    read(time) {
      const present = this.connected(), seen = new Set();
      for (const pad of present) {
        seen.add(pad.index);
        this.readPad(pad, time);
      }
      for (const index of Array.from(this.last.keys()))
        if (!seen.has(index)) this.last.delete(index);  // gone: what it held is let go
      this.running = present.length > 0;
      if (this.running) requestAnimationFrame((later) => this.read(later));
    }

    readPad(pad, time) {
      const last = this.last.get(pad.index) || { buttons: [], direction: "", next: 0 };
      const now = { buttons: pad.buttons.map((button, i) => pressed(pad, i)),
                    direction: directionOf(pad), next: last.next };
      const newly = (button) => now.buttons[button] && !last.buttons[button];
      if (now.direction && (now.direction !== last.direction || time >= last.next)) {
        const twice = [LeftShoulder, RightShoulder, LeftTrigger, RightTrigger]
          .some((button) => now.buttons[button]);
        pads.direction(now.direction, twice);
        now.next = time + (now.direction !== last.direction ? RepeatDelay : RepeatEvery);
      }
      if (newly(A) || newly(B) || newly(Start)) {
        const screen = pads.screen();
        if (newly(A)) pads.press(screen === "title" ? "s" : screen === "answer" ? "y" : "enter");
        if (newly(B) && screen === "answer") pads.press("n");
        if (newly(Start)) pads.press(screen === "title" ? "s" : "p");
      }
      if (newly(Back)) pads.press("escape");
      this.last.set(pad.index, now);
    }
  }

  Module.gamepads = new Gamepads();
})();
