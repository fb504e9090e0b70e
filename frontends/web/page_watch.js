// The watcher's controls, built into tarnwick.js after page_runs.js (--pre-js): a watched
// replay's pace in the hint line and the buttons beside it (slower, pause, faster, stop), which
// act as -, Space, + and Escape do; the pace window.tarnwick.state() reports. The program
// (the shell under web_backend.cpp) keeps the pace and calls Module.watch.changed.
"use strict";

(function () {
  // What web_watch_control is told.
  const Slower = 0, Faster = 1, Pause = 2, Stop = 3;

  class Watch {
    constructor(page) {
      this.page = page;
      this.speed = 1;  // 1, 2, 4, 8, or Infinity: as fast as it goes
      this.paused = false;
      this.bar = document.getElementById("watch");
      this.stateText = document.getElementById("watch-state");
      this.pauseButton = document.getElementById("watch-pause");
      this.button("watch-slower", Slower);
      this.button("watch-pause", Pause);
      this.button("watch-faster", Faster);
      this.button("watch-stop", Stop);
    }

    button(id, control) {
      document.getElementById(id).addEventListener("click", () => this.control(control));
    }

    control(what) {
      if (Module.calledRun) {
        Module._web_watch_control(what);
        this.page.wake(true);  // the wait counts the new pace from now
      }
      this.page.canvas.focus();  // keys go on to the game, not to the button
    }

    // From the program: watching began, changed pace or ended.
    changed(watching, speed, paused, text) {
      this.speed = !watching ? 1 : speed === 0 ? Infinity : speed;
      this.paused = watching && paused;
      this.bar.hidden = !watching;
      this.stateText.textContent = text;
      this.pauseButton.textContent = this.paused ? "Go on" : "Pause";
    }
  }

  Module.watch = new Watch(Module.web);
})();
