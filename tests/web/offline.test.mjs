// The page installed, kept and read out, in Debian's headless Chromium: after one visit it
// reloads and plays with the network cut off and no server; Chromium finds nothing against
// installing it; a new build's files replace the kept ones; opened as a file it says how to
// serve it; and its live region holds the text screens, never the pit in play.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { describe, test } from "node:test";
import { fileURLToPath } from "node:url";

import {
  launchBrowser, levelOf, loseAgainstTheWall, openPage, readPng, screenText, serveSite, site,
  waitForScreen,
} from "./harness.mjs";

const sources = fileURLToPath(new URL("../../frontends/web/", import.meta.url));

async function withBrowser(body, root = site) {
  const server = await serveSite(root);
  const browser = await launchBrowser(server.origin);
  try {
    await body({ ...browser, server });
  } finally {
    await browser.close();
    await server.close();
  }
  assert.deepEqual(browser.outside, [], "the page asked for something outside its site");
}

// Once the page's worker has kept its files and serves the page.
async function waitUntilKept(page) {
  await page.waitForFunction(() => navigator.serviceWorker && navigator.serviceWorker.controller,
                             null, { timeout: 60000 });
}

// The names of the page's caches, and a wait until they are as `wanted`.
const cacheNames = (page) => page.evaluate(() => caches.keys());

