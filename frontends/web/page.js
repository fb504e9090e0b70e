// The page around the game, built into tarnwick.js ahead of the program (--pre-js): the
// canvas, the keys, the waits, the sound, the hint line and the hall of fame's storage, on
// Module.web for the C++ front end (frontends/web/*.cpp) to call.
"use strict";

(function () {
  const FontFile = "default8x16.glyphs";
  // IndexedDB: one store of files by name (the program names them), each a text of one
  // character a byte; its indexes give each value's size without the value (a text's
  // length, a Blob's size: the key paths that IndexedDB reads off those kinds of value).
  const Database = "tarnwick";
  const DatabaseVersion = 2;  // 1 had no indexes
  const Files = "files";
  const TextSizes = "texts", BlobSizes = "blobs";  // the indexes of "length" and "size"
  const Volume = 0.25;  // as the window's voice: a quarter of full scale
  const Ramp = 0.002;   // seconds of fade in and out, against clicks, as the window's voice
  const MuteSetting = "tarnwick.mute";
  const ToneLogSize = 64;
  const MinimumHintWidth = 140;  // CSS pixels: the narrowest the hint line goes beside the picture

  // The height of the largest 4:3 picture in `room` (CSS pixels).
  function pictureHeight(room) {
    return Math.min(room.height, room.width * 3 / 4);
  }

  // Bytes as a text of one character each (U+0000..U+00FF): the score file's own form,
  // which reads as plain text where it is ASCII.
  function textOf(bytes) {
    let text = "";
    for (let i = 0; i < bytes.length; i += 4096)
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 4096));
    return text;
  }

  // The bytes of a stored text, `limit` at most (null past it): a character past U+00FF
  // (put there by hand) as its UTF-8, as an editor would write it into the file.
  function bytesOfText(text, limit) {
    if (text.length > limit) return null;
    const bytes = new Uint8Array(limit);
    const encoder = new TextEncoder();
    let size = 0;
    for (const character of text) {
      const code = character.codePointAt(0);
      const encoded = code <= 0xff ? [code] : encoder.encode(character);
      if (size + encoded.length > limit) return null;
      bytes.set(encoded, size);
      size += encoded.length;
    }
    return bytes.subarray(0, size);
  }

  // Why the storage failed, in a few words.
  const StorageReasons = {
    QuotaExceededError: "it is full",
    NotAllowedError: "it is not allowed",
    SecurityError: "it is not allowed",
    InvalidStateError: "it was closed",
    UnknownError: "a fault of its own",
  };
  function reasonOf(error) {
    return StorageReasons[error && error.name] || (error && error.name) || "no reason given";
  }

  class Page {
    constructor() {
      this.canvas = document.getElementById("screen");
      // Desynchronized: the browser shows what is put on the canvas without a frame of the
      // whole page (style, layout, paint, commit) for each turn, which in a pit costs more
      // than all the rest. Opaque, so nothing behind it is ever blended in.
      this.context = this.canvas.getContext("2d", { alpha: false, desynchronized: true });
      this.hint = document.getElementById("hint");
      this.keysHint = document.getElementById("keys");
      this.soundButton = document.getElementById("sound");
      this.waking = null;  // the wait in progress
      this.font = null;
      this.audio = null;
      this.toneLog = [];
      this.scoreProblem = "";
      this.releaseLock = null;
      this.keeping = {};  // the texts of the keep being gathered
      // The edges the touch pad takes from the picture (page_touch.js), in CSS pixels for
      // the viewport as it is: { left, top, right, bottom }; null while there is no pad.
      this.padEdges = null;
      this.muted = false;
      try {
        this.muted = localStorage.getItem(MuteSetting) === "1";
      } catch (error) {
        // no storage for settings: sound on
      }
      this.showSound();

      // Both are fetched while the program compiles; beforeMain waits for them.
      this.fontLoad = fetch(FontFile)
        .then((response) => {
          if (!response.ok) throw new Error(`${FontFile}: HTTP ${response.status}`);
          return response.arrayBuffer();
        })
        .then((buffer) => new Uint8Array(buffer), (error) => error);

      addEventListener("keydown", (event) => this.onKeyDown(event));
      addEventListener("pointerdown", (event) => this.onPointerDown(event));
      this.reserved = { top: 0, right: 0, bottom: 0, left: 0 };
      this.placedIn = null;  // the device pixels last given to the program
      addEventListener("resize", () => this.fit());
      this.watchPixelRatio();
      this.watchDevicePixels();
      // The hint line's own changes of size (its text, buttons shown or hidden).
      if ("ResizeObserver" in self) {
        let size = "";
        new ResizeObserver(() => {
          const now = `${this.hint.offsetWidth}x${this.hint.offsetHeight}`;
          if (now !== size) {
            size = now;
            this.fit();
          }
        }).observe(this.hint);
      }
      document.addEventListener("visibilitychange", () => this.onVisibility());
      this.soundButton.addEventListener("click", () => this.toggleSound());
      this.canvas.focus();
    }

    // Before main: the font in place.
    beforeMain() {
      addRunDependency("font");
      this.fontLoad.then((font) => {
        if (font instanceof Error) {
          this.fault(`its font could not be loaded (${font.message})`);
          return;  // main never starts
        }
        this.font = font;
        removeRunDependency("font");
      });
    }

    // --- Screen --------------------------------------------------------------------------

    // The picture fills its room: the largest 4:3 box that fits (the program lays it out in
    // the device pixels deviceRoom gives), centred, one canvas pixel on one device pixel.
    // The room is the viewport less `reserved` (edges in CSS pixels that another part of
    // the page keeps, such as an on-screen pad: reserve()) and less the hint line, which
    // goes under the picture, or into the bar beside it where that leaves the picture larger
    // (a wide, low viewport: a phone on its side). It is laid
    // out again on every change of the viewport's size (resize, rotation), of the device
    // pixel ratio (zoom, another screen) and of the hint line's own size; each time the
    // page sends "tarnwick-layout" with the room and the picture's box (CSS pixels).

    // Keeps `edges` ({top, right, bottom, left}, CSS pixels, each 0 if left out) of the
    // viewport free of the picture and the hint line, and lays the page out again.
    reserve(edges) {
      this.reserved = Object.assign({ top: 0, right: 0, bottom: 0, left: 0 }, edges);
      this.fit();
    }

    // Where the picture may go, in CSS pixels ({left, top, width, height}): the hint line
    // placed for the largest picture, and the room it leaves.
    room() {
      const r = this.reserved, viewport = document.documentElement, style = this.hint.style;
      if (this.padEdges) {
        // With the touch pad (page_touch.js): the hint line across the foot of the viewport,
        // the pad's band above it or its column on the right, the picture in what is left.
        const pad = this.padEdges();
        this.hintAtFoot();
        // Beside a pad's column (a phone on its side) the hint line keeps to one line, its
        // words cut short before its buttons, for the picture's height.
        this.hint.classList.toggle("one-line", pad.right > 0 || pad.left > 0);
        const hint = this.hint.offsetHeight;
        return {
          left: r.left + pad.left, top: r.top + pad.top,
          width: Math.max(0, viewport.clientWidth - r.left - r.right - pad.left - pad.right),
          height: Math.max(0, viewport.clientHeight - r.top - r.bottom - pad.top - pad.bottom - hint),
        };
      }
      this.hint.classList.remove("one-line");
      const area = {
        left: r.left, top: r.top,
        width: Math.max(0, viewport.clientWidth - r.left - r.right),
        height: Math.max(0, viewport.clientHeight - r.top - r.bottom),
      };
      // Under the picture, across the area.
      this.hint.classList.remove("beside");
      Object.assign(style, { left: `${area.left}px`, width: `${area.width}px`, top: "",
                             bottom: `${r.bottom}px` });
      const under = Object.assign({}, area, { height: Math.max(0, area.height - this.hint.offsetHeight) });
      // Beside it, in the bar that a picture of the area's full height, centred, leaves on
      // its right (a pixel to spare for rounding to device pixels).
      const side = Math.floor((area.width - Math.ceil(area.height * 4 / 3) - 1) / 2);
      if (side >= MinimumHintWidth && pictureHeight(area) > pictureHeight(under)) {
        this.hint.classList.add("beside");
        Object.assign(style, { left: `${area.left + area.width - side}px`, width: `${side}px`,
                               bottom: "" });
        const height = this.hint.offsetHeight;
        if (height <= area.height) {
          style.top = `${area.top + Math.floor((area.height - height) / 2)}px`;
          return area;
        }
        this.hint.classList.remove("beside");
        Object.assign(style, { left: `${area.left}px`, width: `${area.width}px`,
                               bottom: `${r.bottom}px` });
      }
      return under;
    }

    // The touch pad's edges (a function that gives {left, top, right, bottom} in CSS pixels),
    // set once the pad shows: the hint line goes to the foot of the viewport at once, since
    // the pad reads its height to stand on it.
    set padEdges(edges) {
      this.padEdgesOf = edges;
      if (edges) this.hintAtFoot();
    }

    get padEdges() {
      return this.padEdgesOf;
    }

    hintAtFoot() {
      this.hint.classList.remove("beside");
      Object.assign(this.hint.style, { left: "0px", width: `${document.documentElement.clientWidth}px`,
                                       top: "", bottom: "0px" });
    }

    // The room on whole device pixels: {left, top, width, height, step}, its corner on
    // whole steps. A step is the fewest device pixels that make a whole number of the
    // browser's layout units (1/64 of a CSS pixel): 1 at a ratio of 1 or 2, 3 at 3. A canvas
    // sized and placed in steps has a CSS box that the browser keeps exact, so it draws the
    // canvas onto the device pixels unresampled.
    deviceRoom() {
      const ratio = devicePixelRatio || 1, room = this.room();
      let step = 1;
      while (step < 64 && Math.abs(step * 64 / ratio - Math.round(step * 64 / ratio)) > 1e-6)
        ++step;
      if (step === 64) step = 1;  // no whole count nearby: whole device pixels, at least
      const left = Math.ceil(room.left * ratio / step) * step;
      const top = Math.ceil(room.top * ratio / step) * step;
      return {
        left, top, step,
        width: Math.max(1, Math.floor((room.left + room.width) * ratio) - left),
        height: Math.max(1, Math.floor((room.top + room.height) * ratio) - top),
      };
    }

    // The canvas becomes the picture's box, `width` x `height` device pixels, black.
    setPicture(width, height) {
      this.canvas.width = width;
      this.canvas.height = height;
      this.image = this.context.createImageData(width, height);
      this.pixels = new Uint32Array(this.image.data.buffer);
      this.place(this.placedIn || this.deviceRoom());
    }

    // The canvas centred in `room` (device pixels) on whole device pixels, its CSS size
    // its backing's over the device pixel ratio: crisp, never resampled.
    place(room) {
      const ratio = devicePixelRatio || 1;
      const step = room.step;
      const left = room.left + Math.floor((room.width - this.canvas.width) / (2 * step)) * step;
      const top = room.top + Math.floor((room.height - this.canvas.height) / (2 * step)) * step;
      Object.assign(this.canvas.style, {
        width: `${this.canvas.width / ratio}px`,
        height: `${this.canvas.height / ratio}px`,
        left: `${left / ratio}px`,
        top: `${top / ratio}px`,
      });
      const css = (value) => value / ratio;
      dispatchEvent(new CustomEvent("tarnwick-layout", { detail: {
        room: { left: css(room.left), top: css(room.top), width: css(room.width), height: css(room.height) },
        picture: { left: css(left), top: css(top), width: css(this.canvas.width), height: css(this.canvas.height) },
      } }));
    }

    // Lays the page out again: the program told of a room of another size (it lays the
    // picture out anew and draws it whole), or the canvas only placed again.
    fit() {
      const room = this.deviceRoom(), last = this.placedIn;
      this.placedIn = room;
      if (Module.calledRun && (!last || last.width !== room.width || last.height !== room.height ||
                               last.step !== room.step))
        Module._web_resize(room.width, room.height, room.step);
      else if (this.canvas.width > 0) this.place(room);
    }

    // A change of the device pixel ratio, which fires no resize where the viewport keeps
    // its size in CSS pixels: a query for the ratio now, asked again once it no longer
    // holds; and the canvas's size in device pixels, which the browser reports even where
    // it sends the query no change (as under DevTools' emulation).
    watchPixelRatio() {
      const query = matchMedia(`(resolution: ${devicePixelRatio || 1}dppx)`);
      query.addEventListener("change", () => {
        this.fit();
        this.watchPixelRatio();
      }, { once: true });
    }

    watchDevicePixels() {
      if (!("ResizeObserver" in self)) return;
      let ratio = devicePixelRatio || 1;
      try {
        new ResizeObserver(() => {
          if ((devicePixelRatio || 1) === ratio) return;
          ratio = devicePixelRatio || 1;
          this.fit();
        }).observe(this.canvas, { box: "device-pixel-content-box" });
      } catch (error) {
        // a browser without that box: the query alone
      }
    }

    // The part x, y, width, height of the picture at `pointer` (0xAARRGGBB, `stride` a row)
    // onto the canvas (ImageData holds R, G, B, A bytes: 0xAABBGGRR words). Each part goes up
    // alone: in a pit most cells of a row stay as they were.
    draw(pointer, stride, x, y, width, height) {
      const source = HEAPU32, out = this.pixels, canvasWidth = this.canvas.width;
      for (let row = y; row < y + height; ++row) {
        const from = (pointer >> 2) + row * stride + x, to = row * canvasWidth + x;
        for (let i = 0; i < width; ++i) {
          const pixel = source[from + i];
          out[to + i] = (pixel & 0xff00ff00) | ((pixel >>> 16) & 0xff) | ((pixel & 0xff) << 16);
        }
      }
      this.context.putImageData(this.image, 0, 0, x, y, width, height);
      if (performance.getEntriesByName("tarnwick-first-frame").length === 0)
        performance.mark("tarnwick-first-frame");
    }

    // --- Keys and waits ------------------------------------------------------------------

    onKeyDown(event) {
      this.startSound();
      const claim = this.giveKey(event.code, event.key, (name) => event.getModifierState(name));
      if (claim === 0) return;  // the browser's
      event.preventDefault();
      if (claim === 2) this.toggleFullScreen();
    }

    // A key for the program as a keydown gives it, its `code` and `key`, with the modifiers
    // `held(name)` says are down: the touch pad and gamepads press theirs here too. Whom it
    // is for: 0 the browser, 1 the game (its wait woken), 2 the page's full-screen switch.
    giveKey(code, key, held = () => false) {
      if (!Module.calledRun) return 0;  // no program yet to take keys
      const buffer = Module._web_key_buffer(), half = Module._web_key_buffer_half();
      stringToUTF8(code, buffer, half);
      stringToUTF8(key, buffer + half, half);
      // Bit i for the i-th modifier the program names.
      if (!this.modifierNames)
        this.modifierNames = UTF8ToString(Module._web_key_modifier_names()).split(" ");
      let flags = 0;
      this.modifierNames.forEach((name, bit) => {
        if (held(name)) flags |= 1 << bit;
      });
      const claim = Module._web_key_down(flags);
      if (claim === 1) this.wake(true);
      return claim;
    }

    onPointerDown(event) {
      this.startSound();
      if (event.target !== this.soundButton) this.canvas.focus();
    }

    toggleFullScreen() {
      if (document.fullscreenElement) document.exitFullscreen();
      else document.documentElement.requestFullscreen().catch(() => {});
    }

    // Resolves after `milliseconds` (Infinity: only when woken); a key for the game wakes
    // it when `wakeOnKey`.
    wait(milliseconds, wakeOnKey) {
      return new Promise((resolve) => {
        let timer;
        const done = () => {
          clearTimeout(timer);
          this.waking = null;
          resolve();
        };
        this.waking = { done, wakeOnKey };
        if (milliseconds !== Infinity) timer = setTimeout(done, milliseconds);
      });
    }

    wake(forKey) {
      if (this.waking && (!forKey || this.waking.wakeOnKey)) this.waking.done();
    }

    // The game clock and the sound stand still while the tab is hidden.
    onVisibility() {
      if (Module.calledRun) Module._web_visibility(document.hidden ? 1 : 0);
      if (this.audio) {
        if (document.hidden) this.audio.suspend();
        else if (!this.resting) this.audio.resume();  // silent, it stays at rest
      }
      this.wake(false);
    }

    // --- Sound ---------------------------------------------------------------------------

    // Browsers let a page sound only after a key or a click on it. A square-wave
    // oscillator stands for the PC's one voice; its gain follows the tones. It runs only
    // while there is something to hear: started with a tone, stopped once the last tone has
    // faded out (an oscillator left running costs the page's audio thread all the while),
    // and a new one started, ahead of its tone, for the next. The audio context itself rests
    // (suspended) while nothing sounds, since it renders silence all the while too; a tone
    // wakes it, and is scheduled on its clock, which stood still meanwhile, so the tone and
    // those that follow keep their places to each other.
    startSound() {
      if (this.audio || !("AudioContext" in self)) return;
      this.audio = new AudioContext();
      this.master = new GainNode(this.audio, { gain: this.muted ? 0 : Volume });
      this.voice = new GainNode(this.audio, { gain: 0 });
      this.voice.connect(this.master).connect(this.audio.destination);
      this.oscillator = null;
      this.oscillatorEnd = -1;  // the audio time at which the oscillator stops
      this.soundEnd = -1;  // the audio time at which the last tone ends
      this.resting = true;  // suspended by the voice, till the next tone
      this.audio.suspend();
      this.showSound();
    }

    // A tone of `frequency` Hz for `duration` seconds from `lead` seconds from now on the
    // game clock, so from `lead` seconds from now on the audio clock.
    tone(lead, duration, frequency) {
      if (!this.audio) return;
      const now = this.audio.currentTime;
      const start = Math.max(now, now + lead), end = now + lead + duration;
      if (end <= start) return;
      this.toneLog.push({ frequency, start, end });
      if (this.toneLog.length > ToneLogSize) this.toneLog.shift();
      const gain = this.voice.gain, ramp = Math.min(Ramp, (end - start) / 2);
      const followsOn = Math.abs(start - this.soundEnd) < 1e-4;
      gain.cancelScheduledValues(start);  // what is left of the last tone's fade
      if (followsOn) {
        gain.setValueAtTime(1, start);  // no gap: the wave goes on at the new pitch
      } else {
        gain.setValueAtTime(0, start);
        gain.linearRampToValueAtTime(1, start + ramp);
      }
      if (!this.oscillator || this.oscillatorEnd < start) this.newOscillator(start);
      if (this.resting) {
        this.resting = false;
        if (!document.hidden) this.audio.resume();
      }
      this.oscillator.frequency.setValueAtTime(frequency, start);
      gain.setValueAtTime(1, end);
      gain.linearRampToValueAtTime(0, end + ramp);
      this.soundEnd = end;
      // The last call to stop() is the one that counts: the voice runs on to this fade's end.
      this.oscillatorEnd = end + ramp;
      this.oscillator.stop(this.oscillatorEnd);
    }

    // An oscillator of the voice from `start` on: its gain is 0 there, so it starts unheard.
    newOscillator(start) {
      const oscillator = new OscillatorNode(this.audio, { type: "square", frequency: 440 });
      oscillator.connect(this.voice);
      oscillator.onended = () => {
        oscillator.disconnect();
        if (this.oscillator !== oscillator) return;
        this.oscillator = null;
        this.resting = true;
        this.audio.suspend();
      };
      oscillator.start(start);
      this.oscillator = oscillator;
    }

    toggleSound() {
      this.muted = !this.muted;
      try {
        localStorage.setItem(MuteSetting, this.muted ? "1" : "0");
      } catch (error) {
        // kept for this visit only
      }
      // Set as the value, which reads back at once even while no oscillator runs.
      if (this.master) this.master.gain.value = this.muted ? 0 : Volume;
      this.showSound();
      this.canvas.focus();  // keys go on to the game, not to the button
    }

    showSound() {
      this.soundButton.textContent = this.muted ? "Sound: off" : "Sound: on";
      this.soundButton.setAttribute("aria-pressed", this.muted ? "false" : "true");
      this.soundButton.title = this.audio || this.muted ? "" : "Sound starts with your first key";
    }

    // --- The hall of fame's storage ------------------------------------------------------

    openDatabase() {
      if (!this.database) {
        this.database = new Promise((resolve, reject) => {
          if (!("indexedDB" in self)) throw new Error("this browser has no IndexedDB");
          const request = indexedDB.open(Database, DatabaseVersion);
          request.onupgradeneeded = (event) => {
            const files = event.oldVersion < 1 ? request.result.createObjectStore(Files)
                                               : request.transaction.objectStore(Files);
            if (!files.indexNames.contains(TextSizes)) files.createIndex(TextSizes, "length");
            if (!files.indexNames.contains(BlobSizes)) files.createIndex(BlobSizes, "size");
          };
          // A tab with an older page holds the storage at its version: not read meanwhile.
          request.onblocked = () => reject(new Error("a tab with an older page holds it"));
          request.onsuccess = () => {
            const database = request.result;
            database.onversionchange = () => {
              database.close();  // a newer page's turn
              this.database = null;
            };
            resolve(database);
          };
          request.onerror = () => reject(request.error);
        });
        this.database.catch(() => { this.database = null; });  // tried again next time
      }
      return this.database;
    }

    // The stored value of `name`, its size before its contents, into the program's memory
    // at `to`, `capacity` bytes at most: its size in bytes, or -1 none, -2 larger than
    // `capacity`, -3 neither text nor bytes, -4 the storage failed (why in scoreProblem).
    // The size comes from the indexes (keys only); only a value within `capacity` is read.
    async readStored(name, to, capacity) {
      let bytes;
      try {
        const database = await this.openDatabase();
        const files = database.transaction(Files, "readonly").objectStore(Files);
        const asked = (request) => new Promise((resolve, reject) => {
          request.onsuccess = () => resolve(request.result);
          request.onerror = () => reject(request.error);
        });
        // The size each index gives `name`: its key in the entry whose primary key is `name`.
        const sizeIn = (index) => new Promise((resolve, reject) => {
          const request = files.index(index).openKeyCursor();
          request.onerror = () => reject(request.error);
          request.onsuccess = () => {
            const cursor = request.result;
            if (!cursor) resolve(undefined);
            else if (cursor.primaryKey === name) resolve(cursor.key);
            else cursor.continue();
          };
        });
        if ((await asked(files.getKey(name))) === undefined) return -1;
        const length = await sizeIn(TextSizes), size = await sizeIn(BlobSizes);
        if (length === undefined && size === undefined) return -3;
        if ((length !== undefined && length > capacity) || (size !== undefined && size > capacity))
          return -2;
        const value = await asked(files.get(name));
        if (value instanceof Blob) {
          bytes = new Uint8Array(await value.slice(0, capacity + 1).arrayBuffer());
        } else if (typeof value === "string") {
          bytes = bytesOfText(value, capacity);
          if (!bytes) return -2;
        } else {
          return -3;  // an object with a length or size of its own
        }
      } catch (error) {
        console.warn(`Tarnwick: the hall of fame cannot be read: ${error && error.message}`);
        this.scoreProblem = "the browser's storage cannot be read";
        return -4;
      }
      if (bytes.length > capacity) return -2;
      HEAPU8.set(bytes, to);
      return bytes.length;
    }

    // The texts of one keep: gathered name by name, then stored in one transaction, done
    // once it is on disk: 1, or 0 (why in scoreProblem).
    keepText(name, bytes) {
      this.keeping[name] = textOf(bytes);
    }

    async keepTexts() {
      const texts = this.keeping;
      this.keeping = {};
      try {
        const database = await this.openDatabase();
        await new Promise((resolve, reject) => {
          const transaction = database.transaction(Files, "readwrite", { durability: "strict" });
          const files = transaction.objectStore(Files);
          for (const name of Object.keys(texts)) files.put(texts[name], name);
          transaction.oncomplete = () => resolve();
          transaction.onerror = transaction.onabort = () => reject(transaction.error);
        });
      } catch (error) {
        console.warn(`Tarnwick: the hall of fame cannot be stored: ${error && error.message}`);
        this.scoreProblem = `the browser's storage refused it: ${reasonOf(error)}`;
        return 0;
      }
      return 1;
    }

    // The lock `name`, shared by every tab of the page: 1 held, 0 busy (another tab held it
    // for `waitMilliseconds`, or now when 0), 2 when the browser has no Web Locks.
    takeScoreLock(name, waitMilliseconds) {
      if (!navigator.locks) return Promise.resolve(2);
      return new Promise((resolve) => {
        const options = {};
        let timer;
        if (waitMilliseconds > 0) {
          const abort = new AbortController();
          options.signal = abort.signal;
          timer = setTimeout(() => abort.abort(), waitMilliseconds);
        } else {
          options.ifAvailable = true;
        }
        navigator.locks
          .request(name, options, (lock) => {
            clearTimeout(timer);
            if (!lock) return resolve(0);
            resolve(1);
            return new Promise((release) => { this.releaseLock = release; });
          })
          .catch(() => resolve(0));
      });
    }

    releaseScoreLock() {
      const release = this.releaseLock;
      this.releaseLock = null;
      if (release) release();
    }

    // --- The hint line -------------------------------------------------------------------

    ended() {
      this.keysHint.textContent = "The game has ended. Reload the page to play again.";
    }

    fault(message) {
      this.keysHint.textContent = `Tarnwick cannot go on: ${message}.`;
      console.error(`Tarnwick cannot go on: ${message}`);
    }
  }

  const page = new Page();
  Module.web = page;
  Module.preRun = (Module.preRun || []).concat([() => page.beforeMain()]);
  Module.print = (text) => console.log(text);
  Module.printErr = (text) => console.warn(text);
  Module.onAbort = (what) => page.fault(`the program stopped (${what})`);
})();
