// What the page's tests and its meter share: a static server on the loopback, Debian's
// Chromium through playwright-core, the page's own read-back, and a PNG reader.
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import { chromium } from "playwright-core";

export const site = process.env.TARNWICK_WEB_SITE;
export const chromiumPath = process.env.TARNWICK_CHROMIUM || "/usr/bin/chromium";

const ContentTypes = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".wasm": "application/wasm",
  ".png": "image/png",
  ".webmanifest": "application/manifest+json",
};

// Serves the site's files (or those of `root`), as any static server would, and lists what
// was asked for.
export async function serveSite(root = site) {
  const requests = [];
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, "http://localhost");
    requests.push({ path: url.pathname, at: performance.now() });
    const name = url.pathname === "/" ? "index.html" : path.basename(url.pathname);
    const file = path.join(root, name);
    if (request.method !== "GET" || !fs.existsSync(file)) {
      response.writeHead(404, { "Content-Type": "text/plain" }).end("not found\n");
      return;
    }
    response.writeHead(200, {
      "Content-Type": ContentTypes[path.extname(name)] || "application/octet-stream",
      "Cache-Control": "no-store",
    });
    fs.createReadStream(file).pipe(response);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  // localhost: a secure context, as the README's `python3 -m http.server` gives.
  const origin = `http://localhost:${server.address().port}`;
  // Closed at once, keep-alive connections and all: the page then has no server.
  const close = () => new Promise((resolve) => {
    server.close(() => resolve());
    server.closeAllConnections();
  });
  return { origin, requests, close };
}

