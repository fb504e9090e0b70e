// The browser page end to end, in Debian's headless Chromium: it loads with nothing but
// its own files and no error, shows the title menu drawn pixel for pixel as the window draws
// it, plays, keeps the hall of fame in the browser's storage across a reload, a damaged
// stored table and two tabs at once, stands still while hidden, and ends on a clear screen.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { describe, test } from "node:test";

import {
  launchBrowser, levelOf, loseAgainstTheWall, openPage, pressCharacter, readPng, screenText,
  serveSite, storedFiles, storeFile, waitForScreen,
} from "./harness.mjs";

const referenceTool = process.env.TARNWICK_REFERENCE_PICTURE;
const screenshots = process.env.TARNWICK_WEB_SCREENSHOTS;  // where to keep the pictures, if set
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Each test with a server and a browser of its own: its own requests, empty storage.
async function withBrowser(body, viewport, device = {}) {
  const server = await serveSite();
  const browser = await launchBrowser(server.origin, viewport, { device });
  try {
    await body({ ...browser, server });
  } finally {
    await browser.close();
    await server.close();
  }
  assert.deepEqual(browser.outside, [], "the page asked for something outside its site");
}

// The screen last presented, as the page gives it: code, foreground, background a cell.
async function screenCells(page) {
  return page.evaluate(() =>
    Array.from(HEAPU8.subarray(Module._web_screen_cells(), Module._web_screen_cells() + 6000)));
}

// The canvas as the screen shows it (cut from a screenshot of the page, in device pixels)
// against the picture the window's renderer makes of the same screen from the PSF font
// itself (web_reference_picture).
async function matchesReference(page, name) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "tarnwick-picture-"));
  try {
    // The canvas's place on the screen in device pixels (its CSS box is counted in 1/64 CSS
    // pixels), and its size.
    const place = await page.evaluate(() => {
      const canvas = document.getElementById("screen"), box = canvas.getBoundingClientRect();
      return [Math.round(box.x * devicePixelRatio), Math.round(box.y * devicePixelRatio),
              canvas.width, canvas.height];
    });
    const size = place.slice(2);
    const cells = await screenCells(page);
    const whole = readPng(await page.screenshot());
    assert.deepEqual(await screenCells(page), cells, `${name}: the screen changed meanwhile`);
    if (screenshots) await page.screenshot({ path: path.join(screenshots, `web-${name}.png`) });
    fs.writeFileSync(path.join(work, "cells"), Buffer.from(cells));
    execFileSync(referenceTool, [path.join(work, "cells"), String(size[0]), String(size[1]),
                                 path.join(work, "reference.png")]);
    const seen = { width: size[0], height: size[1], pixels: new Uint32Array(size[0] * size[1]) };
    for (let y = 0; y < size[1]; ++y)
      seen.pixels.set(whole.pixels.subarray((place[1] + y) * whole.width + place[0],
                                            (place[1] + y) * whole.width + place[0] + size[0]),
                      y * size[0]);
    const wanted = readPng(fs.readFileSync(path.join(work, "reference.png")));
    assert.deepEqual([seen.width, seen.height], [wanted.width, wanted.height], name);
    let differing = 0, first = -1;
    for (let i = 0; i < wanted.pixels.length; ++i) {
      if (seen.pixels[i] !== wanted.pixels[i]) {
        if (first < 0) first = i;
        ++differing;
      }
    }
    assert.equal(differing, 0, `${name}: ${differing} pixels differ, the first at x ` +
                 `${first % seen.width}, y ${Math.floor(first / seen.width)}: ` +
                 `${seen.pixels[first]?.toString(16)} for ${wanted.pixels[first]?.toString(16)}`);
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
}

// Starts a game from the title menu and waits for the pit.
async function startGame(page) {
  await page.keyboard.press("s");
  await waitForScreen(page, (text) => levelOf(text) !== null);
}

// Pauses a pit once it fills half the screen, where no cell blinks. A ship left alone may
// be lost (after 19 turns at the least seen): that game is left for a new one.
async function pausePit(page) {
  for (let tries = 0; ; ++tries) {
    assert.ok(tries < 20, "no pause without a blinking cruiser, or the ship always lost");
    const start = levelOf(await screenText(page));
    const lost = (text) => text.includes("What is your name") || text.includes("play again?");
    const text = await waitForScreen(page, (text) => levelOf(text) >= start + 10 || lost(text));
    if (levelOf(text) !== null) {
      await page.keyboard.press("p");
      // Paused once the game waits for a key (a turn's wait is not woken by one).
      await page.waitForFunction(() => Module.web.waking && Module.web.waking.wakeOnKey, null,
                                 { timeout: 60000 });
      const cells = await screenCells(page);
      const paused = await screenText(page);
      if (levelOf(paused) !== null && !cells.some((value, i) => i % 3 === 1 && value >= 16)) return;
      if (levelOf(paused) !== null) {
        await page.keyboard.press("p");  // a cruiser blinks: on for a few turns
        await waitForScreen(page, (text) => levelOf(text) !== levelOf(paused));
        continue;
      }
    }
    if ((await waitForScreen(page, lost)).includes("What is your name")) {
      await enterAndLeave(page, "X", "y");
    } else {
      await page.keyboard.press("y");
    }
    await waitForScreen(page, (text) => levelOf(text) !== null);
  }
}

