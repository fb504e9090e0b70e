// A benchmark harness, not a test: the browser page's cost in Debian's headless Chromium.
// Reports the bundle's size (and gzipped), the time from the start of loading to the first
// frame (median of fresh loads), and the CPU over a phase at the title menu, at the title with
// the sound started and in a pit at the default pace: the page's main thread (DevTools
// Performance.getMetrics TaskDuration and ScriptDuration), its renderer process (ProcessTime)
// and all of Chromium's processes. Each beside its floor measured in the same run: a blank
// page in the same browser and viewport. And the pit beside a second floor, the browser's own
// cost of showing anything at the pit's pace: a blank page whose one line of text changes as
// often as the pit's turns came (its frames, each of a few pixels). Every phase runs in N
// rounds, turn about; the medians are shown.
//
//   TARNWICK_WEB_SITE=build-web node tests/web/page_meter.mjs [--seconds S] [--loads N]
//       [--rounds N]                rounds of the phases (default 3)
//       [--width W --height H]      the browser's viewport (default 1280 x 988: a 1280 x 960
//                                   picture over the hint line's 28 pixels)
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";

import { launchBrowser, levelOf, openPage, screenText, serveSite, site, waitForScreen } from "./harness.mjs";

const option = (name, fallback) => {
  const at = process.argv.indexOf(name);
  return at > 0 ? Number(process.argv[at + 1]) : fallback;
};
const phaseSeconds = option("--seconds", 10);
const loads = option("--loads", 7);
const rounds = option("--rounds", 3);
const viewport = { width: option("--width", 1280), height: option("--height", 988) };
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const ticksPerSecond = 100;  // USER_HZ: /proc's CPU times

