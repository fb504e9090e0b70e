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
      this.context = this.canvas.getContext("2d", { alpha: false });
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
      addEventListener("resize", () => this.fit());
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

    // The CSS pixels at each edge of the window that are not the picture's: the hint line's
    // at the bottom and the touch pad's.
    edges() {
      const pad = this.padEdges ? this.padEdges() : { left: 0, top: 0, right: 0, bottom: 0 };
      return { left: pad.left, top: pad.top, right: pad.right,
               bottom: pad.bottom + this.hint.offsetHeight };
    }

    // The device pixels the picture may take: the window less the edges.
    room() {
      const ratio = devicePixelRatio || 1, edges = this.edges();
      return {
        width: Math.max(1, Math.floor((innerWidth - edges.left - edges.right) * ratio)),
        height: Math.max(1, Math.floor((innerHeight - edges.top - edges.bottom) * ratio)),
      };
    }

    setPicture(width, height) {
      this.canvas.width = width;
      this.canvas.height = height;
      this.image = this.context.createImageData(width, height);
      this.pixels = new Uint32Array(this.image.data.buffer);
      this.place();
    }

    // One canvas pixel on one device pixel, centred on whole device pixels: crisp.
    place() {
      const ratio = devicePixelRatio || 1;
      const room = this.room(), edges = this.edges();
      const left = Math.ceil(edges.left * ratio), top = Math.ceil(edges.top * ratio);
      Object.assign(this.canvas.style, {
        width: `${this.canvas.width / ratio}px`,
        height: `${this.canvas.height / ratio}px`,
        left: `${(left + Math.floor((room.width - this.canvas.width) / 2)) / ratio}px`,
        top: `${(top + Math.floor((room.height - this.canvas.height) / 2)) / ratio}px`,
      });
    }

    fit() {
      if (Module.calledRun) Module._web_resize(this.room().width, this.room().height);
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