// Types a name (ë as another layout sends it) and, unless told not to, Enter at the name
// question; returns once the name shows.
async function typeName(page, name, enter = true) {
  for (const character of name) {
    if (character === "ë") await pressCharacter(page, "ë", "KeyE");
    else await page.keyboard.press(character === " " ? "Space" : character);
  }
  await waitForScreen(page, (text) => text.includes(`What is your name? ${name}`));
  if (enter) await page.keyboard.press("Enter");
}

// From the name question: the name, the table, `answer` ("n": to the end) to the
// play-again question.
async function enterAndLeave(page, name, answer = "n") {
  await typeName(page, name);
  const table = await waitForScreen(page, (text) => text.includes("Press any key to continue"));
  await page.keyboard.press("Space");
  await waitForScreen(page, (text) => text.includes("Do you wish to play again?"));
  await page.keyboard.press(answer);
  if (answer === "n") await waitForScreen(page, (text) => text.includes("Good Day!"));
  return table;
}

describe("the page", { concurrency: 6 }, () => {
  test("loads its own files (and asks whether a world table serves it) with no console error, shows the title menu, plays offline", async () => {
    await withBrowser(async ({ context, server }) => {
      const asked = server.requests.length;
      const { page, errors } = await openPage(context, server.origin);
      const text = await screenText(page);
      for (const line of ["TARNWICK, an update of Dravelt.", "Choose one:", " Start game",
                          " P.C. speed", " Game Rules", " About game", " Quit  game"])
        assert.ok(text.includes(line), `the title menu lacks "${line}":\n${text}`);
      const firstFrame = await page.evaluate(
        () => performance.getEntriesByName("tarnwick-first-frame")[0].startTime);
      console.log(`# first frame ${firstFrame.toFixed(0)} ms after the page began to load`);
      // The four it plays with, then, once its service worker has kept them, the rest that
      // install it.
      await page.evaluate(() => navigator.serviceWorker.ready);
      await sleep(300);
      const files = [...new Set(server.requests.slice(asked).map((request) => request.path))].sort();
      // And whether a world table serves it (tarnwick-server answers /api/table; here none).
      assert.deepEqual(files, ["/", "/api/table", "/default8x16.glyphs", "/service-worker.js", "/tarnwick-192.png",
                               "/tarnwick-512.png", "/tarnwick.js", "/tarnwick.wasm",
                               "/tarnwick.webmanifest"]);
      const hint = await page.textContent("#hint");
      assert.match(hint, /arrow keys/);
      assert.match(hint, /Sound: on/);
      // Once loaded, it plays on with no server at all.
      await server.close();
      await startGame(page);
      const level = levelOf(await screenText(page));
      await waitForScreen(page, (text) => levelOf(text) > level);
      assert.deepEqual(errors, []);
    });
  });

  test("the canvas shows the window's renderer's picture of the screen, pixel for pixel", async () => {
    // The largest 4:3 box in the room the hint line leaves, each picture pixel on whole device
    // pixels: 1400 x 1050 at 1400 x 1100 (the hint line under it), 867 x 650 at 1366 x 650
    // (the hint line beside it; columns of 1 and 2 device pixels), and a phone upright at 3
    // device pixels a CSS pixel (1170 x 877 cut to whole CSS pixels: a bar of two columns).
    const cases = [
      { viewport: { width: 1400, height: 1100 }, picture: [1400, 1050] },
      { viewport: { width: 1366, height: 650 }, picture: [867, 650] },
      { viewport: { width: 390, height: 844 }, picture: [1170, 876],
        device: { deviceScaleFactor: 3, isMobile: true, hasTouch: true } },
    ];
    for (const { viewport, picture, device } of cases) {
      const name = `${viewport.width}x${viewport.height}`;
      await withBrowser(async ({ context, server }) => {
        const { page, errors } = await openPage(context, server.origin);
        const canvas = await page.evaluate(() => {
          const element = document.getElementById("screen"), box = element.getBoundingClientRect();
          return { size: [element.width, element.height], ratio: devicePixelRatio,
                   box: [box.x, box.y, box.width, box.height] };
        });
        assert.deepEqual(canvas.size, picture, `${name}: the largest 4:3 box that fits`);
        // One canvas pixel on one device pixel, on whole device pixels: no resampling, no blur
        // (to within the 1/64 CSS pixel that the browser's layout counts in).
        const devicePixels = canvas.box.map((value) => value * canvas.ratio);
        const unit = canvas.ratio / 64 + 1e-6;
        assert.ok(devicePixels.every((value) => Math.abs(value - Math.round(value)) <= unit),
                  `${name}: placed at ${devicePixels} device pixels`);
        assert.deepEqual(devicePixels.slice(2).map(Math.round), picture, name);
        await matchesReference(page, `title-${name}`);

        // The pit's colours too (the title's are greys).
        await startGame(page);
        await pausePit(page);
        await matchesReference(page, `pit-${name}`);
        assert.deepEqual(errors, []);
      }, viewport, device);
    }
  });

  test("the picture fills each viewport, centred, and is placed again as it turns and zooms", async () => {
    // The canvas and the hint line's parts, in CSS pixels.
    const layoutOf = (page) => page.evaluate(() => {
      const rect = (element) => {
        const box = element.getBoundingClientRect();
        return { left: box.left, top: box.top, right: box.right, bottom: box.bottom };
      };
      const canvas = document.getElementById("screen"), hint = document.getElementById("hint");
      const pad = document.getElementById("pad");  // the touch pad, where it shows
      return {
        pad: pad && pad.offsetParent !== null ? rect(pad) : null,
        viewport: [document.documentElement.clientWidth, document.documentElement.clientHeight],
        ratio: devicePixelRatio, backing: [canvas.width, canvas.height], canvas: rect(canvas),
        hint: rect(hint), hintOverflows: hint.scrollHeight > hint.clientHeight + 1,
        parts: [...hint.children].filter((part) => part.offsetParent !== null).map((part) => ({
          id: part.id, ...rect(part), cut: part.scrollWidth > part.clientWidth + 1,
        })),
      };
    });
    // `kept`: CSS pixels at the foot kept for something else (reserve).
    const check = (layout, name, kept = 0) => {
      const [width, height] = layout.viewport, { canvas, hint } = layout;
      const inside = (box) => box.left >= -0.01 && box.top >= -0.01 && box.right <= width + 0.01 &&
                              box.bottom <= height + 0.01;
      assert.ok(inside(canvas), `${name}: the canvas at ${JSON.stringify(canvas)}`);
      const cssSize = [canvas.right - canvas.left, canvas.bottom - canvas.top];
      assert.deepEqual(cssSize.map((value) => Math.round(value * layout.ratio)), layout.backing,
                       `${name}: the backing is the CSS size times the device pixel ratio`);
      // At least 90 % of the largest 4:3 picture that fits in the viewport.
      const largestHeight = Math.min(height - kept, width * 3 / 4);
      assert.ok(cssSize[1] >= 0.9 * largestHeight,
                `${name}: ${cssSize} for a largest 4:3 of ${largestHeight * 4 / 3} x ${largestHeight}`);
      // Centred in what the hint line and the touch pad leave: across up to the pad's
      // column on its right, down to the hint line or the pad's band under it.
      const below = [hint, layout.pad].filter((box) => box && box.top >= canvas.bottom - 0.01);
      const bottom = Math.min(height, ...below.map((box) => box.top));
      const right = layout.pad && layout.pad.left >= canvas.right - 0.01 ? layout.pad.left : width;
      assert.ok(Math.abs(canvas.left - (right - canvas.right)) <= 1, `${name}: not centred across`);
      assert.ok(Math.abs(canvas.top - (bottom - canvas.bottom)) <= 1, `${name}: not centred down`);
      // The hint line and every control whole in the viewport, none over the picture.
      assert.ok(!layout.hintOverflows, `${name}: the hint line overflows`);
      for (const part of layout.parts) {
        assert.ok(inside(part), `${name}: ${part.id || "a part"} of the hint line at ${JSON.stringify(part)}`);
        // Beside a touch pad's column the hint's words alone may be cut short, for the
        // picture's height; its buttons never.
        const padBeside = layout.pad && layout.pad.left >= canvas.right - 0.01;
        assert.ok(!part.cut || (padBeside && part.id === "keys"), `${name}: ${part.id} is cut`);
        const over = part.left < canvas.right && part.right > canvas.left &&
                     part.top < canvas.bottom && part.bottom > canvas.top;
        assert.ok(!over, `${name}: ${part.id} lies over the picture`);
      }
      return cssSize;
    };
    // Waits until the page has placed the picture for what the browser is now.
    const settled = async (page, name, kept = 0) => {
      await page.waitForFunction(() => {
        const canvas = document.getElementById("screen"), box = canvas.getBoundingClientRect();
        return Math.round(box.width * devicePixelRatio) === canvas.width &&
               Math.round(box.height * devicePixelRatio) === canvas.height &&
               box.right <= document.documentElement.clientWidth + 0.01 &&
               box.bottom <= document.documentElement.clientHeight + 0.01;
      }, null, { timeout: 60000 });
      return check(await layoutOf(page), name, kept);
    };
    const phone = { deviceScaleFactor: 3, isMobile: true, hasTouch: true };
    const cases = [
      { viewport: { width: 1920, height: 950 } },
      { viewport: { width: 1366, height: 650 } },
      { viewport: { width: 390, height: 844 }, device: phone, turned: { width: 844, height: 390 } },
      { viewport: { width: 844, height: 390 }, turned: { width: 390, height: 844 } },
    ];
    for (const { viewport, device, turned } of cases) {
      const name = `${viewport.width}x${viewport.height}${device ? " at 3 dppx" : ""}`;
      await withBrowser(async ({ context, server }) => {
        const { page, errors } = await openPage(context, server.origin);
        await settled(page, name);
        if (turned) {
          await page.setViewportSize(turned);
          await settled(page, `${name}, turned to ${turned.width}x${turned.height}`);
          await page.setViewportSize(viewport);
          await settled(page, `${name}, turned back`);
        }
        assert.deepEqual(errors, []);
      }, viewport, device);
    }

    // A band kept for something else (an on-screen pad): the picture and the hint line
    // leave it, and the page says where the picture went.
    await withBrowser(async ({ context, server }) => {
      const { page, errors } = await openPage(context, server.origin);
      await settled(page, "390x844");
      const told = await page.evaluate(() => new Promise((resolve) => {
        addEventListener("tarnwick-layout", (event) => resolve(event.detail), { once: true });
        Module.web.reserve({ bottom: 400 });
      }));
      const kept = await settled(page, "390x844 with 400 pixels kept below", 400);
      const layout = await layoutOf(page);
      assert.ok(layout.canvas.bottom <= 444 + 0.01 && layout.hint.bottom <= 444 + 0.01,
                `the band is not kept: ${JSON.stringify(layout)}`);
      assert.ok(kept[1] >= 0.9 * Math.min(444 - (layout.hint.bottom - layout.hint.top), 390 * 3 / 4),
                `${kept} in the room left`);
      assert.deepEqual([told.picture.left, told.picture.top, told.picture.width, told.picture.height]
                         .map((value) => Math.round(value)),
                       [layout.canvas.left, layout.canvas.top, ...kept].map((value) => Math.round(value)));
      assert.deepEqual(errors, []);
    }, { width: 390, height: 844 });

    // Another device pixel ratio with the viewport (DevTools' emulation sends the page no
    // event for the ratio alone): the backing follows the ratio, the CSS size the viewport.
    await withBrowser(async ({ context, server }) => {
      const { page, errors } = await openPage(context, server.origin);
      await settled(page, "1366x650");
      const devtools = await context.newCDPSession(page);
      await devtools.send("Emulation.setDeviceMetricsOverride",
                          { width: 1300, height: 650, deviceScaleFactor: 2, mobile: false });
      await page.waitForFunction(() => devicePixelRatio === 2);
      const after = await settled(page, "1300x650 at 2 dppx");
      assert.equal((await layoutOf(page)).backing[1], 2 * Math.round(after[1]), `${after}`);
      assert.deepEqual(errors, []);
    }, { width: 1366, height: 650 });
  });

  test("keys typed start a game, the level count rises, and the sound starts and stops", async () => {
    await withBrowser(async ({ context, server }) => {
      const { page, errors } = await openPage(context, server.origin);
      await startGame(page);
      const first = levelOf(await screenText(page));
      // Turn after turn (about 20 a second at the default pace, fewer on a busy machine).
      await waitForScreen(page, (text) => levelOf(text) >= first + 10);
      if (screenshots) await page.screenshot({ path: path.join(screenshots, "web-pit.png") });
      await loseAgainstTheWall(page);
      const sound = await page.evaluate(() => ({
        tones: Module.web.toneLog.map((tone) => tone.frequency),
      }));
      assert.ok(sound.tones.length > 0 && sound.tones.every((f) => f > 0),
                `the wall's tones: ${sound.tones}`);
      // The tones were heard: the audio clock ran past the last one's fade. Then the voice's
      // oscillator is stopped and let go, and the audio context rests.
      await page.waitForFunction(() => Module.web.oscillator === null &&
                                       Module.web.audio.currentTime > Module.web.oscillatorEnd &&
                                       Module.web.audio.state === "suspended");

      // The switch turns it off, gives the keys back to the game, and is remembered.
      await page.click("#sound");
      assert.equal(await page.textContent("#sound"), "Sound: off");
      // The gain reads 0 once the audio thread has applied it.
      await page.waitForFunction(() => Module.web.master.gain.value === 0, null, { timeout: 60000 });
      assert.equal(await page.evaluate(() => document.activeElement.id), "screen");
      await page.reload();
      await waitForScreen(page, (text) => text.includes("Choose one:"));
      assert.equal(await page.textContent("#sound"), "Sound: off");
      assert.deepEqual(errors, []);
    });
  });

  test("a game lost asks for a name, which is saved and still there after a reload", async () => {
    await withBrowser(async ({ context, server }) => {
      const { page, errors } = await openPage(context, server.origin);
      await startGame(page);
      await loseAgainstTheWall(page);
      const table = await enterAndLeave(page, "Zoë");
      assert.match(table.split("\n")[7], /^ {32} 1\. +\d+ +Zoë/, table);
      const stored = await storedFiles(page);
      // The score file's own text: code page 437's ë is byte 137.
      assert.match(stored["tarnwick.sco"], /^"Zo\x89",\d+\r\n("          ",0\r\n){9}$/);
      assert.equal(stored["tarnwick.sco.bad"], undefined);
      assert.match(await page.textContent("#hint"), /Reload the page to play again/);

      await page.reload();
      await waitForScreen(page, (text) => text.includes("Choose one:"));
      await startGame(page);
      await loseAgainstTheWall(page);
      const again = await enterAndLeave(page, "ACE");
      // The game read the stored table back: the first name is still in it.
      assert.ok(again.includes("Zoë") && again.includes("ACE"), again);
      assert.deepEqual(errors, []);
    });
  });

  test("a damaged stored table is read as far as it goes and kept as a copy", async () => {
    await withBrowser(async ({ context, server }) => {
      const { page, errors } = await openPage(context, server.origin);
      const damaged = '"ANN",99999\r\n"BOB",lots\r\n"CID';
      await storeFile(page, "tarnwick.sco", damaged);
      await page.reload();
      await waitForScreen(page, (text) => text.includes("Choose one:"));
      await startGame(page);
      await loseAgainstTheWall(page);
      const table = await enterAndLeave(page, "DOT");
      const rows = table.split("\n");
      assert.match(rows[7], /1\. +99999 +ANN/, table);
      assert.match(rows[8], /2\. +\d+ +DOT/, table);
      assert.match(rows[21], /^Kept a copy of the damaged score file: "tarnwick\.sco\.bad" *$/, table);
      const stored = await storedFiles(page);
      assert.equal(stored["tarnwick.sco.bad"], damaged);
      assert.match(stored["tarnwick.sco"], /^"ANN",99999\r\n"DOT",\d+\r\n/);
      assert.deepEqual(errors, []);
    });
  });

  test("without the browser's storage a score is shown but said not saved", async () => {
    await withBrowser(async ({ context, server }) => {
      await context.addInitScript(() => {
        Object.defineProperty(window, "indexedDB", { get() { throw new Error("storage is off"); } });
      });
      const { page, errors } = await openPage(context, server.origin);
      await startGame(page);
      await loseAgainstTheWall(page);
      const table = await enterAndLeave(page, "ANN");
      assert.match(table.split("\n")[7], /1\. +\d+ +ANN/, table);
      assert.match(table.split("\n")[21], /^Score not saved: the browser's storage cannot be read/, table);
      assert.deepEqual(errors, []);
    });
  });

  test("a store that fails says the score is not saved, and why", async () => {
    const cases = [
      // The origin's quota at one byte: the browser's own refusal.
      { name: "full", reason: "it is full", set: async (page, context, origin) => {
        const devtools = await context.newCDPSession(page);
        await devtools.send("Storage.overrideQuotaForOrigin", { origin, quotaSize: 1 });
      } },
      { name: "denied", reason: "it is not allowed", set: async (page) => {
        await page.evaluate(() => {
          IDBObjectStore.prototype.put = () => { throw new DOMException("denied", "NotAllowedError"); };
        });
      } },
    ];
    for (const { name, reason, set } of cases) {
      await withBrowser(async ({ context, server }) => {
        const { page, errors } = await openPage(context, server.origin);
        await set(page, context, server.origin);
        await startGame(page);
        await loseAgainstTheWall(page);
        const table = await enterAndLeave(page, "ANN");
        assert.match(table.split("\n")[7], /1\. +\d+ +ANN/, `${name}:\n${table}`);
        assert.equal(table.split("\n")[21].trimEnd(),
                     `Score not saved: the browser's storage refused it: ${reason}`, name);
        assert.deepEqual(Object.keys(await storedFiles(page)), [], `${name}: something was stored`);
        assert.deepEqual(errors, [], name);
      });
    }
  });

  test("a stored Blob is read as its bytes, and kept as them when damaged", async () => {
    await withBrowser(async ({ context, server }) => {
      const { page, errors } = await openPage(context, server.origin);
      // Code page 437's ë is byte 137; the second line does not read whole.
      await storeFile(page, "tarnwick.sco", [0x22, 0x5a, 0x4f, 0x89, 0x22, 0x2c, 0x35, 0x30, 0x30,
                                             0x30, 0x0d, 0x0a, 0x22, 0x42, 0x4f, 0x42],
                      "(bytes) => new Blob([new Uint8Array(bytes)])");
      await page.reload();
      await waitForScreen(page, (text) => text.includes("Choose one:"));
      await startGame(page);
      await loseAgainstTheWall(page);
      const table = await enterAndLeave(page, "DOT");
      assert.match(table.split("\n")[7], /1\. +5000 +ZOë/, table);
      assert.match(table.split("\n")[21], /^Kept a copy of the damaged score file: "tarnwick\.sco\.bad" *$/, table);
      const stored = await storedFiles(page);
      assert.equal(stored["tarnwick.sco.bad"], '"ZO\x89",5000\r\n"BOB');
      assert.match(stored["tarnwick.sco"], /^"ZO\x89",5000\r\n"DOT",\d+\r\n/);
      assert.deepEqual(errors, []);
    });
  });

  test("two tabs saving at once take turns and lose no entry", async () => {
    await withBrowser(async ({ context, server }) => {
      const tabs = [await openPage(context, server.origin), await openPage(context, server.origin)];
      for (const { page } of tabs) {
        await page.bringToFront();
        await startGame(page);
        await loseAgainstTheWall(page);
      }
      // A third tab holds the table's lock, as a game saving takes it.
      const holder = await context.newPage();
      await holder.goto(`${server.origin}/holder`);  // any page of the site's origin
      await holder.evaluate(() => new Promise((held) => {
        navigator.locks.request("tarnwick.sco", () => new Promise((release) => {
          window.release = release;
          held();
        }));
      }));
      // Both names typed, then both entered at once: each tab waits 5 s at most for the lock.
      for (const [i, { page }] of tabs.entries()) await typeName(page, `TAB${i + 1}`, false);
      for (const { page } of tabs) await page.keyboard.press("Enter");
      for (const { page } of tabs)
        await waitForScreen(page, (text) => text.includes("waiting for another game to save..."));
      await holder.evaluate(() => window.release());
      const tables = [];
      for (const { page } of tabs)
        tables.push(await waitForScreen(page, (text) => text.includes("Press any key to continue")));
      const stored = (await storedFiles(tabs[0].page))["tarnwick.sco"];
      assert.match(stored, /"TAB1"/);
      assert.match(stored, /"TAB2"/);
      // The tab that saved second merged the first one's entry into its table.
      assert.ok(tables.some((table) => table.includes("TAB1") && table.includes("TAB2")), tables.join("\n"));
      for (const { errors } of tabs) assert.deepEqual(errors, []);
    });
  });

  test("Shift with the cursor keys and the keypad with Num Lock on and off reach the game as the PC's keys", async () => {
    // What the page gave the game so far, a key a string of its bytes in decimal.
    const given = (page) => page.evaluate(() => {
      const text = Module.UTF8ToString(Module._web_keys_given());
      return text === "" ? [] : text.split(",");
    });
    // A keydown as a browser sends one that Playwright cannot (Num Lock, AltGr), with the
    // modifiers as getModifierState gives them.
    const dispatch = (page, init) => page.evaluate((init) => {
      dispatchEvent(new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init }));
    }, init);
    const press = (key) => (page) => page.keyboard.press(key);
    const send = (init) => (page) => dispatch(page, init);
    const digit = (d) => [String(d.charCodeAt(0))];
    const cases = [
      ["Up", press("ArrowUp"), ["0 72"]],
      ["Shift+Up", press("Shift+ArrowUp"), digit("8")],
      ["Shift+Left", press("Shift+ArrowLeft"), digit("4")],
      ["Shift+Right", press("Shift+ArrowRight"), digit("6")],
      ["Shift+Down", press("Shift+ArrowDown"), digit("2")],
      ["Shift+Home", press("Shift+Home"), digit("7")],
      ["Shift+PageDown", press("Shift+PageDown"), digit("3")],
      ["Ctrl+Left, the browser's", press("Control+ArrowLeft"), []],
      // Playwright's keypad is one with Num Lock off: the cursor key, and the digit with Shift.
      ["keypad 8", press("Numpad8"), ["0 72"]],
      ["keypad 5", press("Numpad5"), ["0 76"]],
      ["Shift+keypad 8", press("Shift+Numpad8"), digit("8")],
      ["keypad 8, Num Lock off", send({ code: "Numpad8", key: "ArrowUp" }), ["0 72"]],
      ["keypad 7, Num Lock off", send({ code: "Numpad7", key: "Home" }), ["0 71"]],
      ["keypad 5, Num Lock off", send({ code: "Numpad5", key: "Clear" }), ["0 76"]],
      ["keypad 0, Num Lock off", send({ code: "Numpad0", key: "Insert" }), ["0 82"]],
      // Num Lock's bit alone makes the digit, where the key named is the cursor's.
      ["keypad 7, Num Lock on", send({ code: "Numpad7", key: "Home", modifierNumLock: true }), digit("7")],
      ["keypad 3, Num Lock on", send({ code: "Numpad3", key: "3", modifierNumLock: true }), digit("3")],
      ["Shift keypad 9, Num Lock on",
       send({ code: "Numpad9", key: "PageUp", shiftKey: true, modifierNumLock: true }), digit("9")],
      ["Shift keypad 9, Num Lock off", send({ code: "Numpad9", key: "PageUp", shiftKey: true }), digit("9")],
      // AltGr types a character; Ctrl+Alt without it stays the browser's.
      ["AltGr+Q typing @",
       send({ code: "KeyQ", key: "@", ctrlKey: true, altKey: true, modifierAltGraph: true }), digit("@")],
      ["Ctrl+Alt+Q", send({ code: "KeyQ", key: "@", ctrlKey: true, altKey: true }), []],
      ["Meta+Up, the desktop's", press("Meta+ArrowUp"), []],
    ];
    await withBrowser(async ({ context, server }) => {
      const { page, errors } = await openPage(context, server.origin);
      // At the title menu none of these keys chooses anything.
      for (const [name, act, expected] of cases) {
        const before = (await given(page)).length;
        await act(page);
        assert.deepEqual((await given(page)).slice(before), expected, name);
      }
      assert.match(await screenText(page), /Choose one:/);

      // And the game takes them so: digits typed into the name, the keypad's cursor keys
      // not.
      await startGame(page);
      await loseAgainstTheWall(page);
      await press("Shift+ArrowUp")(page);
      await send({ code: "Numpad7", key: "Home", modifierNumLock: true })(page);
      await send({ code: "Numpad7", key: "Home" })(page);
      await press("Numpad2")(page);
      await press("Shift+Numpad2")(page);
      await waitForScreen(page, (text) => text.includes("What is your name? 872"));
      assert.deepEqual(errors, []);
    });
  });

  test("the game clock stands still while the tab is hidden", async () => {
    await withBrowser(async ({ context, server }) => {
      const { page, errors } = await openPage(context, server.origin);
      await startGame(page);
      const setHidden = (hidden) => page.evaluate((hidden) => {
        Object.defineProperty(document, "hidden", { value: hidden, configurable: true });
        document.dispatchEvent(new Event("visibilitychange"));
      }, hidden);
      await setHidden(true);
      const hiddenAt = levelOf(await screenText(page));
      await sleep(1000);
      assert.ok(levelOf(await screenText(page)) <= hiddenAt + 1, "the pit went on while hidden");
      await setHidden(false);
      await waitForScreen(page, (text) => levelOf(text) >= hiddenAt + 5);  // it goes on when shown
      assert.deepEqual(errors, []);
    });
  });

  test("Alt with a letter or digit is the game's: the pit goes on, the summary plays again", async () => {
    await withBrowser(async ({ context, server }) => {
      const { page, errors } = await openPage(context, server.origin);
      await startGame(page);
      // Whether the page took a keydown with Alt held for itself (prevented its default).
      const altDown = (key, code) => page.evaluate(([key, code]) => !dispatchEvent(
        new KeyboardEvent("keydown", { key, code, altKey: true, bubbles: true, cancelable: true })),
        [key, code]);
      for (const [key, code] of [["x", "KeyX"], ["1", "Digit1"], ["\u2248", "KeyX"]])
        assert.equal(await altDown(key, code), true, `Alt with ${code} (${key}) went to the browser`);
      assert.equal(await altDown("ArrowLeft", "ArrowLeft"), false, "Alt+Left is the browser's back");
      const level = levelOf(await screenText(page));
      await waitForScreen(page, (text) => levelOf(text) > level + 2);  // still in the pit
      await page.keyboard.press("Escape");
      await waitForScreen(page, (text) => text.includes("no honor in quitting"));
      assert.equal(await altDown("y", "KeyY"), true);
      await waitForScreen(page, (text) => levelOf(text) !== null);  // a new game's pit
      assert.deepEqual(errors, []);
    });
  });

  test("Escape twice leaves the pit and the game, to a clear screen", async () => {
    await withBrowser(async ({ context, server }) => {
      const { page, errors } = await openPage(context, server.origin);
      await startGame(page);
      await page.keyboard.press("Escape");
      await waitForScreen(page, (text) => text.includes("no honor in quitting"));
      await page.keyboard.press("Escape");
      await waitForScreen(page, (text) => text.trim() === "");
      assert.match(await page.textContent("#hint"), /The game has ended/);
      assert.deepEqual(await storedFiles(page), {}, "quitting saves nothing");
      assert.deepEqual(errors, []);
    });
  });
});

