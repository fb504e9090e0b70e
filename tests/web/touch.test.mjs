// The page on a phone and with a gamepad, in Debian's headless Chromium: on a touch screen
// the pad stands beside or under the picture and never over the pit, upright and lying; a
// whole game is played by taps (the title's button, the ship steered, lost, a name typed in
// the text field, the table); the pad's, the menu's and the speed screen's buttons give the
// keyboard's keys; a gamepad (navigator.getGamepads stubbed) starts and steers a game, and
// comes and goes.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { launchBrowser, levelOf, openPage, screenText, serveSite, waitForScreen } from "./harness.mjs";

const screenshots = process.env.TARNWICK_WEB_SCREENSHOTS;  // where to keep the pictures, if set
const Phone = { hasTouch: true, isMobile: true, deviceScaleFactor: 3 };
const Upright = { width: 390, height: 844 }, Lying = { width: 844, height: 390 };

async function withBrowser(body, viewport, device = {}, init = null) {
  const server = await serveSite();
  const browser = await launchBrowser(server.origin, viewport, { device });
  try {
    if (init) await browser.context.addInitScript(init);
    const { page, errors } = await openPage(browser.context, server.origin);
    await body({ ...browser, page });
    assert.deepEqual(errors, [], "the page logged errors");
  } finally {
    await browser.close();
    await server.close();
  }
  assert.deepEqual(browser.outside, [], "the page asked for something outside its site");
}

