// Watching a replay in the page, in Debian's headless Chromium: the hint line's buttons and
// the keys step its speed and pause it, as window.tarnwick.state() and the hint line say; a
// pause holds the screen; the replay ends on its own screen whatever the pace; Escape and
// the Stop button take the page back to its title.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { describe, test } from "node:test";

import { launchBrowser, serveSite, waitForScreen } from "./harness.mjs";

const binary = process.env.TARNWICK_BINARY;
const goldens = path.resolve("../replays");

// The watching part of window.tarnwick.state().
const state = (page) => page.evaluate(() => {
  const { mode, speed, paused } = window.tarnwick.state();
  return { mode, speed, paused };
});
const screenOf = (page) =>
  page.evaluate(() => window.tarnwick.screenText().map((line) => `${line}\n`).join(""));

async function waitForState(page, holds, what, timeout = 120000) {
  const end = performance.now() + timeout;
  for (;;) {
    const now = await state(page);
    if (holds(now)) return now;
    if (performance.now() > end) throw new Error(`${what}: the page stayed at ${JSON.stringify(now)}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

function linkOf(name, origin) {
  const result = spawnSync(binary, ["--replay-link", path.join(goldens, name), `${origin}/index.html`],
                           { encoding: "latin1" });
  assert.equal(result.status, 0, result.stderr);
  return result.stdout.trimEnd();
}

const goldenScreen = (name) =>
  fs.readFileSync(path.join(goldens, name.replace(/\.replay$/, ".out")), "utf8")
    .split("\n").slice(0, 25).map((line) => `${line}\n`).join("");

// A page watching `name`, opened by its link.
async function watching(context, origin, name) {
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (error) => errors.push(String(error)));
  await page.goto(linkOf(name, origin));
  await waitForState(page, (s) => s.mode === "replay", "the link's replay");
  return { page, errors };
}

describe("watching a run in the page", { concurrency: 2 }, () => {
  test("the buttons and keys set the pace, a pause holds the screen, the end stays the same", async () => {
    const server = await serveSite();
    const browser = await launchBrowser(server.origin);
    try {
      const { page, errors } = await watching(browser.context, server.origin, "completed_pit.replay");
      assert.deepEqual(await state(page), { mode: "replay", speed: 1, paused: false });
      assert.equal(await page.isVisible("#watch"), true);
      assert.equal(await page.textContent("#watch-state"), "replay x1");

      const started = await page.evaluate(() => performance.now());
      for (const speed of [2, 4, 8]) {
        await page.click("#watch-faster");
        await waitForState(page, (s) => s.speed === speed, `x${speed} from the button`);
      }
      assert.equal(await page.textContent("#watch-state"), "replay x8");

      await page.click("#watch-pause");
      await waitForState(page, (s) => s.paused, "the pause button");
      assert.equal(await page.textContent("#watch-state"), "replay x8, paused");
      assert.equal(await page.textContent("#watch-pause"), "Go on");
      const held = await screenOf(page);
      await new Promise((resolve) => setTimeout(resolve, 2000));  // what a pause must hold
      assert.equal(await screenOf(page), held, "the screen moved while paused");
      assert.equal((await state(page)).mode, "replay");

      await page.keyboard.press("Space");
      await waitForState(page, (s) => !s.paused, "Space going on");
      const ended = await waitForState(page, (s) => s.mode === "ended", "the end at x8");
      const seconds = (await page.evaluate(() => performance.now()) - started) / 1000;
      console.log(`# completed_pit.replay from x1 to x8, with a pause of 2 s: ${seconds.toFixed(1)} s ` +
                  "(29.1 s at x1)");
      assert.equal(await screenOf(page), goldenScreen("completed_pit.replay"));
      assert.deepEqual(ended, { mode: "ended", speed: 1, paused: false });
      assert.equal(await page.isVisible("#watch"), false, "the controls outlived the replay");
      assert.deepEqual(errors, []);
    } finally {
      await browser.close();
      await server.close();
    }
  });

  test("+, - and the buttons step through the speeds; Escape and Stop go back to the title; a paused replay gives way to another", async () => {
    const server = await serveSite();
    const browser = await launchBrowser(server.origin);
    try {
      const { page, errors } = await watching(browser.context, server.origin, "long_run.replay");
      await page.keyboard.press("+");
      await waitForState(page, (s) => s.speed === 2, "+");
      await page.keyboard.press("-");
      await page.keyboard.press("-");  // no slower than x1
      await waitForState(page, (s) => s.speed === 1, "- twice");
      for (let i = 0; i < 5; ++i) await page.click("#watch-faster");  // past x8: as fast as it goes
      await waitForState(page, (s) => s.speed === Infinity, "flat out");
      assert.equal(await page.textContent("#watch-state"), "replay max");
      await page.click("#watch-slower");
      await waitForState(page, (s) => s.speed === 8, "back to x8");

      await page.keyboard.press("Escape");
      await waitForState(page, (s) => s.mode === "title", "Escape");
      await waitForScreen(page, (text) => text.includes("Choose one:"));
      assert.deepEqual(await state(page), { mode: "title", speed: 1, paused: false });

      // Another run through the address, stopped by its button.
      const link = linkOf("escape.replay", server.origin);
      await page.evaluate((hash) => { location.hash = hash; }, link.slice(link.indexOf("#")));
      await waitForState(page, (s) => s.mode === "replay", "the second link");
      // Paused, it still gives way to a run opened meanwhile, which starts at x1.
      await page.click("#watch-pause");
      await waitForState(page, (s) => s.paused, "the second run paused");
      const third = linkOf("completed_pit.replay", server.origin);
      await page.evaluate((hash) => { location.hash = hash; }, third.slice(third.indexOf("#")));
      await waitForState(page, (s) => s.mode === "replay" && !s.paused, "the third link");
      await page.waitForFunction(() => window.tarnwick.screenText().join("").includes("SCORE"));
      await page.click("#watch-stop");
      await waitForState(page, (s) => s.mode === "title", "the Stop button");
      await waitForScreen(page, (text) => text.includes("Choose one:"));
      // The title is the player's: its keys start a game.
      await page.keyboard.press("s");
      await waitForState(page, (s) => s.mode === "play", "a game after watching");
      assert.deepEqual(errors, []);
    } finally {
      await browser.close();
      await server.close();
    }
  });
});