// utime + stime in seconds of Chromium's processes: the one started with `profile` and all
// that descend from it.
function chromiumCpu(profile) {
  const parents = new Map(), cpu = new Map();
  let root = null;
  for (const name of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${name}/stat`, "latin1");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      parents.set(name, fields[1]);
      cpu.set(name, (Number(fields[11]) + Number(fields[12])) / ticksPerSecond);
      if (root === null && fs.readFileSync(`/proc/${name}/cmdline`, "latin1").includes(profile) &&
          !fs.readFileSync(`/proc/${name}/cmdline`, "latin1").includes("--type=")) root = name;
    } catch {
      // gone meanwhile
    }
  }
  let total = 0;
  for (const [pid, seconds] of cpu) {
    for (let p = pid; p && p !== "0" && p !== "1"; p = parents.get(p)) {
      if (p === root) {
        total += seconds;
        break;
      }
    }
  }
  return total;
}

async function measure(page, profile, seconds) {
  const session = await page.context().newCDPSession(page);
  await session.send("Performance.enable", { timeDomain: "threadTicks" });
  const metrics = async () => Object.fromEntries(
    (await session.send("Performance.getMetrics")).metrics.map((m) => [m.name, m.value]));
  const before = await metrics(), cpuBefore = chromiumCpu(profile), start = performance.now();
  await sleep(seconds * 1000);
  const after = await metrics(), cpuAfter = chromiumCpu(profile);
  const elapsed = (performance.now() - start) / 1000;
  const share = (name) => 100 * (after[name] - before[name]) / elapsed;
  await session.detach();
  return {
    tasks: share("TaskDuration"), scripts: share("ScriptDuration"), renderer: share("ProcessTime"),
    chromium: 100 * (cpuAfter - cpuBefore) / elapsed, heap: after.JSHeapUsedSize / 1048576,
  };
}

// A blank page whose one line of text changes `perSecond` times a second: what the browser
// spends on frames alone at that pace.
async function framesAtPace(perSecond) {
  const browser = await launchBrowser(server.origin, viewport);
  const page = await browser.context.newPage();
  await page.goto("about:blank");
  await page.evaluate((period) => {
    const line = document.body.appendChild(document.createElement("div"));
    let count = 0;
    setInterval(() => { line.textContent = String(++count); }, period);
  }, 1000 / perSecond);
  await sleep(1000);
  const cost = await measure(page, browser.profile, phaseSeconds);
  cost.pace = perSecond;
  await browser.close();
  return cost;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// The medians of a phase's rounds, and each beside the blank page's.
function report(label, runs, floor) {
  const m = (key) => median(runs.map((run) => run[key]));
  const times = (key) => {
    if (!floor) return "";
    const blank = median(floor.map((run) => run[key]));
    return blank > 0 ? ` (${(m(key) / blank).toFixed(1)} x blank)` : " (blank: 0)";
  };
  console.log(`${label}: main thread tasks ${m("tasks").toFixed(2)} % of a core (scripts ` +
              `${m("scripts").toFixed(2)} %), renderer process ${m("renderer").toFixed(2)} %` +
              `${times("renderer")}, all of Chromium ${m("chromium").toFixed(2)} %` +
              `${times("chromium")}, JS heap ${m("heap").toFixed(1)} MiB`);
}

const files = ["index.html", "tarnwick.js", "tarnwick.wasm", "default8x16.glyphs"];
let bytes = 0, gzipped = 0;
for (const file of files) {
  const data = fs.readFileSync(path.join(site, file));
  bytes += data.length;
  gzipped += zlib.gzipSync(data, { level: 9 }).length;
  console.log(`${file}: ${data.length} bytes`);
}
console.log(`bundle: ${bytes} bytes, ${gzipped} gzipped`);

const server = await serveSite();
const firstFrames = [];
for (let i = 0; i < loads; ++i) {
  const browser = await launchBrowser(server.origin);
  const { page } = await openPage(browser.context, server.origin);
  firstFrames.push(await page.evaluate(
    () => performance.getEntriesByName("tarnwick-first-frame")[0].startTime));
  await browser.close();
}
firstFrames.sort((a, b) => a - b);
console.log(`first frame: median ${firstFrames[Math.floor(loads / 2)].toFixed(0)} ms after the ` +
            `start of loading (${firstFrames.map((t) => t.toFixed(0)).join(", ")} ms)`);

const phases = { blank: [], title: [], sound: [], pit: [], frames: [] };
let pitLevels = "";
for (let round = 0; round < rounds; ++round) {
  {
    const browser = await launchBrowser(server.origin, viewport);
    const page = await browser.context.newPage();
    await page.goto("about:blank");
    await sleep(1000);
    phases.blank.push(await measure(page, browser.profile, phaseSeconds));
    await browser.close();
  }
  for (;;) {
    const browser = await launchBrowser(server.origin, viewport);
    const profile = browser.profile;
    const { page } = await openPage(browser.context, server.origin);
    if (round === 0) {
      const canvas = await page.evaluate(() => [document.getElementById("screen").width,
                                                document.getElementById("screen").height]);
      console.log(`the picture: ${canvas[0]} x ${canvas[1]}`);
    }
    await sleep(1000);
    const title = await measure(page, profile, phaseSeconds);
    await page.keyboard.press("x");  // no choice of the menu's: only the sound starts
    const sound = await measure(page, profile, phaseSeconds);
    await page.keyboard.press("s");  // starts the sound too
    await waitForScreen(page, (text) => levelOf(text) !== null);
    const startLevel = levelOf(await screenText(page));
    const inPit = await measure(page, profile, phaseSeconds);
    const endLevel = levelOf(await screenText(page));
    await browser.close();
    // The ship flies without a key: if it was lost before the phase ended, fly again.
    if (endLevel !== null && endLevel > startLevel + phaseSeconds * 15) {
      phases.title.push(title);
      phases.sound.push(sound);
      phases.pit.push(inPit);
      pitLevels += ` ${startLevel}-${endLevel}`;
      phases.frames.push(await framesAtPace((endLevel - startLevel) / phaseSeconds));
      break;
    }
    console.log("the ship was lost during the phase; again");
  }
}
const each = `${rounds} x ${phaseSeconds} s`;
report(`blank page, ${each}`, phases.blank, null);
report(`title menu, ${each}`, phases.title, phases.blank);
report(`title menu with the sound started, ${each}`, phases.sound, phases.blank);
report(`in a pit at the default pace, ${each} (levels${pitLevels})`, phases.pit, phases.blank);
const pace = median(phases.frames.map((run) => run.pace));
report(`a blank page changing a line ${pace.toFixed(1)} times a second (the pit's pace), ${each}`,
       phases.frames, phases.blank);
const pit = median(phases.pit.map((run) => run.chromium));
const frames = median(phases.frames.map((run) => run.chromium));
console.log(`in a pit, all of Chromium: ${(pit / frames).toFixed(2)} x the frames alone at its pace`);
await server.close();