// Polls `read` in the page until `wanted` holds of what it gives; a minute at most.
async function waitFor(page, read, wanted, what, timeout = 60000) {
  const end = performance.now() + timeout;
  let value;
  while (performance.now() < end) {
    value = await page.evaluate(read);
    if (wanted(value)) return value;
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  throw new Error(`${what} never came; last seen: ${JSON.stringify(value)}`);
}

const screenOf = (page) => waitFor(page, () => window.tarnwick.state().screen, () => true, "");
const waitForFace = (page, face) =>
  waitFor(page, () => document.getElementById("pad").dataset.face, (seen) => seen === face,
          `the pad's ${face} face`);

// The keys given to the game so far, each as its bytes ("0 75" Left, "52" the digit 4).
const keysGiven = (page) =>
  page.evaluate(() => Module.UTF8ToString(Module._web_keys_given()).split(",").filter(Boolean));

// Does `act`, then waits until the game has been given a key after those before: returns it.
// The page keeps the last 256 keys: a new one changes the list even once it is full.
async function nextKey(page, act) {
  const before = (await keysGiven(page)).join(",");
  await act();
  const keys = await waitFor(page, () => Module.UTF8ToString(Module._web_keys_given()),
                             (keys) => keys !== before, "a key for the game");
  return keys.split(",").pop();
}

// The ship's column on the screen (the pit's rows 1..23), or null.
function shipColumn(text) {
  for (const line of text.split("\n").slice(0, 23)) {
    const at = line.indexOf("\u00a5");
    if (at >= 0) return at + 1;
  }
  return null;
}

const padButton = (page, label) => page.locator("#pad button:visible", { hasText: label }).first();
const direction = (page, digit) => page.locator(`#pad button[data-direction="${digit}"]`);

// The canvas and what the pad shows, as boxes in CSS pixels, and the viewport.
async function layout(page) {
  return page.evaluate(() => {
    const box = (element) => element.getBoundingClientRect().toJSON();
    const shown = Array.from(document.querySelectorAll("#pad button, #pad input"))
      .filter((element) => element.offsetParent !== null)
      .map((element) => ({ name: element.textContent || element.id, ...box(element) }));
    return { canvas: box(document.getElementById("screen")), pad: box(document.getElementById("pad")),
             shown, width: innerWidth, height: innerHeight };
  });
}

function assertBesidePicture(seen, what) {
  const overlaps = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
  assert.ok(seen.shown.length > 0, `${what}: the pad shows nothing`);
  for (const part of [{ name: "the pad", ...seen.pad }, ...seen.shown]) {
    assert.ok(!overlaps(part, seen.canvas),
              `${what}: ${part.name} covers the picture: ${JSON.stringify([part, seen.canvas])}`);
    assert.ok(part.left >= 0 && part.top >= 0 && part.right <= seen.width + 0.5 &&
              part.bottom <= seen.height + 0.5, `${what}: ${part.name} is outside the viewport`);
  }
}

// From a pit: holds Left down (the pad repeats it) until the hall of fame asks for a name,
// tapping on at the screens between the ships.
async function loseByHoldingLeft(page, context) {
  const touch = await context.newCDPSession(page);
  for (let tries = 0; tries < 50; ++tries) {
    const text = await screenText(page);
    if (text.includes("What is your name")) return;
    if ((await screenOf(page)) === "key") {
      await page.locator("#screen").tap();
      await waitFor(page, () => window.tarnwick.state().screen, (screen) => screen !== "key",
                    "the next pit");
      continue;
    }
    const box = await direction(page, "4").boundingBox();
    await touch.send("Input.dispatchTouchEvent", {
      type: "touchStart", touchPoints: [{ x: box.x + box.width / 2, y: box.y + box.height / 2 }] });
    await waitFor(page, () => window.tarnwick.state().screen, (screen) => screen !== "play",
                  "the end of the pit", 120000);
    await touch.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  }
  throw new Error("the ship was never lost");
}

describe("the page on a touch screen", { concurrency: 3 }, () => {
  test("the pad stands under the picture upright and beside it lying, never over the pit", async () => {
    await withBrowser(async ({ page }) => {
      await waitForFace(page, "title");
      const title = await layout(page);
      assert.deepEqual(title.shown.map((part) => part.name),
                       ["Start game", "P.C. speed", "Game Rules", "About game", "Quit game"]);
      assertBesidePicture(title, "upright, the title");
      assert.ok(title.pad.top >= title.canvas.bottom, "upright, the pad is not under the picture");
      if (screenshots) await page.screenshot({ path: `${screenshots}/web-phone-title.png` });

      await padButton(page, "Start game").tap();
      await waitForScreen(page, (text) => levelOf(text) !== null);
      await waitForFace(page, "play");
      const upright = await layout(page);
      assert.deepEqual(upright.shown.map((part) => part.name),
                       ["\u2196", "\u2191", "\u2197", "\u2190", "\u2192", "\u2199", "\u2193", "\u2198",
                        "x2", "P", "Esc"]);
      assertBesidePicture(upright, "upright, in a pit");
      if (screenshots) await page.screenshot({ path: `${screenshots}/web-phone-pit.png` });

      // Turned on its side: the pad goes to the right and the picture is placed again.
      await page.setViewportSize(Lying);
      await waitFor(page, () => document.getElementById("pad").className, (name) => name === "lying",
                    "the pad lying");
      const lying = await waitFor(page, () => {
        const canvas = document.getElementById("screen").getBoundingClientRect();
        return canvas.right <= document.getElementById("pad").getBoundingClientRect().left;
      }, Boolean, "the picture left of the pad");
      assert.ok(lying);
      assertBesidePicture(await layout(page), "lying, in a pit");
      if (screenshots) await page.screenshot({ path: `${screenshots}/web-phone-lying.png` });
    }, Upright, Phone);
  });

  test("a game played by taps: started, steered left and right, lost, a name typed in the field, the table", async () => {
    await withBrowser(async ({ page, context }) => {
      await padButton(page, "Start game").tap();
      let text = await waitForScreen(page, (text) => levelOf(text) !== null && shipColumn(text));
      // One tap one step: the ship's column follows Left then Right.
      for (const [digit, key, sign] of [["4", "0 75", -1], ["6", "0 77", 1]]) {
        const from = shipColumn(text);
        assert.equal(await nextKey(page, () => direction(page, digit).tap()), key);
        text = await waitForScreen(page, (text) => shipColumn(text) !== from || levelOf(text) === null);
        assert.equal(Math.sign(shipColumn(text) - from), sign, `the ship after ${key}:\n${text}`);
      }

      await loseByHoldingLeft(page, context);
      await waitForFace(page, "name");
      assert.equal(await page.evaluate(() => document.activeElement.id), "name-field",
                   "the name field has no focus to bring up the keyboard");
      // A name refused ("Redo from start") asks again: the field starts empty with it.
      await page.keyboard.insertText("X,Y");
      await waitForScreen(page, (text) => text.includes("What is your name? X,Y"));
      await padButton(page, "OK").tap();
      await waitForScreen(page, (text) => text.includes("Redo from start"));
      await waitFor(page, () => document.getElementById("name-field").value, (value) => value === "",
                    "an empty field for the question asked again");
      // A phone's keyboard gives text without its keys; a keyboard's keys come as keydowns;
      // a suggestion replaces what was typed: the game's line follows each exactly once.
      await page.keyboard.insertText("Ann");
      await page.keyboard.press("e");
      await waitForScreen(page, (text) => /What is your name\? Anne +\n/.test(text.split("Redo from start")[1]));
      await page.evaluate(() => {
        const field = document.getElementById("name-field");
        field.value = "Anna K";
        field.dispatchEvent(new InputEvent("input", { inputType: "insertReplacementText" }));
      });
      await waitForScreen(page, (text) => /What is your name\? Anna K +\n/.test(text.split("Redo from start")[1]));
      await padButton(page, "OK").tap();
      const table = await waitForScreen(page, (text) => text.includes("Press any key to continue"));
      assert.match(table, /\n {32} 1\. [ -]\d+ +Anna K +\n/, `the table lacks the name:\n${table}`);
      await waitForFace(page, "key");
      if (screenshots) await page.screenshot({ path: `${screenshots}/web-phone-table.png` });

      await page.locator("#screen").tap();
      await waitForFace(page, "answer");
      await padButton(page, "No").tap();
      await waitForScreen(page, (text) => text.includes("Good Day!"));
    }, Upright, Phone);
  });

  test("the pad's, the menu's and the speed screen's buttons give the keyboard's keys", async () => {
    await withBrowser(async ({ page }) => {
      // The speed screen: its digits, and back to the menu.
      await padButton(page, "P.C. speed").tap();
      await waitForFace(page, "speed");
      assert.equal(await nextKey(page, () => padButton(page, "7").tap()), "55");
      await waitForFace(page, "title");
      // The rules, and a tap anywhere to go on.
      await padButton(page, "Game Rules").tap();
      await waitForFace(page, "key");
      await page.locator("#screen").tap();
      await waitForFace(page, "title");

      await padButton(page, "Start game").tap();
      await waitForScreen(page, (text) => levelOf(text) !== null);
      assert.equal(await nextKey(page, () => padButton(page, "P").tap()), "112");
      // Paused: every key given is the keypad's, one step, or the shifted digit with x2.
      const cases = [["7", "0 71", "55"], ["8", "0 72", "56"], ["9", "0 73", "57"],
                     ["4", "0 75", "52"], ["6", "0 77", "54"], ["1", "0 79", "49"],
                     ["2", "0 80", "50"], ["3", "0 81", "51"]];
      for (const [digit, step, twice] of cases)
        assert.equal(await nextKey(page, () => direction(page, digit).tap()), step, `${digit} alone`);
      await padButton(page, "x2").tap();
      assert.equal(await padButton(page, "x2").getAttribute("aria-pressed"), "true");
      for (const [digit, step, twice] of cases)
        assert.equal(await nextKey(page, () => direction(page, digit).tap()), twice, `${digit} with x2`);
      await padButton(page, "x2").tap();
      assert.equal(await nextKey(page, () => direction(page, "4").tap()), "0 75", "x2 let go");

      // Resumed, then Esc leaves the pit; a tap anywhere at the summary plays again.
      assert.equal(await nextKey(page, () => padButton(page, "P").tap()), "112");
      assert.equal(await nextKey(page, () => padButton(page, "Esc").tap()), "27");
      await waitForScreen(page, (text) => text.includes("any other key to play again"));
      await waitForFace(page, "key");
      await page.locator("#screen").tap();
      await waitForScreen(page, (text) => levelOf(text) !== null);
    }, Lying, Phone);
  });
});

// A gamepad of the standard mapping the test holds in the page: window.testPads, which
// navigator.getGamepads gives.
function stubGamepads() {
  window.testPads = [];
  navigator.getGamepads = () => window.testPads;
  window.makePad = (index) => ({
    index, id: "test pad", connected: true, mapping: "standard", timestamp: 0,
    buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })),
    axes: [0, 0, 0, 0],
  });
}

