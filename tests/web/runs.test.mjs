// The page's runs in Debian's headless Chromium, read through window.tarnwick: the golden
// replays, opened by the links the native binary prints, by the file picker and by a drop,
// end on their expected screens against their own score tables; a game played in the page
// and saved plays natively to the same screen and score, and its copied link in the page;
// every refusal of the native player, a huge file and damaged links show the player's own
// message while the game plays on.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { describe, test } from "node:test";
import zlib from "node:zlib";

import {
  launchBrowser, levelOf, loseAgainstTheWall, openPage, serveSite, storedFiles, storeFile,
  waitForScreen,
} from "./harness.mjs";

const binary = process.env.TARNWICK_BINARY;
const screenshots = process.env.TARNWICK_WEB_SCREENSHOTS;  // where to keep the pictures, if set
const goldens = path.resolve("../replays");
const hostile = path.resolve("../replay/hostile");
const LargestRun = 32 * 1024 * 1024;  // replay::LargestSharedReplay
const LongestLinkData = 2000000;      // replay::LongestLinkData

async function withBrowser(body) {
  const server = await serveSite();
  const browser = await launchBrowser(server.origin);
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "tarnwick-runs-"));
  try {
    await body({ ...browser, server, work });
  } finally {
    await browser.close();
    await server.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
  assert.deepEqual(browser.outside, [], "the page asked for something outside its site");
}

const state = (page) => page.evaluate(() => window.tarnwick.state());

// The text screen through the automation interface, as the native binary prints it.
async function screenOf(page) {
  const lines = await page.evaluate(() => window.tarnwick.screenText());
  assert.equal(lines.length, 25);
  return lines.map((line) => `${line}\n`).join("");
}