async function waitForCaches(page, wanted, timeout = 60000) {
  const end = performance.now() + timeout;
  let names = [];
  while (performance.now() < end) {
    names = await cacheNames(page);
    if (wanted(names)) return names;
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  throw new Error(`the caches stayed ${JSON.stringify(names)}`);
}

// The rows of the live region, as a screen reader is given them.
const spokenRows = (page) => page.$$eval("#speech > div", (rows) => rows.map((row) => row.textContent));

async function waitForSpoken(page, wanted, timeout = 60000) {
  const end = performance.now() + timeout;
  let rows = [];
  while (performance.now() < end) {
    rows = await spokenRows(page);
    if (wanted(rows)) return rows;
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  throw new Error(`the live region did not hold what was awaited; it holds:\n${rows.join("\n")}`);
}

// A text screen's rows as they should be read: without outer spaces, a run of spaces as one.
const tidy = (lines) => lines.map((line) => line.replace(/ +/g, " ").trim());

describe("the page kept, installed and read out", { concurrency: 4 }, () => {
  test("after one visit it reloads and plays with the network cut off and no server, and is installable", async () => {
    await withBrowser(async ({ context, server }) => {
      const { page, errors } = await openPage(context, server.origin);
      await waitUntilKept(page);

      const cdp = await context.newCDPSession(page);
      const { installabilityErrors } = await cdp.send("Page.getInstallabilityErrors");
      assert.deepEqual(installabilityErrors, []);
      // The manifest's icons are the icon tool's pictures, at the sizes it says.
      const manifest = JSON.parse(fs.readFileSync(path.join(site, "tarnwick.webmanifest"), "utf8"));
      assert.deepEqual(manifest.icons.map((icon) => icon.sizes), ["192x192", "512x512"]);
      for (const icon of manifest.icons) {
        const picture = readPng(fs.readFileSync(path.join(site, icon.src)));
        assert.equal(`${picture.width}x${picture.height}`, icon.sizes, icon.src);
        assert.ok(new Set(picture.pixels).size > 1, `${icon.src} is a picture of one colour`);
      }
      assert.match(manifest.display, /^(fullscreen|standalone)$/);
      assert.equal(manifest.background_color, "#000000");

      await server.close();
      await context.setOffline(true);
      const responses = [];
      page.on("response", (response) => responses.push(response));
      await page.reload();
      await waitForScreen(page, (text) => text.includes("Choose one:"));
      assert.ok(responses.length >= 4, `the reload loaded ${responses.length} files`);
      for (const response of responses) {
        assert.ok(response.fromServiceWorker(), `${response.url()} did not come from the worker`);
        assert.equal(response.status(), 200, response.url());
      }
      await page.keyboard.press("s");
      await waitForScreen(page, (text) => levelOf(text) !== null);
      const level = levelOf(await screenText(page));
      await waitForScreen(page, (text) => levelOf(text) > level);
      assert.deepEqual(errors, []);
    });
  });

  test("a new build's files replace the kept ones, and the older copies go", async () => {
    const copy = fs.mkdtempSync(path.join(os.tmpdir(), "tarnwick-site-"));
    try {
      fs.cpSync(site, copy, { recursive: true });
      await withBrowser(async ({ context, server }) => {
        const { page } = await openPage(context, server.origin);
        await waitUntilKept(page);
        const first = await cacheNames(page);
        assert.equal(first.length, 1, `caches: ${first}`);

        // The next build: a page that differs, and the worker the build writes for it.
        const index = path.join(copy, "index.html");
        fs.writeFileSync(index, fs.readFileSync(index, "utf8").replace(
          "<title>Tarnwick</title>", "<title>Tarnwick, built again</title>"));
        const files = JSON.parse(/const Files = (\[.*\]);/.exec(
          fs.readFileSync(path.join(copy, "service-worker.js"), "utf8"))[1])
          .map((file) => (file === "./" ? "index.html" : file));
        execFileSync("cmake", [`-DSITE=${copy}`, `-DFILES=${files.join(";")}`,
                               `-DTEMPLATE=${path.join(sources, "service_worker.js.in")}`,
                               `-DOUTPUT=${path.join(copy, "service-worker.js")}`,
                               "-P", path.join(sources, "service_worker.cmake")]);

        // Online, the new page comes from the server at once; its worker takes over.
        await page.reload();
        assert.equal(await page.title(), "Tarnwick, built again");
        await waitForCaches(page, (names) => names.length === 1 && names[0] !== first[0]);

        await server.close();
        await context.setOffline(true);
        await page.reload();
        assert.equal(await page.title(), "Tarnwick, built again");
        await waitForScreen(page, (text) => text.includes("Choose one:"));
      }, copy);
    } finally {
      fs.rmSync(copy, { recursive: true, force: true });
    }
  });

  test("opened as a file it says on the page that it must be served, and how", async () => {
    const browser = await launchBrowser("file://");
    try {
      const page = await browser.context.newPage();
      const folder = path.resolve(site);
      await page.goto(`file://${path.join(folder, "index.html")}`);
      const message = page.locator("#served");
      await message.waitFor({ state: "visible", timeout: 60000 });
      const text = await message.textContent();
      assert.match(text, /must be served/);
      assert.ok(text.includes(`python3 -m http.server -d ${folder} 8000`), text);
      assert.ok(text.includes("http://localhost:8000/"), text);
      // On the screen, not only in the page.
      const box = await message.boundingBox(), viewport = page.viewportSize();
      assert.ok(box.x >= 0 && box.y >= 0 && box.x + box.width <= viewport.width &&
                box.y + box.height <= viewport.height, JSON.stringify(box));
    } finally {
      await browser.close();
    }
  });

  test("the live region holds the title menu, the rules and the name question, never the pit in play", async () => {
    await withBrowser(async ({ context, server }) => {
      const { page } = await openPage(context, server.origin);
      assert.equal(await page.getByRole("application", { name: /Tarnwick/ }).count(), 1,
                   "the canvas is not labelled");
      assert.equal(await page.getAttribute("#speech", "aria-live"), "polite");

      // Each text screen row by row, as the screen shows it.
      const readAsShown = async (shows) => {
        const text = await waitForScreen(page, shows);
        const rows = tidy(text.split("\n").slice(0, 25));
        await waitForSpoken(page, (spoken) => spoken.join("\n") === rows.join("\n"));
        return rows;
      };
      const menu = await readAsShown((text) => text.includes("Choose one:"));
      for (const line of ["TARNWICK, an update of Dravelt.", "Choose one:", "Start game",
                          "Quit game"])
        assert.ok(menu.includes(line), `the menu as read lacks "${line}":\n${menu.join("\n")}`);

      await page.keyboard.press("g");
      const rules = await readAsShown((text) => !text.includes("Choose one:") && text.trim() !== "");
      assert.ok(rules.filter((row) => row !== "").length > 10, rules.join("\n"));
      await page.keyboard.press("Space");
      await readAsShown((text) => text.includes("Choose one:"));

      // In the pit: nothing, turn after turn, not even for a moment.
      await page.evaluate(() => {
        window.spokenInPlay = [];
        new MutationObserver(() => window.spokenInPlay.push(
          document.getElementById("speech").textContent)).observe(
          document.getElementById("speech"), { subtree: true, childList: true, characterData: true });
      });
      await page.keyboard.press("s");
      const start = levelOf(await waitForScreen(page, (text) => levelOf(text) !== null));
      for (const depth of [start + 5, start + 10]) {
        await waitForScreen(page, (text) => levelOf(text) >= depth);
        await waitForSpoken(page, (spoken) => spoken.every((row) => row === ""));
        assert.ok(levelOf(await screenText(page)) !== null, "the pit ended meanwhile");
      }
      const spokenInPlay = await page.evaluate(() => window.spokenInPlay);
      assert.ok(spokenInPlay.length > 0, "the region never changed from the menu");
      for (const text of spokenInPlay)
        assert.ok(!/SCORE|strength|\u2592/.test(text), `the pit was read out: ${text}`);

      await loseAgainstTheWall(page);
      const question = await readAsShown((text) => text.includes("What is your name"));
      assert.ok(question.includes("You have qualified for the hall of fame."), question.join("\n"));
    });
  });
});