// Sets the test pad `index`'s buttons (by number: true pressed) and left stick.
async function holdPad(page, index, buttons = {}, stick = [0, 0]) {
  await page.evaluate(([index, buttons, stick]) => {
    const pad = window.testPads.find((pad) => pad.index === index);
    pad.buttons.forEach((button, i) => {
      button.pressed = Boolean(buttons[i]);
      button.value = buttons[i] ? 1 : 0;
    });
    pad.axes[0] = stick[0];
    pad.axes[1] = stick[1];
  }, [index, buttons, stick]);
}

// Lets go of every button and the stick of pad `index`, and waits until the page has read
// the pad since (two frames: it reads once a frame), so the next press is a new one.
async function letGo(page, index) {
  await holdPad(page, index);
  await page.evaluate(() => new Promise((resolve) =>
    requestAnimationFrame(() => requestAnimationFrame(resolve))));
}

const A = 0, B = 1, RightShoulder = 5, Back = 8, Start = 9, Up = 12, Left = 14, Right = 15;

describe("the page with a gamepad", () => {
  test("a gamepad plugged in at the title starts a game and steers it; pulled out, it is let go", async () => {
    await withBrowser(async ({ page }) => {
      await page.evaluate(() => {
        window.testPads.push(window.makePad(0));
        dispatchEvent(new Event("gamepadconnected"));
      });
      await holdPad(page, 0, { [A]: true });
      const text = await waitForScreen(page, (text) => levelOf(text) !== null && shipColumn(text));
      await letGo(page, 0);
      // Leaning left moves the ship left.
      const from = shipColumn(text);
      assert.equal(await nextKey(page, () => holdPad(page, 0, {}, [-1, 0])), "0 75");
      const moved = await waitForScreen(page, (text) => shipColumn(text) !== from || levelOf(text) === null);
      assert.ok(shipColumn(moved) < from, `the ship did not go left:\n${moved}`);
      await letGo(page, 0);

      // Paused by Start, so that the ship stays: the stick by its angle, the D-pad, a
      // shoulder for the double move, each held until the game has its key.
      assert.equal(await nextKey(page, () => holdPad(page, 0, { [Start]: true })), "112");
      await letGo(page, 0);
      const cases = [[{}, [-1, 0], "0 75"], [{}, [1, 0.1], "0 77"], [{}, [-0.7, 0.7], "0 79"],
                     [{}, [0.6, -0.6], "0 73"], [{}, [0.1, 0.9], "0 80"],
                     [{ [Up]: true, [Left]: true }, [0, 0], "0 71"], [{ [Right]: true }, [0, 0], "0 77"],
                     [{ [RightShoulder]: true, [Left]: true }, [0, 0], "52"],
                     [{ [RightShoulder]: true }, [-0.8, 0.6], "49"]];
      for (const [buttons, stick, key] of cases) {
        assert.equal(await nextKey(page, () => holdPad(page, 0, buttons, stick)), key,
                     JSON.stringify([buttons, stick]));
        await letGo(page, 0);
      }
      // Held, a direction repeats.
      const before = (await keysGiven(page)).length;
      await holdPad(page, 0, {}, [-1, 0]);
      await waitFor(page, () => Module.UTF8ToString(Module._web_keys_given()).split(",").filter(Boolean),
                    (keys) => keys.length >= before + 3 && keys.slice(before).every((key) => key === "0 75"),
                    "Left given three times");

      // Pulled out while it leans left: nothing reads it any more.
      await page.evaluate(() => {
        window.testPads.length = 0;
        dispatchEvent(new Event("gamepaddisconnected"));
      });
      await waitFor(page, () => Module.gamepads.running, (running) => !running, "the pad let go");
      const unplugged = (await keysGiven(page)).length;
      // Another plugged in: its keys alone come (Start goes on, Back leaves the pit, A plays again).
      await page.evaluate(() => {
        window.testPads.push(window.makePad(1));
        dispatchEvent(new Event("gamepadconnected"));
      });
      assert.equal(await nextKey(page, () => holdPad(page, 1, { [Start]: true })), "112");
      await letGo(page, 1);
      assert.equal(await nextKey(page, () => holdPad(page, 1, { [Back]: true })), "27");
      await letGo(page, 1);
      await waitForScreen(page, (text) => text.includes("any other key to play again"));
      assert.equal(await nextKey(page, () => holdPad(page, 1, { [A]: true })), "13");
      await letGo(page, 1);
      await waitForScreen(page, (text) => levelOf(text) !== null);
      assert.deepEqual((await keysGiven(page)).slice(unplugged), ["112", "27", "13"],
                       "the pad pulled out still steered");
    }, { width: 1280, height: 960 }, {}, stubGamepads);
  });

  test("Start at the title starts a game; lost by the stick, A gives the name and goes on, B says No", async () => {
    await withBrowser(async ({ page }) => {
      await page.evaluate(() => {
        window.testPads.push(window.makePad(0));
        dispatchEvent(new Event("gamepadconnected"));
      });
      assert.equal(await nextKey(page, () => holdPad(page, 0, { [Start]: true })), "115");
      await letGo(page, 0);
      await waitForScreen(page, (text) => levelOf(text) !== null);
      // Leaning left into the wall until the hall of fame asks; A at the screens between.
      const screenNot = (away) => waitFor(page, () => window.tarnwick.state().screen,
                                          (now) => now !== away, `a screen after ${away}`, 120000);
      for (let screen = "play"; screen !== "name"; screen = await screenOf(page)) {
        const away = screen === "key" ? "key" : "play";
        await holdPad(page, 0, away === "key" ? { [A]: true } : {}, away === "key" ? [0, 0] : [-1, 0]);
        await screenNot(away);
        await letGo(page, 0);
      }
      assert.equal(await nextKey(page, () => holdPad(page, 0, { [A]: true })), "13");
      await letGo(page, 0);
      await waitForScreen(page, (text) => text.includes("Press any key to continue"));
      assert.equal(await nextKey(page, () => holdPad(page, 0, { [A]: true })), "13");
      await letGo(page, 0);
      await waitForScreen(page, (text) => text.includes("Do you wish to play again?"));
      assert.equal(await nextKey(page, () => holdPad(page, 0, { [B]: true })), "110");
      await waitForScreen(page, (text) => text.includes("Good Day!"));
    }, { width: 1280, height: 960 }, {}, stubGamepads);
  });
});