// Chromium with a profile of its own (so its storage is fresh), every request outside
// `origin` refused and counted. The sandbox needs a user other than root. `profile` names
// a profile to use instead (kept at the end: its owner removes it), `args` adds flags,
// `device` the context's options for the device (hasTouch, isMobile, deviceScaleFactor).
export async function launchBrowser(origin, viewport = { width: 1400, height: 1100 },
                                    { profile: given = null, args = [], device = {} } = {}) {
  const profile = given || fs.mkdtempSync(path.join(os.tmpdir(), "tarnwick-chromium-"));
  const context = await chromium.launchPersistentContext(profile, {
    ...device,
    executablePath: chromiumPath,
    headless: true,
    chromiumSandbox: process.getuid() !== 0,
    viewport,
    args: ["--headless=new", "--disable-gpu", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync", "--mute-audio", ...args],
  });
  const outside = [];
  await context.route("**/*", (route) => {
    if (route.request().url().startsWith(origin)) return route.continue();
    outside.push(route.request().url());
    return route.abort();
  });
  return {
    context,
    outside,
    profile,
    async close() {
      await context.close();
      if (!given) fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// The page's question whether a world table serves it, answered 404 by any other server (or
// not at all, offline): the one console error a page served so is expected to have.
function worldTableProbe(message) {
  return /^Failed to load resource/.test(message.text()) &&
         /\/api\/table\?limit=1$/.test(message.location().url || "");
}

// A page of the context, its console errors (but the world table's question) and uncaught
// exceptions collected.
export async function openPage(context, origin) {
  const page = context.pages()[0] && context.pages()[0].url() === "about:blank"
    ? context.pages()[0] : await context.newPage();
  const errors = [];
  page.on("console", (message) => {
    if (message.type() === "error" && !worldTableProbe(message)) errors.push(message.text());
  });
  page.on("pageerror", (error) => errors.push(String(error)));
  await page.goto(`${origin}/`);
  await waitForScreen(page, (text) => text.includes("Choose one:"));
  return { page, errors };
}

// The screen the game last presented, as 25 lines of text, read through the program's
// export (called directly: ccall waits for a suspended main to return).
export async function screenText(page) {
  return page.evaluate(() =>
    window.Module && Module.calledRun ? Module.UTF8ToString(Module._web_screen_text()) : "");
}

// Polls the screen until `wanted` holds; a minute at most, for a machine that is busy.
export async function waitForScreen(page, wanted, timeout = 60000) {
  const end = performance.now() + timeout;
  let text = "";
  while (performance.now() < end) {
    text = await screenText(page);
    if (wanted(text)) return text;
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  throw new Error(`the screen did not show what was awaited; it shows:\n${text}`);
}

// The depth the status line shows ("level N"), or nothing outside a pit.
export function levelOf(text) {
  const match = /level\s+(\d+)/.exec(text.split("\n")[24] || "");
  return match ? Number(match[1]) : null;
}

// Steers into the left wall until the ship is lost and the hall of fame asks for a name.
export async function loseAgainstTheWall(page) {
  for (let i = 0; i < 2000; ++i) {
    if ((await screenText(page)).includes("What is your name")) return;
    await page.keyboard.press("ArrowLeft");
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
  throw new Error("the ship was never lost");
}

// A key as a keyboard of another layout sends it: playwright types characters off the US
// layout as text input, without a keydown.
export async function pressCharacter(page, key, code) {
  await page.evaluate(([key, code]) => {
    dispatchEvent(new KeyboardEvent("keydown", { key, code, bubbles: true, cancelable: true }));
  }, [key, code]);
}

// The page's storage at whatever version it is (created as the first page made it when
// there is none): the texts of the hall of fame's files. The connection is closed after,
// so that the page may open a newer version.
export async function storedFiles(page) {
  return page.evaluate(() => new Promise((resolve, reject) => {
    const request = indexedDB.open("tarnwick");
    request.onupgradeneeded = () => request.result.createObjectStore("files");
    request.onerror = () => reject(request.error);
    request.onsuccess = () => {
      const database = request.result;
      const files = database.transaction("files").objectStore("files");
      const stored = {};
      const done = () => {
        database.close();
        resolve(stored);
      };
      const names = files.getAllKeys();
      names.onsuccess = () => {
        let left = names.result.length;
        if (left === 0) done();
        for (const name of names.result) {
          files.get(name).onsuccess = (event) => {
            stored[name] = event.target.result;
            if (--left === 0) done();
          };
        }
      };
    };
  }));
}

// Puts `value` as `name` in the page's storage; `make` (a function's text) makes the value
// in the page instead, from `value`.
export async function storeFile(page, name, value, make = null) {
  await page.evaluate(([name, value, make]) => new Promise((resolve, reject) => {
    const request = indexedDB.open("tarnwick");
    request.onupgradeneeded = () => request.result.createObjectStore("files");
    request.onerror = () => reject(request.error);
    request.onsuccess = () => {
      const database = request.result;
      const transaction = database.transaction("files", "readwrite");
      transaction.objectStore("files").put(make ? eval(make)(value) : value, name);
      transaction.oncomplete = () => {
        database.close();
        resolve();
      };
      transaction.onerror = transaction.onabort = () => reject(transaction.error);
    };
  }), [name, value, make]);
}

// The pixels of a PNG file (8-bit RGB or RGBA, not interlaced) as 0xRRGGBB numbers.
export function readPng(bytes) {
  if (bytes.readUInt32BE(0) !== 0x89504e47) throw new Error("not a PNG file");
  let at = 8, width = 0, height = 0, colourType = 0;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at), type = bytes.toString("latin1", at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      colourType = body[9];
      if (body[8] !== 8 || (colourType !== 2 && colourType !== 6) || body[12] !== 0)
        throw new Error("a PNG form this reader does not take");
    } else if (type === "IDAT") {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const channels = colourType === 6 ? 4 : 3, stride = width * channels;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const left = x >= channels ? rows[y * stride + x - channels] : 0;
      const up = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const upLeft = y > 0 && x >= channels ? rows[(y - 1) * stride + x - channels] : 0;
      let predictor = 0;
      if (filter === 1) predictor = left;
      else if (filter === 2) predictor = up;
      else if (filter === 3) predictor = (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - upLeft, pa = Math.abs(p - left), pb = Math.abs(p - up),
              pc = Math.abs(p - upLeft);
        predictor = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
      }
      rows[y * stride + x] = (line[x] + predictor) & 0xff;
    }
  }
  const pixels = new Uint32Array(width * height);
  for (let i = 0; i < width * height; ++i) {
    const o = i * channels;
    pixels[i] = (rows[o] << 16) | (rows[o + 1] << 8) | rows[o + 2];
  }
  return { width, height, pixels };
}
