// The page around the game, built into tarnwick.js ahead of the program (--pre-js): the
// canvas, the keys, the waits, the sound, the hint line and the hall of fame's storage, on
// Module.web for the C++ front end (frontends/web/*.cpp) to call.
"use strict";

(function () {
  const FontFile = "default8x16.glyphs";
  const ScoreFile = "tarnwick.sco";
  const BadCopy = "tarnwick.sco.bad";
  const Database = "tarnwick";  // IndexedDB: one store of files, each a text of bytes
  const Files = "files";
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

  // The bytes of a stored value: a character past U+00FF (put there by hand) as its UTF-8,
  // as an editor would write it into the file.
  function bytesOf(value) {
    if (value instanceof Uint8Array) return value;
    if (value instanceof ArrayBuffer) return new Uint8Array(value);
    const text = String(value);
    const bytes = [];
    const encoder = new TextEncoder();
    for (const character of text) {
      const code = character.codePointAt(0);
      if (code <= 0xff) bytes.push(code);
      else bytes.push(...encoder.encode(character));
    }
    return Uint8Array.from(bytes);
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
      this.scoreGeneration = 0;  // counts the turns, so a late refresh cannot undo one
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
      this.storedLoad = this.readStored([ScoreFile]).catch((error) => {
        console.warn(`Tarnwick: no stored hall of fame: ${error.message}`);
        return {};
      });
      this.channel = "BroadcastChannel" in self ? new BroadcastChannel(ScoreFile) : null;
      if (this.channel) this.channel.onmessage = () => this.refreshScores();

      addEventListener("keydown", (event) => this.onKeyDown(event));
      addEventListener("pointerdown", (event) => this.onPointerDown(event));
      addEventListener("resize", () => this.fit());
      document.addEventListener("visibilitychange", () => this.onVisibility());
      this.soundButton.addEventListener("click", () => this.toggleSound());
      this.canvas.focus();
    }

    // Before main: the font and the stored hall of fame in place.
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
      addRunDependency("scores");
      this.storedLoad.then((stored) => {
        this.putFile(ScoreFile, stored[ScoreFile]);
        removeRunDependency("scores");
      });
    }

    // --- Screen --------------------------------------------------------------------------

    // The device pixels the picture may take: the window less the hint line.
    room() {
      const ratio = devicePixelRatio || 1;
      return {
        width: Math.max(1, Math.floor(innerWidth * ratio)),
        height: Math.max(1, Math.floor((innerHeight - this.hint.offsetHeight) * ratio)),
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
      const room = this.room();
      Object.assign(this.canvas.style, {
        width: `${this.canvas.width / ratio}px`,
        height: `${this.canvas.height / ratio}px`,
        left: `${Math.floor((room.width - this.canvas.width) / 2) / ratio}px`,
        top: `${Math.floor((room.height - this.canvas.height) / 2) / ratio}px`,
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
      if (!Module.calledRun) return;  // no program yet to take keys
      const buffer = Module._web_key_buffer(), half = Module._web_key_buffer_half();
      stringToUTF8(event.code, buffer, half);
      stringToUTF8(event.key, buffer + half, half);
      const flags = (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) |
                    (event.metaKey ? 8 : 0) | (event.getModifierState("NumLock") ? 16 : 0) |
                    (event.getModifierState("AltGraph") ? 32 : 0);
      const claim = Module._web_key_down(flags);
      if (claim === 0) return;  // the browser's
      event.preventDefault();
      if (claim === 2) this.toggleFullScreen();
      else this.wake(true);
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
          const request = indexedDB.open(Database, 1);
          request.onupgradeneeded = () => request.result.createObjectStore(Files);
          request.onsuccess = () => resolve(request.result);
          request.onerror = () => reject(request.error);
        });
        this.database.catch(() => { this.database = null; });  // tried again next time
      }
      return this.database;
    }

    // The stored values of `names` (undefined for none), read in one transaction.
    async readStored(names) {
      const database = await this.openDatabase();
      return new Promise((resolve, reject) => {
        const transaction = database.transaction(Files, "readonly");
        const files = transaction.objectStore(Files), stored = {};
        for (const name of names) files.get(name).onsuccess = (event) => { stored[name] = event.target.result; };
        transaction.oncomplete = () => resolve(stored);
        transaction.onerror = transaction.onabort = () => reject(transaction.error);
      });
    }

    // Stores `texts` (name to text) in one transaction; done once it is on disk.
    async writeStored(texts) {
      const database = await this.openDatabase();
      return new Promise((resolve, reject) => {
        const transaction = database.transaction(Files, "readwrite", { durability: "strict" });
        const files = transaction.objectStore(Files);
        for (const name of Object.keys(texts)) files.put(texts[name], name);
        transaction.oncomplete = () => resolve();
        transaction.onerror = transaction.onabort = () => reject(transaction.error);
      });
    }

    // The file `name` in the program's working folder: put (nothing: removed) and read.
    putFile(name, value) {
      const path = `${FS.cwd()}/${name}`;
      if (value === undefined || value === null) {
        try {
          FS.unlink(path);
        } catch (error) {
          // not there
        }
        return;
      }
      FS.writeFile(path, bytesOf(value));
    }

    getFile(name) {
      try {
        return FS.readFile(`${FS.cwd()}/${name}`);
      } catch (error) {
        return null;
      }
    }

    // The score file's lock, shared by every tab of the page: 1 held, 0 busy (another tab
    // held it for `waitMilliseconds`, or now when 0), 2 when the browser has no Web Locks.
    takeScoreLock(waitMilliseconds) {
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
          .request(ScoreFile, options, (lock) => {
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

    // Under the lock: the stored text as tarnwick.sco, and no copy of a damaged one but
    // what this save makes.
    async fetchScores() {
      ++this.scoreGeneration;
      try {
        const stored = await this.readStored([ScoreFile]);
        this.putFile(ScoreFile, stored[ScoreFile]);
        this.putFile(BadCopy, undefined);
        return 1;
      } catch (error) {
        console.warn(`Tarnwick: the hall of fame cannot be read: ${error.message}`);
        this.scoreProblem = "the browser's storage cannot be read";
        return 0;
      }
    }

    // Still under the lock: tarnwick.sco and the copy, as the save left them, into the
    // storage; then the other tabs are told.
    async keepScores() {
      ++this.scoreGeneration;
      const texts = {};
      for (const name of [ScoreFile, BadCopy]) {
        const bytes = this.getFile(name);
        if (bytes) texts[name] = textOf(bytes);
      }
      try {
        await this.writeStored(texts);
      } catch (error) {
        console.warn(`Tarnwick: the hall of fame cannot be stored: ${error.message}`);
        this.scoreProblem = "the browser's storage refused it";
        return 0;
      }
      if (this.channel) this.channel.postMessage("saved");
      return 1;
    }

    // Another tab saved: the table shown next is read from the storage, as a game reads
    // the file another game wrote.
    refreshScores() {
      const generation = this.scoreGeneration;
      this.readStored([ScoreFile])
        .then((stored) => {
          if (generation === this.scoreGeneration) this.putFile(ScoreFile, stored[ScoreFile]);
        })
        .catch(() => {});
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
