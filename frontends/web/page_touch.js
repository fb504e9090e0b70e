// The page on a touch screen, built into tarnwick.js after page_runs.js (--pre-js): a pad
// beside or under the picture whose face follows the screen the game shows: the keypad's
// eight directions around its centre, "x2" for the double moves, P and Esc in a pit; the
// title menu's five choices; the speed screen's digits; a text field for the hall of fame's
// name, which brings up the device's keyboard; Yes and No for the play-again question; and
// at a "press any key" wait a tap anywhere. Every key goes to the program as a keydown's
// does (Module.web.giveKey). Also Module.pads, which the gamepads share: which screen the
// game shows, and the keys by name.
"use strict";

(function () {
  const page = Module.web;

  // --- Which screen, and the keys ------------------------------------------------------

  // What the game waits for, told by its own texts where its screens print them: "title"
  // (the menu), "speed" (the speed screen), "name" (the hall of fame's name), "answer" (the
  // play-again question), "key" (any key) or "play" (a pit, and everything else).
  const NamePrompt = "What is your name? ";
  function screenKind(lines) {
    if (lines.some((line) => line.startsWith(NamePrompt))) return "name";
    if (lines.some((line) => line.includes("Do you wish to play again? (Y/N)"))) return "answer";
    if (lines[9].substr(34, 11) === "Choose one:" && lines[10].substr(34, 11) === " Start game")
      return "title";
    if (lines[15].substr(29, 19) === "Please choose now: ") return "speed";
    if (lines.some((line) => /\bany (other )?key\b/i.test(line))) return "key";
    return "play";
  }

  // The keypad's keys as a keydown gives them with Num Lock off: extended keys, one step.
  const KeypadKeys = { 1: "End", 2: "ArrowDown", 3: "PageDown", 4: "ArrowLeft", 6: "ArrowRight",
                       7: "Home", 8: "ArrowUp", 9: "PageUp" };
  const NamedKeys = { enter: "Enter", escape: "Escape", backspace: "Backspace" };

  const pads = {
    screen() {
      return screenKind(window.tarnwick.screenText());
    },
    // Keypad key `digit` (1..9 but 5): one step, or with `twice` the shifted keypad's
    // digit, the double move.
    direction(digit, twice) {
      page.giveKey(`Numpad${digit}`, twice ? String(digit) : KeypadKeys[digit]);
    },
    // A character as any keyboard types it ("s", "7"), or a key by its name ("enter").
    press(what) {
      if (NamedKeys[what]) page.giveKey(NamedKeys[what], NamedKeys[what]);
      else page.giveKey("", what);
    },
  };
  Module.pads = pads;

  // --- The pad ---------------------------------------------------------------------------

  const Gap = 8;            // CSS pixels between the buttons and around them
  const LargestCell = 72;   // a direction button's side at most
  const RepeatDelay = 300;  // milliseconds a direction is held before it repeats
  const RepeatEvery = 60;   // and between its repeats, as a keyboard's

  // The faces: each a list of rows, each button [label, what it gives, accessible name].
  const Directions = [
    [["\u2196", "7", "Up left"], ["\u2191", "8", "Up"], ["\u2197", "9", "Up right"]],
    [["\u2190", "4", "Left"], null, ["\u2192", "6", "Right"]],
    [["\u2199", "1", "Down left"], ["\u2193", "2", "Down"], ["\u2198", "3", "Down right"]],
  ];
  const MenuChoices = [["Start game", "s"], ["P.C. speed", "p"], ["Game Rules", "g"],
                       ["About game", "a"], ["Quit game", "q"]];

  function element(tag, className, text) {
    const made = document.createElement(tag);
    if (className) made.className = className;
    if (text !== undefined) made.textContent = text;
    return made;
  }

  class TouchPad {
    constructor() {
      this.shown = false;
      this.face = "play";
      this.twice = false;  // "x2": the directions give the double moves
      this.repeat = null;  // the timer of the direction held
      this.prompts = 0;    // the name questions on the screen: a new one starts a new line
      this.typed = "";     // the name as the game has it so far, which the field mirrors
      this.looking = false;
      this.placed = false;  // laid out again once the program runs
      this.box = element("div", "");
      this.box.id = "pad";
      this.box.hidden = true;
      this.box.setAttribute("aria-label", "Touch controls");
      this.build();
      document.body.appendChild(this.box);

      addEventListener("resize", () => this.layOut());
      addEventListener("tarnwick-screen", () => this.lookSoon());
      // A tap anywhere for a "press any key" wait (the pad's own buttons give their keys).
      addEventListener("pointerdown", (event) => {
        if (event.pointerType === "touch") this.show();
        if (this.shown && this.waitsForAnyKey() && !event.target.closest("button, input, #notice"))
          pads.press("enter");
      });
      const coarse = matchMedia("(pointer: coarse)");
      if (coarse.matches || navigator.maxTouchPoints > 0) this.show();
      coarse.addEventListener("change", () => { if (coarse.matches) this.show(); });
    }

    build() {
      const play = this.addFace("play");
      const directions = play.appendChild(element("div", "directions"));
      for (const row of Directions) {
        for (const cell of row) {
          if (!cell) {
            directions.appendChild(element("span", "centre", "\u00b7"));
            continue;
          }
          const button = this.addButton(directions, cell[0], cell[2]);
          button.dataset.direction = cell[1];
          this.onPress(button, () => this.step(cell[1]), true);
        }
      }
      const actions = play.appendChild(element("div", "actions"));
      this.twiceButton = this.addButton(actions, "x2", "Double move");
      this.twiceButton.setAttribute("aria-pressed", "false");
      this.onPress(this.twiceButton, () => this.setTwice(!this.twice));
      this.onPress(this.addButton(actions, "P", "Pause"), () => pads.press("p"));
      this.onPress(this.addButton(actions, "Esc", "Escape"), () => pads.press("escape"));

      const title = this.addFace("title");
      for (const choice of MenuChoices)
        this.onPress(this.addButton(title, choice[0]), () => pads.press(choice[1]));

      const speed = this.addFace("speed");
      for (const digit of "1234567890")
        this.onPress(this.addButton(speed, digit), () => pads.press(digit));

      const name = this.addFace("name");
      const form = name.appendChild(element("form", "name-form"));
      const caption = form.appendChild(element("label", "", "Your name"));
      this.field = form.appendChild(element("input", ""));
      this.field.id = "name-field";
      caption.htmlFor = this.field.id;
      Object.assign(this.field, { type: "text", autocomplete: "off", spellcheck: false,
                                  maxLength: 255, enterKeyHint: "done" });
      this.field.setAttribute("autocapitalize", "words");
      this.field.addEventListener("pointerdown", (event) => event.stopPropagation());
      this.field.addEventListener("keydown", (event) => this.onFieldKey(event));
      this.field.addEventListener("input", () => this.onFieldInput());
      // An Enter the page did not take as a key (a keyboard that only submits).
      form.addEventListener("submit", (event) => {
        event.preventDefault();
        pads.press("enter");
      });
      this.onPress(this.addButton(form, "OK", "Enter the name"), () => pads.press("enter"));

      const answer = this.addFace("answer");
      answer.appendChild(element("span", "label", "Play again?"));
      this.onPress(this.addButton(answer, "Yes"), () => pads.press("y"));
      this.onPress(this.addButton(answer, "No"), () => pads.press("n"));

      const key = this.addFace("key");
      key.appendChild(element("span", "label", "Tap anywhere to go on"));
      this.onPress(this.addButton(key, "Esc", "Escape"), () => pads.press("escape"));
    }

    addFace(name) {
      const face = this.box.appendChild(element("div", `face ${name}`));
      face.dataset.face = name;
      return face;
    }

    addButton(parent, label, name) {
      const button = parent.appendChild(element("button", "", label));
      button.type = "button";
      if (name) button.setAttribute("aria-label", name);
      return button;
    }

    // `act` on a touch or click of `button`, keeping the focus where it is (on the game, or
    // the name field and its keyboard); again and again while held when `repeats`. A click
    // with no pointer (a keyboard's or a screen reader's) acts once.
    onPress(button, act, repeats = false) {
      button.addEventListener("pointerdown", (event) => {
        event.preventDefault();
        event.stopPropagation();
        page.startSound();
        this.stopRepeat();
        button.classList.add("held");
        act();
        if (repeats) {
          const again = (delay) => {
            this.repeat = setTimeout(() => {
              act();
              again(RepeatEvery);
            }, delay);
          };
          again(RepeatDelay);
        }
      });
      const release = () => {
        button.classList.remove("held");
        if (repeats) this.stopRepeat();
      };
      for (const type of ["pointerup", "pointercancel", "pointerleave"])
        button.addEventListener(type, release);
      button.addEventListener("click", (event) => {
        if (event.detail === 0) act();
      });
    }

    stopRepeat() {
      clearTimeout(this.repeat);
      this.repeat = null;
    }

    step(digit) {
      pads.direction(digit, this.twice);
    }

    setTwice(on) {
      this.twice = on;
      this.twiceButton.setAttribute("aria-pressed", on ? "true" : "false");
    }

    // --- Showing it ----------------------------------------------------------------------

    show() {
      if (this.shown) return;
      this.shown = true;
      this.box.hidden = false;
      page.padEdges = () => this.edges();
      this.layOut();
      this.look();
    }

    // The pad's place for the viewport as it is: a band under the picture when the window
    // stands upright, a column at its right when it lies; the cell is a direction button.
    shape() {
      const hint = page.hint.offsetHeight;
      if (innerWidth < innerHeight) {
        const cell = Math.max(40, Math.min(LargestCell, Math.floor((innerWidth - 6 * Gap) / 5)));
        return { upright: true, cell, size: 3 * cell + 4 * Gap, hint };
      }
      const cell = Math.max(40, Math.min(LargestCell, Math.floor((innerHeight - hint - 5 * Gap) / 4)));
      return { upright: false, cell, size: 3 * cell + 4 * Gap, hint };
    }

    edges() {
      const shape = this.shape();
      return { left: 0, top: 0, right: shape.upright ? 0 : shape.size,
               bottom: shape.upright ? shape.size : 0 };
    }

    layOut() {
      if (!this.shown) return;
      const shape = this.shape();
      this.box.classList.toggle("upright", shape.upright);
      this.box.classList.toggle("lying", !shape.upright);
      this.box.style.setProperty("--cell", `${shape.cell}px`);
      this.box.style.setProperty("--gap", `${Gap}px`);
      Object.assign(this.box.style, shape.upright
        ? { left: "0px", right: "0px", top: "", bottom: `${shape.hint}px`, width: "",
            height: `${shape.size}px` }
        : { left: "", right: "0px", top: "0px", bottom: `${shape.hint}px`,
            width: `${shape.size}px`, height: "" });
      page.fit();
    }

    // Once a frame at most: the program presents far more often than a pad needs a look.
    lookSoon() {
      if (!this.shown || this.looking) return;
      this.looking = true;
      requestAnimationFrame(() => {
        this.looking = false;
        this.look();
      });
    }

    look() {
      if (!this.placed && Module.calledRun) {
        // The picture was first placed before the page had its final size.
        this.placed = true;
        this.layOut();
      }
      const lines = window.tarnwick.screenText();
      const kind = screenKind(lines);
      if (kind === "name") this.followName(lines);
      if (kind === this.face) return;
      this.stopRepeat();
      for (const held of this.box.querySelectorAll(".held")) held.classList.remove("held");
      const wasName = this.face === "name";
      this.face = kind;
      this.box.dataset.face = kind;
      if (kind === "name") {
        this.field.focus();  // the device's keyboard, where the browser lets a page raise it
      } else if (wasName) {
        this.field.blur();
        page.canvas.focus();
      }
    }

    // "press any key": the game's wait, or the page's once a replay has ended.
    waitsForAnyKey() {
      return this.face === "key" || window.tarnwick.state().mode === "ended";
    }

    // --- The name ------------------------------------------------------------------------

    // A new question (the first, or after "Redo from start") starts an empty line.
    followName(lines) {
      const prompts = lines.filter((line) => line.startsWith(NamePrompt)).length;
      if (prompts === this.prompts && this.face === "name") return;
      this.prompts = prompts;
      this.typed = "";
      this.field.value = "";
    }

    // A key typed on a keyboard into the field goes to the game as any keydown does (the
    // page takes it and prevents its default): the field follows by hand. What the keydown
    // does not say (a phone's keyboard gives "Unidentified") comes as input.
    onFieldKey(event) {
      if (event.ctrlKey || event.altKey || event.metaKey || event.isComposing) return;
      if (event.key === "Backspace") {
        this.typed = this.typed.slice(0, -1);
      } else if (Array.from(event.key).length === 1) {
        if (this.typed.length >= this.field.maxLength) return;
        this.typed += event.key;
      } else {
        return;
      }
      event.preventDefault();
      this.field.value = this.typed;
    }

    // The field's text changed (a phone's keyboard, its suggestions, a paste): the game's
    // line is made the same by Backspace back to where they part, then the rest typed.
    onFieldInput() {
      const now = this.field.value, before = this.typed;
      let same = 0;
      while (same < now.length && same < before.length && now[same] === before[same]) ++same;
      for (let i = same; i < before.length; ++i) pads.press("backspace");
      for (const character of now.slice(same)) pads.press(character);
      this.typed = now;
    }
  }

  const pad = new TouchPad();
  Module.touchPad = pad;
})();
