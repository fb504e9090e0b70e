// The page served by tarnwick-server, in Debian's headless Chromium: a game recorded from a
// session of the server, lost into the hall of fame, sent to the world table with one click;
// its row on /table, seeded live; its "watch" link plays it in the page to the same final
// screen. Skipped without the server (TARNWICK_SERVER_BINARY: the build's TARNWICK_SERVER).
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { describe, test } from "node:test";

import { launchBrowser, levelOf, loseAgainstTheWall, openPage, site, waitForScreen } from "./harness.mjs";

const serverBinary = process.env.TARNWICK_SERVER_BINARY;
const meter = process.env.TARNWICK_TIMER_PACE_METER;  // prints how far the reads strayed, if set

// tarnwick-server on a port it picks, serving the site, its table in a folder of its own.
async function startServer(folder) {
  const child = spawn(serverBinary, ["--listen", "127.0.0.1:0", "--site", site, "--db",
                                     path.join(folder, "world.db")],
                      { stdio: ["ignore", "pipe", "inherit"] });
  const port = await new Promise((resolve, reject) => {
    let said = "";
    child.stdout.on("data", (chunk) => {
      said += chunk;
      const match = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(said);
      if (match) resolve(Number(match[1]));
    });
    child.on("exit", (status) => reject(new Error(`tarnwick-server ended (${status}): ${said}`)));
  });
  return {
    origin: `http://127.0.0.1:${port}`,
    stop: () => new Promise((resolve) => {
      child.removeAllListeners("exit");
      child.on("exit", resolve);
      child.kill("SIGTERM");
    }),
  };
}

async function screenOf(page) {
  const lines = await page.evaluate(() => window.tarnwick.screenText());
  return lines.map((line) => `${line}\n`).join("");
}

async function waitForMode(page, mode, timeout = 240000) {
  const end = performance.now() + timeout;
  while ((await page.evaluate(() => window.tarnwick.state().mode)) !== mode) {
    if (performance.now() > end) throw new Error(`the page never reached mode ${mode}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

async function getJson(origin, target) {
  const response = await fetch(origin + target);
  assert.equal(response.status, 200, target);
  return response.json();
}

describe("the page served by tarnwick-server", { skip: !serverBinary && "no tarnwick-server (TARNWICK_SERVER=OFF)" }, () => {
  test("a game lost into the hall of fame is sent with one click, seeded live, and watched from the table", async () => {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), "tarnwick-world-page-"));
    const server = await startServer(folder);
    const browser = await launchBrowser(server.origin);
    try {
      const { page, errors } = await openPage(browser.context, server.origin);
      await page.waitForSelector("#world-table:not([hidden])");
      assert.equal(await page.isHidden("#send-run"), true, "nothing to send before a game ends");
      await page.keyboard.press("s");
      await waitForScreen(page, (text) => levelOf(text) !== null);
      await loseAgainstTheWall(page);
      for (const key of ["A", "C", "E", "Enter"]) await page.keyboard.press(key);
      await waitForScreen(page, (text) => text.includes("Press any key to continue"));
      await page.keyboard.press("Space");
      await waitForScreen(page, (text) => text.includes("Do you wish to play again?"));
      const seen = await screenOf(page);
      // Offered, and never sent without the click.
      await page.waitForSelector("#send-run:not([hidden])");
      assert.deepEqual((await getJson(server.origin, "/api/table")).runs, []);

      await page.click("#send-run");
      await page.waitForFunction(() => /world table at rank/.test(document.getElementById("keys").textContent));
      const hint = await page.textContent("#keys");
      assert.match(hint, /^On the world table at rank 1, \d+ points, seeded live$/, hint);
      const [row] = (await getJson(server.origin, "/api/table")).runs;
      assert.equal(row.name, "ACE");
      assert.equal(row.kind, "seeded live");
      const replay = await (await fetch(`${server.origin}/api/runs/${row.id}/replay`)).text();
      assert.match(replay.split("\n")[1], /^session [0-9a-f]{32}$/);
      if (meter) {
        const file = path.join(folder, "page.replay");
        fs.writeFileSync(file, replay, "latin1");
        const { spawnSync } = await import("node:child_process");
        console.log(`# ${spawnSync(meter, [file], { encoding: "utf8" }).stdout.trim().split("\n")[0]}`);
      }
      const table = await (await fetch(`${server.origin}/table`)).text();
      assert.match(table, new RegExp(`<td>ACE</td><td>${row.score}</td><td>1</td><td>seeded live</td>`), table);
      assert.ok(table.includes(`href="/watch/${row.id}"`), table);

      // The table's "watch" plays the run in the page to the screen the player saw.
      const watcher = await browser.context.newPage();
      await watcher.goto(`${server.origin}/table`);
      await Promise.all([watcher.waitForURL(/#replay=/), watcher.click(`a[href="/watch/${row.id}"]`)]);
      await waitForMode(watcher, "ended");
      assert.equal(await screenOf(watcher), seen);
      assert.deepEqual(errors, []);
    } finally {
      await browser.close();
      await server.stop();
      fs.rmSync(folder, { recursive: true, force: true });
    }
    assert.deepEqual(browser.outside, [], "the page asked for something outside its site");
  });
});