// A table far over 64 KiB, put in the storage by another page of the origin once the page
// has made it: refused by the size its indexes give, never read, the page's heap sampled
// throughout. A page that reads it whole fails here within the test's time limit.
describe("the page against a huge stored table", { concurrency: 1 }, () => {
  const MiB = 1 << 20;
  const HeapAllowance = 64 * MiB;  // over the page's own use at the title
  const cases = [
    { name: "a 300 MiB text", mib: 300, make: "(mib) => ' '.repeat(mib << 20)" },
    { name: "a 56 MiB text", mib: 56, make: "(mib) => ' '.repeat(mib << 20)" },
    { name: "a 56 MiB Blob", mib: 56,
      make: "(mib) => new Blob(Array(mib).fill(new Uint8Array(1 << 20).fill(32)))" },
  ];
  for (const { name, mib, make } of cases) {
    test(`${name} is refused unread: the title at once, the reason, a bounded heap`,
         { timeout: 180000 }, async () => {
      const server = await serveSite();
      const profile = fs.mkdtempSync(path.join(os.tmpdir(), "tarnwick-huge-"));
      try {
        const seeding = await launchBrowser(server.origin, undefined, { profile });
        try {
          const page = seeding.context.pages()[0];
          await page.goto(`${server.origin}/`);
          await page.evaluate(() => Module.web.openDatabase().then((database) => database.close()));
          await storeFile(page, "tarnwick.sco", mib, make);
        } finally {
          await seeding.close();
        }

        const browser = await launchBrowser(server.origin, undefined, { profile });
        try {
          const started = performance.now();
          const { page, errors } = await openPage(browser.context, server.origin);
          const title = performance.now() - started;
          assert.ok(title < 5000, `${name}: the title took ${title.toFixed(0)} ms`);
          const devtools = await browser.context.newCDPSession(page);
          await devtools.send("HeapProfiler.collectGarbage");
          const heap = async () => (await devtools.send("Runtime.getHeapUsage")).usedSize;
          const own = await heap();
          // Sampled until the table is up, or until the page is gone (its heap limit).
          let peak = own, sampling = true;
          const sampler = (async () => {
            while (sampling) {
              peak = Math.max(peak, await heap());
              await sleep(10);
            }
          })().catch(() => {});
          let table;
          try {
            await startGame(page);
            await loseAgainstTheWall(page);
            table = await enterAndLeave(page, "ANN");
          } finally {
            sampling = false;
            await sampler;
          }
          console.log(`# ${name}: title ${title.toFixed(0)} ms, heap ${(own / MiB).toFixed(1)} MiB ` +
                      `at the title, ${(peak / MiB).toFixed(1)} MiB at most`);
          assert.equal(table.split("\n")[21].trimEnd(),
                       'Score not saved: larger than 64 KiB: "tarnwick.sco"', table);
          assert.match(table.split("\n")[7], /1\. +\d+ +ANN/, table);
          assert.ok(peak - own < HeapAllowance,
                    `${name}: the heap grew by ${((peak - own) / MiB).toFixed(1)} MiB`);
          // Left as it was, and no copy made of it.
          const kept = await page.evaluate(() => new Promise((resolve) => {
            indexedDB.open("tarnwick").onsuccess = (event) => {
              const database = event.target.result;
              const files = database.transaction("files").objectStore("files");
              files.getAllKeys().onsuccess = (keys) => {
                database.close();
                resolve(keys.target.result);
              };
            };
          }));
          assert.deepEqual(kept, ["tarnwick.sco"]);
          assert.deepEqual(errors, []);
        } finally {
          await browser.close();
        }
      } finally {
        await server.close();
        fs.rmSync(profile, { recursive: true, force: true });
      }
    });
  }
});
