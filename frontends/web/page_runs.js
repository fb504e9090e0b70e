// The page's runs, built into tarnwick.js after page.js (--pre-js): every game recorded as it
// is played and saved as a .replay file; a run opened from a file, a drop or a link
// (#replay=DATA: base64url of the raw DEFLATE stream of the replay's text), read within the
// program's limits and checked by the program before the run playing gives way to it; and
// window.tarnwick, the page's automation interface (frontends/web/README.md), on Module.runs
// for the C++ front end (web_main.cpp) to call.
"use strict";

(function () {
  const LinkMarker = "#replay=";
  const LinkName = "the link";  // what the program's messages call a run from a link
  // What web_offer_run is told the page could not read.
  const NoProblem = 0, TooLarge = 1, DamagedDeflate = 2;

  function base64Url(bytes) {
    let binary = "";
    for (let i = 0; i < bytes.length; i += 4096)
      binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 4096));
    return btoa(binary).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
  }

  // All of a stream's bytes, or null once more than `largest` have come (it is cancelled
  // then, so a bomb never inflates past the limit).
  async function readAtMost(stream, largest) {
    const reader = stream.getReader(), chunks = [];
    let total = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      total += value.length;
      if (total > largest) {
        reader.cancel().catch(() => {});
        return null;
      }
      chunks.push(value);
    }
    const bytes = new Uint8Array(total);
    let at = 0;
    for (const chunk of chunks) {
      bytes.set(chunk, at);
      at += chunk.length;
    }
    return bytes;
  }

  // A raw DEFLATE (de)compression stream, or null where the browser has none ("deflate-raw"
  // came to Chromium 103, Firefox 113, Safari 16.4).
  function deflateStream(Kind) {
    try {
      return new self[Kind]("deflate-raw");
    } catch (error) {
      return null;
    }
  }
  const NoDeflate = "This browser cannot read or write the raw DEFLATE of a link " +
                    "(CompressionStream and DecompressionStream with \"deflate-raw\").";

  // A zero-terminated UTF-8 copy of `text` in the program's memory, freed by the caller.
  function cString(text) {
    const size = lengthBytesUTF8(text) + 1, pointer = Module._malloc(size);
    stringToUTF8(text, pointer, size);
    return pointer;
  }

  function twoDigits(number) {
    return String(number).padStart(2, "0");
  }

  class Runs {
    constructor(page) {
      this.page = page;
      this.mode = "title";
      this.kind = "game";      // what plays: "game" (recorded at this.recording) or "replay"
      this.recording = "";
      this.watched = null;     // the text of the replay that plays
      this.offered = null;     // the text of the run offered last, until it begins
      this.offeredName = null; // and what the hint line calls it
      this.score = "0";
      this.began = new Date();
      this.notice = document.getElementById("notice");
      this.saveButton = document.getElementById("save-run");
      this.copyButton = document.getElementById("copy-link");
      this.openButton = document.getElementById("open-run");
      this.picker = document.getElementById("run-file");

      this.saveButton.addEventListener("click", () => this.afterButton(this.save()));
      this.copyButton.addEventListener("click", () => this.afterButton(this.copyLink()));
      this.openButton.addEventListener("click", () => this.picker.click());
      this.picker.addEventListener("change", () => {
        const file = this.picker.files[0];
        this.picker.value = "";
        if (file) this.afterButton(this.openFile(file));
      });
      this.notice.addEventListener("click", () => this.showNotice(""));
      // A .replay file dropped anywhere on the page.
      addEventListener("dragover", (event) => {
        if (Array.from(event.dataTransfer.types).includes("Files")) event.preventDefault();
      });
      addEventListener("drop", (event) => {
        event.preventDefault();
        const file = event.dataTransfer.files[0];
        if (file) this.afterButton(this.openFile(file));
      });
      addEventListener("hashchange", () => {
        if (location.hash.startsWith(LinkMarker)) this.openLink(location.hash);
      });
    }

    afterButton(done) {
      this.page.canvas.focus();  // keys go on to the game, not to the button
      return done;
    }

    // --- What the program tells ---------------------------------------------------------

    begins(kind, recording) {
      this.kind = kind;
      this.mode = kind === "game" ? "title" : "replay";
      this.recording = recording;
      this.watched = kind === "replay" ? this.offered : null;
      const name = this.offeredName;
      this.offered = this.offeredName = null;
      this.score = "0";
      this.began = new Date();
      this.page.keysHint.textContent = kind === "game" ? this.page.keysText : `Watching ${name}`;
      if (Module.world) Module.world.runBegins();
    }

    firstFrame() {
      performance.mark("tarnwick-run-first-frame");
    }

    gamesBegin() {
      if (this.mode === "title") this.mode = "play";
    }

    // A game ended with its last ship: its run is offered for saving.
    gameOver(score) {
      this.score = score;
      if (this.kind === "game") {
        this.page.keysHint.textContent = `Game over, ${score} points: Save run keeps it`;
        this.saveButton.classList.add("offer");
        if (Module.world) Module.world.gameOver();
      }
    }

    // The program has ended (the player left).
    gameEnded() {
      this.mode = "ended";
      this.saveButton.classList.add("offer");
    }

    // A replay ended by itself: `problem` is why it could not go on, if it could not.
    ends(problem) {
      this.mode = "ended";
      this.page.keysHint.textContent = "The replay has ended. Press a key to play.";
      if (problem) this.showNotice(problem);
    }

    // --- Save run and Copy link ---------------------------------------------------------

    // The text of the run that plays (or last played): the recording so far, or the replay.
    runBytes() {
      if (this.kind === "replay") return this.watched;
      try {
        return FS.readFile(this.recording);
      } catch (error) {
        return null;
      }
    }

    // tarnwick-YYYYMMDD-HHMM-SCORE.replay, the time the run began, the last game's score.
    fileName() {
      const d = this.began;
      return `tarnwick-${d.getFullYear()}${twoDigits(d.getMonth() + 1)}${twoDigits(d.getDate())}-` +
             `${twoDigits(d.getHours())}${twoDigits(d.getMinutes())}-${this.score}.replay`;
    }

    save() {
      const bytes = this.runBytes();
      if (!bytes) return this.showNotice("There is no run to save yet.");
      const link = document.createElement("a");
      link.href = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
      link.download = this.fileName();
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(link.href), 60000);
      this.saveButton.classList.remove("offer");
    }

    // The link to this page for the run that plays, on the clipboard.
    async copyLink() {
      const bytes = this.runBytes();
      if (!bytes) return this.showNotice("There is no run to link to yet.");
      const compressor = deflateStream("CompressionStream");
      if (!compressor) return this.showNotice(NoDeflate);
      const deflated = await readAtMost(new Blob([bytes]).stream().pipeThrough(compressor), Infinity);
      const data = base64Url(deflated);
      if (data.length > Module._web_longest_link()) {
        return this.showNotice(UTF8ToString(Module._web_link_refusal(data.length)));
      }
      const link = location.href.split("#")[0] + LinkMarker + data;
      try {
        await navigator.clipboard.writeText(link);
      } catch (error) {
        return this.showNotice(`The browser would not copy the link (${error.message}).`);
      }
      this.page.keysHint.textContent = `Link copied: ${link.length} characters`;
    }

    // --- Opening a run ------------------------------------------------------------------

    // The run the address names, when the page opens with one.
    openAddress() {
      return location.hash.startsWith(LinkMarker) ? this.openLink(location.hash) : Promise.resolve();
    }

    async openLink(address) {
      if (!this.ready()) return;
      const text = cString(address);
      const decoded = Module._web_decode_link(text, lengthBytesUTF8(address));
      Module._free(text);
      if (!decoded) return this.refused();
      const deflated = HEAPU8.slice(Module._web_link_bytes(),
                                    Module._web_link_bytes() + Module._web_link_size());
      const inflater = deflateStream("DecompressionStream");
      if (!inflater) return this.showNotice(NoDeflate);
      let bytes;
      try {
        bytes = await readAtMost(new Blob([deflated]).stream().pipeThrough(inflater),
                                 Module._web_largest_run());
      } catch (error) {
        return this.offer(LinkName, null, DamagedDeflate);
      }
      return this.offer(LinkName, bytes, bytes ? NoProblem : TooLarge);
    }

    // A file from the picker or a drop: refused by its size before a byte is read, and read
    // no further than the limit whatever the size said.
    async openFile(file) {
      if (!this.ready()) return;
      const largest = Module._web_largest_run();
      if (file.size > largest) return this.offer(file.name, null, TooLarge);
      let bytes;
      try {
        bytes = new Uint8Array(await file.slice(0, largest + 1).arrayBuffer());
      } catch (error) {
        return this.showNotice(`${file.name} cannot be read: ${error.message}`);
      }
      return this.offer(file.name, bytes, bytes.length > largest ? TooLarge : NoProblem);
    }

    // The program reads the run through: if it takes it, the run playing stops for it.
    offer(name, bytes, problem) {
      const namePointer = cString(name);
      const size = bytes && problem === NoProblem ? bytes.length : 0;
      const pointer = Module._malloc(Math.max(size, 1));
      if (size) HEAPU8.set(bytes, pointer);
      const taken = Module._web_offer_run(namePointer, pointer, size, problem);
      Module._free(pointer);
      Module._free(namePointer);
      if (!taken) return this.refused();
      this.offered = bytes;
      this.offeredName = name === LinkName ? "a run from a link" : name;
      this.showNotice("");
      this.saveButton.classList.remove("offer");
      this.page.wake(false);
    }

    // Whether the program runs to take a run; if not, the player is told to try again.
    ready() {
      if (Module.calledRun) return true;
      this.showNotice("The page is still loading: open the run again in a moment.");
      return false;
    }

    refused() {
      this.showNotice(UTF8ToString(Module._web_run_message()));
    }

    showNotice(text) {
      this.notice.textContent = text;
      this.notice.hidden = text === "";
    }
  }

  const runs = new Runs(Module.web);
  Module.runs = runs;
  Module.web.keysText = Module.web.keysHint.textContent;

  // The page's automation interface: kept stable for tests, players' scripts and screen
  // readers.
  window.tarnwick = Object.freeze({
    // The 25 lines of the text screen, each of 80 characters in Unicode as the terminal
    // shows code page 437.
    screenText() {
      if (!Module.calledRun) return new Array(25).fill(" ".repeat(80));
      return UTF8ToString(Module._web_screen_text()).split("\n").slice(0, 25);
    },
    // What the page does: mode "title", "play", "replay" or "ended"; a watched replay's
    // speed (1, 2, 4, 8 times its recorded pace, or Infinity: as fast as it goes; 1 when
    // none is watched) and whether it is paused; and the screen the game waits on
    // (page_touch.js: "title", "speed", "name", "answer", "key" or "play").
    state() {
      return { mode: runs.mode, speed: Module.watch.speed, paused: Module.watch.paused,
               screen: Module.pads.screen() };
    },
  });
})();