async function waitForMode(page, mode, timeout = 240000) {
  const end = performance.now() + timeout;
  for (;;) {
    const now = await state(page);
    if (now.mode === mode) return;
    if (performance.now() > end) throw new Error(`the page stayed in mode ${now.mode}, not ${mode}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// The notice that says why a run was refused, once it shows.
async function waitForNotice(page) {
  await page.waitForSelector("#notice:not([hidden])", { timeout: 30000 });
  return page.textContent("#notice");
}

// The native player's result for `file` played headless in its own folder, so that it
// names the file as the page does (by its name alone).
function playNatively(file) {
  const result = spawnSync(binary, ["--replay", path.basename(file), "--headless"],
                           { cwd: path.dirname(file), encoding: "utf8" });
  return { status: result.status, out: result.stdout, err: result.stderr };
}

// The first 25 lines of a headless run's output: its final screen.
const screenPart = (out) => out.split("\n").slice(0, 25).map((line) => `${line}\n`).join("");

// The message the page shows for a refusal the native player prints on stderr.
function pageMessage(err) {
  return err.trimEnd().split("\n").map((line) => line.replace(/^tarnwick: /, "")).join("\n");
}

function linkOf(file, page) {
  const result = spawnSync(binary, ["--replay-link", file, page], { encoding: "latin1" });
  assert.equal(result.status, 0, result.stderr);
  return result.stdout.trimEnd();
}

function base64Url(bytes) {
  return Buffer.from(bytes).toString("base64").replace(/\+/g, "-").replace(/\//g, "_")
    .replace(/=+$/, "");
}

async function startGame(page) {
  await page.keyboard.press("s");
  await waitForScreen(page, (text) => levelOf(text) !== null);
}

// A game paused in its pit (P), so that nothing ends it while runs are refused.
async function pauseAGame(page) {
  await startGame(page);
  await page.keyboard.press("p");
  // Paused once the pit stands still over a few turns.
  for (let text = await screenOf(page); ;) {
    await new Promise((resolve) => setTimeout(resolve, 300));
    const now = await screenOf(page);
    if (now === text) return levelOf(now);
    text = now;
  }
}

// The game that was paused at `level` goes on where it stood, once P is pressed again: the
// same game, not a new one.
async function playsOn(page, level) {
  assert.equal((await state(page)).mode, "play");
  await page.keyboard.press("p");
  await waitForScreen(page, (text) => levelOf(text) > level && levelOf(text) < level + 100);
}

// A file dropped on the page's canvas, as a file manager drops it.
async function dropFile(page, name, bytes) {
  await page.evaluate(([name, text]) => {
    const transfer = new DataTransfer();
    const bytes = Uint8Array.from(text, (character) => character.charCodeAt(0));
    transfer.items.add(new File([bytes], name));
    const canvas = document.getElementById("screen");
    canvas.dispatchEvent(new DragEvent("dragover", { dataTransfer: transfer, bubbles: true, cancelable: true }));
    canvas.dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, [name, bytes.toString("latin1")]);
}

function goldenReplays() {
  return fs.readdirSync(goldens).filter((name) => name.endsWith(".replay")).sort();
}

describe("the page's runs", { concurrency: 4 }, () => {
  test("every golden replay opened by its --replay-link link ends on its screen, against its own scores", async () => {
    await withBrowser(async ({ context, server }) => {
      // A stored table the replays must not see (it would change the hall of fame's) nor
      // change.
      const first = await openPage(context, server.origin);
      const stored = '"ZED",999999\r\n';
      await storeFile(first.page, "tarnwick.sco", stored);
      await Promise.all(goldenReplays().map(async (name) => {
        const link = linkOf(path.join(goldens, name), `${server.origin}/index.html`);
        const page = await context.newPage();
        const errors = [];
        page.on("pageerror", (error) => errors.push(String(error)));
        await page.goto(link);
        await waitForMode(page, "replay");
        if (screenshots && name === "completed_pit.replay") {
          // The README's picture of the page watching a run.
          await waitForScreen(page, (text) => levelOf(text) >= 120, 120000);
          await page.screenshot({ path: path.join(screenshots, "web-replay.png") });
        }
        await waitForMode(page, "ended");
        const wanted = screenPart(fs.readFileSync(path.join(goldens, name.replace(/\.replay$/, ".out")), "utf8"));
        assert.equal(await screenOf(page), wanted, name);
        assert.equal(await page.evaluate(() => document.getElementById("notice").hidden), true, name);
        const firstFrame = await page.evaluate(
          () => performance.getEntriesByName("tarnwick-run-first-frame")[0].startTime);
        console.log(`# ${name}: a link of ${link.length - link.indexOf("#replay=") - 8} characters ` +
                    `of data (${link.length} with the address); first frame ${firstFrame.toFixed(0)} ms ` +
                    "after the link was opened");
        assert.deepEqual(errors, [], name);
        await page.close();
      }));
      assert.deepEqual(await storedFiles(first.page), { "tarnwick.sco": stored });
      assert.deepEqual(first.errors, []);
    });
  });

  test("a run opened through the file picker or dropped on the page ends on its screen", async () => {
    await withBrowser(async ({ context, server }) => {
      for (const [how, name] of [["picker", "escape.replay"], ["drop", "hall_of_fame.replay"]]) {
        const { page, errors } = await openPage(context, server.origin);
        await startGame(page);
        const file = path.join(goldens, name);
        if (how === "picker") await page.setInputFiles("#run-file", file);
        else await dropFile(page, name, fs.readFileSync(file));
        await waitForMode(page, "replay");
        assert.equal(await page.textContent("#keys"), `Watching ${name}`);
        await waitForMode(page, "ended");
        assert.equal(await screenOf(page), screenPart(playNatively(file).out), `${how}: ${name}`);
        assert.match(await page.textContent("#hint"), /The replay has ended/);
        // A key then plays a game of the player's own.
        await page.keyboard.press("Space");
        await waitForMode(page, "title");
        await startGame(page);
        assert.equal((await state(page)).mode, "play");
        assert.deepEqual(errors, [], how);
        await page.close();
      }
    });
  });

  test("a game played and saved plays natively to the same screen and score, and by its copied link in the page", async () => {
    await withBrowser(async ({ context, server, work }) => {
      await context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: server.origin });
      const { page, errors } = await openPage(context, server.origin);
      // The stored table the game's hall of fame shows: the recording must hold it.
      await storeFile(page, "tarnwick.sco", '"ZED",999999\r\n');
      await page.reload();
      await waitForScreen(page, (text) => text.includes("Choose one:"));
      assert.deepEqual(await state(page), { mode: "title", speed: 1, paused: false, screen: "title" });
      await startGame(page);
      assert.equal((await state(page)).mode, "play");
      await loseAgainstTheWall(page);
      assert.match(await page.textContent("#hint"), /Game over, \d+ points: Save run keeps it/);
      for (const key of ["A", "N", "N", "Enter"]) await page.keyboard.press(key);
      const table = await waitForScreen(page, (text) => text.includes("Press any key to continue"));
      assert.match(table, /ZED/, table);
      await page.keyboard.press("Space");
      await waitForScreen(page, (text) => text.includes("Do you wish to play again?"));
      const seen = await screenOf(page);

      const [download] = await Promise.all([page.waitForEvent("download"), page.click("#save-run")]);
      const name = download.suggestedFilename();
      const match = /^tarnwick-(\d{8})-(\d{4})-(\d+)\.replay$/.exec(name);
      assert.ok(match, name);
      const file = path.join(work, name);
      await download.saveAs(file);
      assert.match(fs.readFileSync(file, "latin1").split("\n")[1], /^scores ".*ZED.*999999/);
      const native = playNatively(file);
      assert.equal(native.status, 0, native.err);
      assert.equal(screenPart(native.out), seen);
      assert.equal(native.out.split("\n")[25], `Score: ${match[3]}`);
      assert.ok(Number(match[3]) > 0, name);

      await page.click("#copy-link");
      await page.waitForFunction(() => /Link copied/.test(document.getElementById("keys").textContent));
      const link = await page.evaluate(() => navigator.clipboard.readText());
      assert.ok(link.startsWith(`${server.origin}/#replay=`), link);
      const data = link.slice(link.indexOf("#replay=") + 8);
      assert.match(data, /^[A-Za-z0-9_-]+$/);
      assert.equal(zlib.inflateRawSync(Buffer.from(data, "base64url")).toString("latin1"),
                   fs.readFileSync(file, "latin1"));
      const watcher = await context.newPage();
      await watcher.goto(link);
      await waitForMode(watcher, "ended");
      assert.equal(await screenOf(watcher), seen);
      // Leaving ends the program: the page says so.
      await page.bringToFront();
      await page.keyboard.press("n");
      await waitForMode(page, "ended");
      assert.deepEqual(errors, []);
    });
  });

  test("every refusal of the native player shows its message and the game plays on", async () => {
    await withBrowser(async ({ context, server, work }) => {
      const files = {
        "terminal_escapes.replay": fs.readFileSync(path.join(hostile, "terminal_escapes.replay")),
        "scores.replay": Buffer.from('"ANN",5200\r\n'),
        "empty.replay": Buffer.from(""),
        "version-1.replay": Buffer.from("tarnwick-replay 1\nscores none\n"),
        "version-4.replay": Buffer.from("tarnwick-replay 4\nscores none\n"),
        "damaged.replay": Buffer.from("tarnwick-replay 2\nscores none\ntimer 36000.00\nkey q\n"),
        "unknown.replay": Buffer.from("tarnwick-replay 2\nscores none\nwarp 9\n"),
        "long-line.replay": Buffer.from(`tarnwick-replay 2\nscores none\nkey "${"a".repeat(300000)}"\n`),
      };
      const { page, errors } = await openPage(context, server.origin);
      const level = await pauseAGame(page);
      for (const [name, bytes] of Object.entries(files)) {
        const file = path.join(work, name);
        fs.writeFileSync(file, bytes);
        const native = playNatively(file);
        assert.equal(native.status, 1, `${name}: ${native.out}`);
        await page.setInputFiles("#run-file", file);
        assert.equal(await waitForNotice(page), pageMessage(native.err), name);
        assert.equal((await state(page)).mode, "play", name);
        await page.click("#notice");
        assert.equal(await page.evaluate(() => document.getElementById("notice").hidden), true);
      }
      await playsOn(page, level);
      assert.deepEqual(errors, []);
    });
  });

  test("a replay out of step stops with the player's message, and a key plays on", async () => {
    await withBrowser(async ({ context, server, work }) => {
      const file = path.join(work, "out-of-step.replay");
      fs.writeFileSync(file, 'tarnwick-replay 2\nscores none\nkey "x"\n');
      const native = playNatively(file);
      assert.equal(native.status, 1);
      const { page, errors } = await openPage(context, server.origin);
      await page.setInputFiles("#run-file", file);
      assert.equal(await waitForNotice(page), pageMessage(native.err));
      assert.equal((await state(page)).mode, "ended");
      await page.keyboard.press("Space");
      await waitForMode(page, "title");
      await playsOn(page, await pauseAGame(page));
      assert.deepEqual(errors, []);
    });
  });

  test("an endless idle run ends at once, as natively", async () => {
    await withBrowser(async ({ context, server }) => {
      const file = path.join(hostile, "endless_idle.replay");
      const { page, errors } = await openPage(context, server.origin);
      await page.setInputFiles("#run-file", file);
      await waitForMode(page, "ended");
      const native = playNatively(file);
      assert.equal(native.status, 0, native.err);
      assert.equal(await screenOf(page), screenPart(native.out));
      assert.deepEqual(errors, []);
    });
  });

  test("a huge file is refused by its size, none of it read", async () => {
    await withBrowser(async ({ context, server, work }) => {
      // Every read of a file's bytes is counted.
      await context.addInitScript(() => {
        window.bytesAsked = [];
        for (const method of ["slice", "arrayBuffer", "text", "stream"]) {
          const original = Blob.prototype[method];
          Blob.prototype[method] = function (...args) {
            if (this instanceof File) window.bytesAsked.push(method);
            return original.apply(this, args);
          };
        }
      });
      const file = path.join(work, "huge.replay");
      fs.writeFileSync(file, "tarnwick-replay 2\nscores none\n");
      fs.truncateSync(file, 100 * 1024 * 1024);  // 100 MB, sparse
      const { page, errors } = await openPage(context, server.origin);
      const level = await pauseAGame(page);
      await page.setInputFiles("#run-file", file);
      assert.equal(await waitForNotice(page), "\"huge.replay\" is larger than 32 MiB, more than the page plays");
      assert.deepEqual(await page.evaluate(() => window.bytesAsked), []);
      await playsOn(page, level);
      assert.deepEqual(errors, []);
    });
  });

  test("a damaged, too long or too large link is refused with its message and the game plays on", async () => {
    const text = fs.readFileSync(path.join(goldens, "escape.replay"));
    const deflated = zlib.deflateRawSync(text);
    const cases = [
      ["padding", "Zg==", 'the link is damaged: character 3 of its data, "=", is not base64url'],
      ["base64's own alphabet", `${base64Url(deflated).slice(0, 10)}+/`,
       'the link is damaged: character 11 of its data, "+", is not base64url'],
      ["a length no encoding has", "Zm9vY",
       "the link is damaged: its data of 5 characters is not base64url of any bytes"],
      ["not DEFLATE", base64Url(Buffer.from("this is not a deflate stream")),
       "the link is damaged: its compressed data is not a whole DEFLATE stream"],
      ["cut short", base64Url(deflated.subarray(0, deflated.length >> 1)),
       "the link is damaged: its compressed data is not a whole DEFLATE stream"],
      ["bytes after the stream", base64Url(Buffer.concat([deflated, Buffer.from("xyz")])),
       "the link is damaged: its compressed data is not a whole DEFLATE stream"],
      ["a bomb", base64Url(zlib.deflateRawSync(Buffer.alloc(LargestRun + 1, 0x41))),
       "the link is larger than 32 MiB, more than the page plays"],
      ["too long", "A".repeat(LongestLinkData + 4),
       `the link holds ${LongestLinkData + 4} characters of data; a link holds at most ${LongestLinkData}`],
      ["not a replay", base64Url(zlib.deflateRawSync(Buffer.from("hello\n"))),
       "the link is not a Tarnwick replay"],
    ];
    await withBrowser(async ({ context, server }) => {
      const { page, errors } = await openPage(context, server.origin);
      const level = await pauseAGame(page);
      for (const [what, data, message] of cases) {
        await page.evaluate((data) => { location.hash = `#replay=${data}`; }, data);
        assert.equal(await waitForNotice(page), message, what);
        assert.equal((await state(page)).mode, "play", what);
        await page.click("#notice");
      }
      await playsOn(page, level);
      assert.deepEqual(errors, []);
    });
  });

  test("a browser without raw DEFLATE streams says so for a link and plays on", async () => {
    await withBrowser(async ({ context, server }) => {
      await context.addInitScript(() => {
        delete window.CompressionStream;
        delete window.DecompressionStream;
      });
      const link = linkOf(path.join(goldens, "escape.replay"), `${server.origin}/index.html`);
      const { page, errors } = await openPage(context, server.origin);
      const level = await pauseAGame(page);
      await page.evaluate((hash) => { location.hash = hash; }, link.slice(link.indexOf("#")));
      assert.match(await waitForNotice(page), /^This browser cannot read or write the raw DEFLATE of a link/);
      await page.click("#notice");
      await page.click("#copy-link");
      assert.match(await waitForNotice(page), /^This browser cannot read or write the raw DEFLATE of a link/);
      await playsOn(page, level);
      assert.deepEqual(errors, []);
    });
  });
});
