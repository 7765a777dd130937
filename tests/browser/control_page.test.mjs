// The control page in a real browser (Debian's Chromium through
// playwright-core), served by the host build of the program running on the
// simulated desktop.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, "../..");
const program = path.join(root, "build", "vistrel");
const chromiumPath = process.env.CHROMIUM || "/usr/bin/chromium";

let home;
let vistrel;
let base;
let browser;

async function waitFor(condition, what, timeoutMs = 10000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await condition();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

// Starts the program with -gui; a recording rundll32 on PATH tells its address.
async function startProgram() {
  home = fs.mkdtempSync(path.join(os.tmpdir(), "vistrel-page-"));
  const bin = path.join(home, "bin");
  fs.mkdirSync(bin);
  const opened = path.join(home, "opened.txt");
  fs.writeFileSync(path.join(bin, "rundll32"), `#!/bin/sh\nprintf '%s\\n' "$2" >> '${opened}'\n`, { mode: 0o755 });
  vistrel = spawn(program, ["-gui"], {
    env: { ...process.env, USERPROFILE: home, PATH: bin },
    stdio: "ignore",
  });
  const address = await waitFor(
    () => fs.existsSync(opened) && fs.readFileSync(opened, "utf8").trim(),
    "the control page address",
  );
  assert.match(address, /^http:\/\/127\.0\.0\.1:\d+$/);
  return address;
}

// Dark unless a test asks for light: the system's choice the page follows.
async function newPage(options = {}) {
  const context = await browser.newContext({ viewport: { width: 1024, height: 900 }, colorScheme: "dark", ...options });
  return context.newPage();
}

function post(action, value) {
  return fetch(base + "/api/action", { method: "POST", body: JSON.stringify({ action, value }) });
}

async function status() {
  return (await fetch(base + "/api/status")).json();
}

const buttons = [
  ["Fill the screen (Ctrl+` / Alt+` / F3)", "toggleFull", ""],
  ["Fill the screen's width (Ctrl+Shift+` / Shift+F3)", "toggleWidth", ""],
  ["Put the window back (Esc)", "restore", ""],
  ["Zoom in (Ctrl+=)", "zoomIn", ""],
  ["Zoom out (Ctrl+-)", "zoomOut", ""],
  ["Reset zoom (Ctrl+0)", "zoomReset", ""],
  ["Speak what is under the pointer (Ctrl+Shift+S)", "speakCursor", ""],
  ["Read the text under the pointer (Ctrl+Alt+F11)", "readText", ""],
  ["Read the selected text (Ctrl+Alt+Shift+F11)", "readSelection", ""],
  ["Stop reading (Ctrl+Alt+F2)", "stopReading", ""],
];
// The one-of-several choices, each a radio in a group: its name, its
// group's action and the value it sends.
const choices = [
  ["Low vision", "lowVision", "on"],
  ["Studio", "lowVision", "off"],
  ["Smart invert", "filter", "smartInvert"],
  ["Yellow on black", "filter", "yellowOnBlack"],
  ["Amber night", "filter", "amberNight"],
  ["Greyscale", "filter", "grayscale"],
  ["Normal colours", "filter", "normal"],
  ["Always magnify", "engine", "opticalStage"],
  ["Resize when possible", "engine", "smartHybrid"],
];

before(async () => {
  base = await startProgram();
  browser = await chromium.launch({
    executablePath: chromiumPath,
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
});

after(async () => {
  await browser?.close();
  if (vistrel && vistrel.exitCode === null) vistrel.kill("SIGTERM");
  if (home) fs.rmSync(home, { recursive: true, force: true });
});

test("shows Loading... until the first status, then the status pretty-printed", async () => {
  const page = await newPage();
  let release;
  const held = new Promise((resolve) => (release = resolve));
  await page.route("**/api/status", async (route) => {
    await held;
    await route.continue();
  });
  await page.goto(base + "/");
  assert.equal(await page.title(), "Vistrel Controls");
  assert.equal(await page.locator("#status").textContent(), "Loading...");
  release();
  const text = await waitFor(async () => {
    const t = await page.locator("#status").textContent();
    return t !== "Loading..." && t;
  }, "the first status");
  const status = await (await fetch(base + "/api/status")).json();
  assert.equal(text, JSON.stringify(status, null, 2));
  assert.ok(text.startsWith('{\n  "arch": "amd64",\n  "checkProblem": "",\n  "config": {\n    "engineMode"'));
  await page.context().close();
});

// A first start opens the page with a welcome, which "Got it" removes for good.
test("the welcome of a first start stays until Got it", async () => {
  const opened = fs.readFileSync(path.join(home, "opened.txt"), "utf8").trim().split("\n");
  assert.equal(opened.length, 1, "the page opened once");
  const page = await newPage();
  await page.goto(base + "/");
  const welcome = page.getByRole("region", { name: "Welcome to Vistrel" });
  await waitFor(() => welcome.isVisible(), "the welcome");
  assert.match(await welcome.textContent(), /press F3/);
  assert.match(await welcome.textContent(), /Use keys that leave applications alone/);
  assert.match(await welcome.textContent(), /notification area beside the clock/);
  await waitFor(async () => (await page.locator("#welcome-keys li").count()) > 0, "the keys held now");
  assert.match(await welcome.textContent(), /press Ctrl\+Alt\+F10, or keep this address:\s+http:\/\/127\.0\.0\.1:\d+\//);
  const held = await page.locator("#welcome-keys li").allTextContents();
  assert.ok(held.includes("Zoom in: Ctrl+= (Ctrl+= also a shortcut of other programs)"), held.join("\n"));
  assert.ok(held.includes("Move the magnified view left: Ctrl+Alt+Left"), held.join("\n"));
  assert.ok(held.includes("Open Vistrel Controls: Ctrl+Alt+F10"), held.join("\n"));
  assert.match(await welcome.textContent(), new RegExp(path.join(home, ".config", "vistrel").replace(/[/\\.]/g, "\\$&")));
  await page.getByRole("button", { name: "Got it" }).click();
  await waitFor(async () => !(await welcome.isVisible()), "the welcome gone");
  await waitFor(() => JSON.parse(fs.readFileSync(path.join(home, ".config", "vistrel", "view.json"), "utf8")).welcome === false,
    "kept in view.json");
  await page.reload();
  await waitFor(async () => (await page.locator(".keys li").count()) > 0, "the keys");
  assert.equal(await welcome.isVisible(), false, "gone for good");
  await page.context().close();
});

// The hints come from /api/hotkeys: wait until they are there.
async function hintsShown(page) {
  await waitFor(async () => (await page.locator("button[data-command] kbd").count()) > 0, "the key hints");
}

// The page in normal ("none") or forced ("active") colours, its keys shown.
async function pageInColours(forcedColors) {
  const page = await newPage();
  await page.emulateMedia({ forcedColors });
  await page.goto(base + "/");
  await hintsShown(page);
  return page;
}

// axe's findings on the page, as "id: help" lines.
async function axeViolations(page, rules = {}) {
  await page.addScriptTag({ path: path.join(here, "node_modules", "axe-core", "axe.min.js") });
  const results = await page.evaluate((r) => window.axe.run(document, { rules: r }), rules);
  return results.violations.map((v) => `${v.id}: ${v.help}`);
}

test("each button posts exactly its action and value, then refreshes the status", async () => {
  const page = await newPage();
  await page.goto(base + "/");
  await waitFor(async () => (await page.locator("#status").textContent()) !== "Loading...", "the first status");
  await hintsShown(page);
  const log = [];
  page.on("request", (request) => {
    const url = new URL(request.url());
    if (url.pathname === "/api/action") {
      log.push({ kind: "action", body: request.postData(), type: request.headers()["content-type"], at: Date.now() });
    } else if (url.pathname === "/api/status") {
      log.push({ kind: "status", at: Date.now() });
    }
  });
  const pressAndCheck = async (role, [label, action, value]) => {
    log.length = 0;
    const control = page.getByRole(role, { name: label, exact: true });
    assert.equal(await control.count(), 1, label);
    await control.click();
    // A poll may go out before the action: the status awaited is one after it.
    const refreshAfterAction = () => log.find((entry, i) =>
      entry.kind === "status" && log.slice(0, i).some((earlier) => earlier.kind === "action"));
    await waitFor(refreshAfterAction, `the status after ${label}`);
    const posted = log.filter((entry) => entry.kind === "action");
    assert.equal(posted.length, 1, label);
    assert.equal(posted[0].body, JSON.stringify({ action, value }), label);
    assert.equal(posted[0].type, "application/json", label);
    const refresh = refreshAfterAction();
    assert.ok(refresh.at - posted[0].at < 1000, `${label}: the panel updates at once`);
  };
  for (const button of buttons) await pressAndCheck("button", button);
  for (const choice of choices) await pressAndCheck("radio", choice);
  // The last choices were normal colours and resize when possible; the panel shows them.
  await waitFor(async () => (await page.locator("#status").textContent()).includes('"engineMode": "smartHybrid"'),
    "the panel to show the new engine");
  await post("restore", "");
  await page.screenshot({ path: path.join(root, "build", "control-page.png"), fullPage: true });
  await page.context().close();
});

test("the caret-following switch shows and sets the view's setting", async () => {
  const page = await newPage();
  await page.goto(base + "/");
  const button = page.getByRole("button", { name: "Follow the text caret and keyboard focus" });
  await waitFor(async () => (await button.getAttribute("aria-pressed")) === "true", "on by default");
  await button.click();
  await waitFor(async () => (await button.getAttribute("aria-pressed")) === "false", "the switch to show off");
  assert.deepEqual(await (await fetch(base + "/api/view")).json(),
    { followCaret: false, keepPointerInView: true, zoomStep: 0.5, wheelZoom: "ctrlAlt", smoothZoom: true,
      welcome: false, voiceRate: 2, voiceVolume: 100, voiceName: "",
      logFile: path.join(home, ".config", "vistrel", "vistrel.log"), voices: [] });
  assert.equal(await page.locator("#log-file").textContent(), path.join(home, ".config", "vistrel", "vistrel.log"));
  assert.equal(fs.readFileSync(path.join(home, ".config", "vistrel", "view.json"), "utf8"),
    '{"followCaret":false,"keepPointerInView":true,"zoomStep":0.5,"wheelZoom":"ctrlAlt","smoothZoom":true,' +
    `"welcome":false,"voiceRate":2,"voiceVolume":100,"voiceName":"","controlPort":${new URL(base).port}}`);
  await button.click();
  await waitFor(async () => (await button.getAttribute("aria-pressed")) === "true", "the switch to show on");
  assert.equal((await (await fetch(base + "/api/view")).json()).followCaret, true);
  await page.context().close();
});

test("the zoom settings show and set the view's settings, by keyboard", async () => {
  const page = await newPage();
  await page.goto(base + "/");
  const step = (value) => page.getByRole("radio", { name: value, exact: true });
  const smooth = page.getByRole("button", { name: "Smooth zoom" });
  const wheel = page.getByRole("button", { name: "Zoom with Ctrl+Alt and the mouse wheel" });
  const pointer = page.getByRole("button", { name: "Keep the pointer in sight" });
  await waitFor(() => step("0.5").isChecked(), "the default step shown");
  await step("0.5").focus();
  await page.keyboard.press("ArrowLeft");  // the radio group moves to 0.25
  await waitFor(async () => (await (await fetch(base + "/api/view")).json()).zoomStep === 0.25, "the new step set");
  assert.equal(await step("0.25").isChecked(), true);
  assert.equal(await step("0.5").isChecked(), false);
  await waitFor(async () => (await page.locator("#announcer").textContent()) === "Zoom step 0.25.", "announced");
  await smooth.focus();
  await page.keyboard.press("Space");
  await waitFor(async () => (await smooth.getAttribute("aria-pressed")) === "false", "smooth zoom off");
  await wheel.focus();
  await page.keyboard.press("Enter");
  await waitFor(async () => (await wheel.getAttribute("aria-pressed")) === "false", "wheel zoom off");
  await pointer.focus();
  await page.keyboard.press("Enter");
  await waitFor(async () => (await pointer.getAttribute("aria-pressed")) === "false", "pointer in sight off");
  assert.deepEqual(await (await fetch(base + "/api/view")).json(),
    { followCaret: true, keepPointerInView: false, zoomStep: 0.25, wheelZoom: "off", smoothZoom: false,
      welcome: false, voiceRate: 2, voiceVolume: 100, voiceName: "",
      logFile: path.join(home, ".config", "vistrel", "vistrel.log"), voices: [] });
  for (const [action, value] of [["zoomStep", "0.5"], ["smoothZoom", "on"], ["wheelZoom", "ctrlAlt"],
    ["keepPointerInView", "on"]]) {
    await post(action, value);
  }
  await page.context().close();
});

test("the voice's speed, volume and name are set by keyboard and announced in words", async () => {
  const page = await newPage();
  await page.goto(base + "/");
  const speed = page.getByRole("slider", { name: "Speaking speed" });
  const volume = page.getByRole("slider", { name: "Speaking volume" });
  const voice = page.getByRole("combobox", { name: "Voice" });
  await waitFor(async () => (await speed.getAttribute("aria-valuetext")) === "2, faster", "the default speed");
  assert.equal(await volume.getAttribute("aria-valuetext"), "100 percent");
  assert.deepEqual(await voice.locator("option").allTextContents(), ["Default voice"]);
  assert.equal(await page.locator("#voice-note").isVisible(), true, "says why no voice is listed yet");
  await speed.focus();
  for (let i = 0; i < 3; ++i) await page.keyboard.press("ArrowLeft");
  await volume.focus();
  await page.keyboard.press("ArrowLeft");
  await waitFor(async () => {
    const view = await (await fetch(base + "/api/view")).json();
    return view.voiceRate === -1 && view.voiceVolume === 95;
  }, "the new speed and volume set");
  await waitFor(async () => (await speed.getAttribute("aria-valuetext")) === "-1, slower", "the speed in words");
  // A voice set elsewhere and not installed here is shown as such.
  await post("voiceName", "Hedda");
  await page.reload();
  await waitFor(async () => (await voice.inputValue()) === "Hedda", "the chosen voice shown");
  assert.deepEqual(await voice.locator("option").allTextContents(), ["Default voice", "Hedda (not found)"]);
  await voice.selectOption("");
  await waitFor(async () => (await (await fetch(base + "/api/view")).json()).voiceName === "", "the default voice");
  for (const [action, value] of [["voiceRate", "2"], ["voiceVolume", "100"]]) await post(action, value);
  await page.context().close();
});

// The filter, engine and profile are radio groups: the arrow keys move the
// choice, the group says which of how many, and only the change is announced.
test("choices are radio groups moved with the arrow keys", async () => {
  const page = await newPage();
  await page.goto(base + "/");
  const filters = page.getByRole("radiogroup", { name: "Colour filter, while magnified" });
  await waitFor(() => page.getByRole("radio", { name: "Normal colours" }).isChecked(), "the filter shown");
  assert.equal(await filters.getByRole("radio").count(), 5);
  await page.getByRole("radio", { name: "Normal colours" }).focus();
  await page.keyboard.press("ArrowDown");
  await waitFor(async () => (await status()).config.filterMode === "smartInvert", "the next filter chosen");
  // The page shows what a poll brought: one sent before the change would
  // uncheck the radio again; the poll that announces it has it.
  await waitFor(async () => (await page.locator("#announcer").textContent()) === "Filter: smart invert.",
    "only the change announced");
  assert.equal(await page.getByRole("radio", { name: "Smart invert" }).isChecked(), true);
  await page.keyboard.press("ArrowUp");
  await waitFor(async () => (await status()).config.filterMode === "normal", "back to normal colours");
  assert.equal(await page.getByRole("radiogroup", { name: "Engine" }).getByRole("radio").count(), 2);
  assert.equal(await page.getByRole("radiogroup", { name: "Zoom step" }).getByRole("radio").count(), 3);
  assert.equal(await page.getByRole("radiogroup", { name: "Choose a profile" }).getByRole("radio").count(), 2);
  // The summary is there on demand.
  await page.getByRole("button", { name: "Read the full status aloud" }).click();
  await waitFor(async () => (await page.locator("#announcer").textContent()).includes("Filter: normal colours."),
    "the full status read");
  await page.context().close();
});

test("keys recorded on the page reach hotkeys.json and the API", async () => {
  const page = await newPage();
  await page.goto(base + "/");
  const rowMessage = (command) => page.locator("#message-" + command);
  const record = page.getByRole("button", { name: "Record new keys for Fill the screen", exact: true });
  await record.click();
  // While recording, the button's name and the row say so.
  assert.equal(await page.evaluate(() => document.activeElement.getAttribute("aria-label")),
    "Recording: press the new keys for Fill the screen, or Esc to cancel");
  assert.equal(await rowMessage("toggleFullScreen").textContent(), "Press the keys now.");
  await page.keyboard.press("Shift");  // a modifier alone is not a combination yet
  await page.keyboard.press("F9");
  await waitFor(async () => (await rowMessage("toggleFullScreen").textContent()) === "Keys saved.", "the keys saved");
  const hotkeys = await (await fetch(base + "/api/hotkeys")).json();
  const full = hotkeys.commands.find((c) => c.command === "toggleFullScreen");
  assert.deepEqual(full.keys.map((k) => k.keys), ["F9"]);
  assert.equal(full.keys[0].registered, true);
  const file = fs.readFileSync(path.join(home, ".config", "vistrel", "hotkeys.json"), "utf8");
  assert.match(file, /"toggleFullScreen": \[\n    "F9"\n  \]/);
  await waitFor(async () => (await page.locator(".keys li").first().textContent()).includes("F9"), "the list to show F9");

  const clear = page.getByRole("button", { name: "Clear the keys of Zoom in" });
  await clear.focus();
  await page.keyboard.press("Enter");
  await waitFor(async () => (await page.locator(".keys li").nth(3).textContent()).includes("No keys"), "no keys");
  assert.equal(await page.evaluate(() => document.activeElement.getAttribute("aria-label")),
    "Clear the keys of Zoom in", "the focus stays on Clear");
  await waitFor(async () => (await page.locator('button[data-command="zoomIn"]').textContent()) === "Zoom in",
    "no hint on a command with no keys");
  // Undo puts them back, by its button or by Ctrl+Z.
  const undo = page.getByRole("button", { name: "Undo: clearing the keys of Zoom in" });
  await waitFor(() => undo.isVisible(), "the Undo button");
  await page.keyboard.press("Control+z");
  await waitFor(async () => (await page.locator(".keys li").nth(3).textContent()).includes("Ctrl+="), "Ctrl+= back");
  assert.equal(await undo.isVisible(), false, "one undo");

  // A combination that would break typing is refused where the eye is: in
  // the row, whose message alone describes its buttons.
  // Found by its place: its name changes while it records.
  const recordOut = page.locator('[data-focus-key="record zoomOut"]');
  await recordOut.focus();
  await page.keyboard.press("Enter");  // starts recording; the same Enter is not recorded
  await waitFor(async () => (await recordOut.textContent()).startsWith("Press the keys now"), "recording");
  await page.keyboard.press("Enter");  // Enter while recording: refused
  await waitFor(async () => (await rowMessage("zoomOut").textContent()).includes("typed in every program"),
    "the refusal in the row");
  assert.equal(await rowMessage("zoomOut").getAttribute("aria-live"), "polite");
  assert.equal(await page.locator("#keys-message").textContent(), "", "nothing said elsewhere");
  assert.equal(await recordOut.textContent(), "Record new keys");
  assert.equal(await page.evaluate(() => document.activeElement.getAttribute("aria-label")),
    "Record new keys for Zoom out", "the focus stays on Record");
  assert.equal(await page.evaluate(() => document.activeElement.getAttribute("aria-describedby")), "message-zoomOut");
  await page.screenshot({ path: path.join(root, "build", "control-page-refused-key.png") });
  await recordOut.click();
  await page.keyboard.press("Tab");  // moves on, never recorded
  assert.equal(await recordOut.textContent(), "Record new keys");
  await recordOut.click();
  await page.keyboard.press("F9");
  await waitFor(async () => (await rowMessage("zoomOut").textContent()).includes("already bound"),
    "the conflict explained");

  await page.getByRole("button", { name: "Reset all keys to their defaults" }).click();
  await waitFor(async () => {
    const state = await (await fetch(base + "/api/hotkeys")).json();
    return state.commands[0].keys.map((k) => k.keys).join(" ") === "Ctrl+` Alt+` F3";
  }, "the defaults back");
  await page.getByRole("button", { name: "Undo: resetting the keys" }).click();
  await waitFor(async () => {
    const state = await (await fetch(base + "/api/hotkeys")).json();
    return state.commands[0].keys.map((k) => k.keys).join(" ") === "F9";
  }, "the keys before the reset back");
  await page.getByRole("button", { name: "Reset all keys to their defaults" }).click();
  await waitFor(async () => (await page.locator(".keys li").first().textContent()).includes("F3"), "the defaults");
  await page.screenshot({ path: path.join(root, "build", "control-page-1280.png"), fullPage: true });
  await page.context().close();
});

// A profile switch changes several settings; Undo puts them all back.
test("a profile switch can be undone", async () => {
  const page = await newPage();
  await page.goto(base + "/");
  await waitFor(() => page.getByRole("radio", { name: "Studio" }).isChecked(), "the studio profile");
  const before = (await status()).config;
  await page.getByRole("radio", { name: "Low vision" }).check();
  await waitFor(async () => (await status()).config.lowVisionProfile, "the low-vision profile");
  assert.equal((await status()).config.filterMode, "yellowOnBlack");
  await page.getByRole("button", { name: "Undo: the profile switch" }).click();
  await waitFor(async () => JSON.stringify((await status()).config) === JSON.stringify(before), "all back");
  await page.context().close();
});

// What is on stage is said at the top, in words, and the stage buttons show
// pressed while their stage is on.
test("the status bar follows a stage set through the API", async () => {
  const page = await newPage();
  await page.goto(base + "/");
  const line = page.locator("#stage-line");
  const fill = page.locator('button[data-command="toggleFullScreen"]');
  await waitFor(async () => (await line.textContent()) === "Nothing on stage.", "nothing on stage");
  assert.equal(await fill.getAttribute("aria-pressed"), "false");
  await post("toggleFull", "");
  await waitFor(async () => (await line.textContent()) === (await status()).stageText &&
    (await line.textContent()) !== "Nothing on stage.", "the stage shown");
  assert.match(await line.textContent(), /^(A window resized|Magnified) to fill the screen\.$/);
  assert.equal(await fill.getAttribute("aria-pressed"), "true");
  assert.match(await page.locator("#last-line").textContent(), /^Last: (Resized|Magnified) to fill the screen$/);
  const bar = await page.locator("#status-bar").boundingBox();
  assert.ok(bar.y < 200, "at the top");
  await page.mouse.wheel(0, 3000);
  await waitFor(async () => (await page.evaluate(() => window.scrollY)) > 1000, "scrolled");
  const stillThere = await page.locator("#status-bar").boundingBox();
  assert.ok(stillThere.y >= 0 && stillThere.y < 50, "in sight while the page scrolls: " + stillThere.y);
  await page.screenshot({ path: path.join(root, "build", "control-page-status-bar.png") });
  await post("restore", "");
  await waitFor(async () => (await line.textContent()) === "Nothing on stage.", "put back");
  assert.equal(await fill.getAttribute("aria-pressed"), "false");
  await page.context().close();
});

test("choices and the summary follow the status, and nothing is written again without a change", async () => {
  await post("spokenCues", "off");  // the low-vision profile, chosen earlier, turned them on
  const page = await newPage({ viewport: { width: 1280, height: 900 } });
  await page.goto(base + "/");
  const summary = page.locator("#summary");
  await waitFor(async () => (await summary.textContent()).startsWith("Nothing on stage."), "the summary");
  await page.getByRole("radio", { name: "Greyscale" }).click();
  const checked = (name) => page.getByRole("radio", { name, exact: true }).isChecked();
  // The click checks the radio at once; the program has it once the page's
  // own post arrives, which must come before the posts below.
  await waitFor(async () => (await checked("Greyscale")) && (await status()).config.filterMode === "grayscale",
    "greyscale chosen");
  assert.equal(await checked("Normal colours"), false);
  // A change made elsewhere shows at the next poll, and only it is announced.
  await post("filter", "amberNight");
  await post("spokenCues", "on");
  const cues = page.getByRole("button", { name: "Spoken cues" });
  // Each change may come in a poll of its own: both shown.
  await waitFor(async () => (await checked("Amber night")) && (await cues.getAttribute("aria-pressed")) === "true",
    "amber chosen and spoken cues on after a poll");
  assert.equal(await checked("Greyscale"), false);
  assert.equal(await cues.getAttribute("aria-pressed"), "true");
  assert.match(await summary.textContent(), /Filter: amber night\. .*Spoken cues on\./);
  // One poll or two may bring the two changes; either way only they are said.
  const said = [];
  await waitFor(async () => {
    said.push(await page.locator("#announcer").textContent());
    return /^(Filter: amber night\. )?Spoken cues on\.$/.test(said[said.length - 1]);
  }, "the changes announced, not the summary").catch((e) => { throw new Error(e.message + [...new Set(said)].join("|")); });

  // Nothing changes now: two more polls must leave the page's text alone.
  await page.evaluate(() => {
    window.writes = 0;
    const observer = new MutationObserver((records) => { window.writes += records.length; });
    for (const id of ["status", "summary", "announcer", "stage-line", "last-line"]) {
      observer.observe(document.getElementById(id), { childList: true, characterData: true, subtree: true });
    }
  });
  let polls = 0;
  page.on("response", (response) => { if (response.url().endsWith("/api/status")) polls += 1; });
  await waitFor(() => polls >= 2, "two polls", 15000);
  assert.equal(await page.evaluate(() => window.writes), 0);
  await post("spokenCues", "off");
  await post("filter", "normal");
  await page.context().close();
});

test("common shortcuts are marked, and one button leaves applications alone", async () => {
  const page = await newPage();
  await page.goto(base + "/");
  await hintsShown(page);
  const notes = await page.locator(".keys .common").allTextContents();
  assert.ok(notes.includes("Ctrl+= is also what applications use for zoom in (browsers, Office); " +
    "while Vistrel holds it, they do not get it."), notes.join("\n"));
  assert.ok(notes.some((n) => n.startsWith("F3 is also what applications use for find next")), notes.join("\n"));
  await page.getByRole("button", { name: "Use keys that leave applications alone" }).click();
  await waitFor(async () => (await page.locator(".keys .common").count()) === 0, "no common shortcut held");
  const state = await (await fetch(base + "/api/hotkeys")).json();
  const keys = (name) => state.commands.find((c) => c.command === name).keys.map((k) => k.keys);
  assert.deepEqual(keys("toggleFullScreen"), ["Alt+`", "Ctrl+Alt+F3"]);
  assert.deepEqual(keys("zoomIn"), ["Ctrl+Alt+F6"]);
  await waitFor(async () => (await page.locator('button[data-command="zoomIn"]').textContent()) === "Zoom in (Ctrl+Alt+F6)",
    "the button's hint follows");
  await page.getByRole("button", { name: "Reset all keys to their defaults" }).click();
  await waitFor(async () => (await page.locator(".keys .common").count()) > 0, "the defaults back");
  await page.context().close();
});

// Each pressed state and chosen choice differs in pixels from its plain
// look, in Windows high contrast (forced colours), in dark and in light.
test("what is on shows in forced colours, dark and light", async () => {
  for (const [forcedColors, colorScheme] of [["active", "dark"], ["none", "dark"], ["none", "light"]]) {
    const page = await newPage({ colorScheme });
    await page.emulateMedia({ forcedColors });
    await page.goto(base + "/");
    await hintsShown(page);
    const cases = [
      ["Low vision", "lowVision", "on", "lowVision", "off"],
      ["Normal colours", "filter", "normal", "filter", "grayscale"],
      ["Spoken cues", "spokenCues", "on", "spokenCues", "off"],
      ["Resize when possible", "engine", "smartHybrid", "engine", "opticalStage"],
    ];
    for (const [name, onAction, onValue, offAction, offValue] of cases) {
      const radio = page.getByRole("radio", { name, exact: true });
      const isRadio = (await radio.count()) === 1;
      const control = isRadio ? page.locator("label.choice", { has: radio }) : page.getByRole("button", { name });
      const isOn = () => (isRadio ? radio.isChecked() : control.getAttribute("aria-pressed").then((v) => v === "true"));
      await post(offAction, offValue);
      await waitFor(async () => !(await isOn()), `${name} off`, 15000);
      const off = await control.screenshot();
      await post(onAction, onValue);
      await waitFor(isOn, `${name} on`, 15000);
      const on = await control.screenshot();
      assert.notDeepEqual(on, off, `${name} on looks different (${forcedColors}, ${colorScheme})`);
      if (forcedColors === "active") {
        const look = await control.evaluate((e) => getComputedStyle(e).backgroundColor);
        const plain = await page.locator('button[data-command="zoomReset"]')
          .evaluate((e) => getComputedStyle(e).backgroundColor);
        assert.notEqual(look, plain, `${name}: a Highlight fill`);
      }
      await post(offAction, offValue);
    }
    if (forcedColors === "active") {
      await page.screenshot({ path: path.join(root, "build", "control-page-forced-colors.png"), fullPage: true });
    } else {
      await page.screenshot({ path: path.join(root, "build", `control-page-${colorScheme}.png`), fullPage: true });
    }
    await page.context().close();
  }
  await post("lowVision", "off");
  await post("engine", "smartHybrid");
  await post("filter", "normal");
});

// Screen readers hear what changed from one polite announcer, and each key
// row from its own message; the full summary is read only on demand.
test("the live regions: the announcer, the key messages, and no summary", async () => {
  const page = await newPage();
  await page.goto(base + "/");
  await hintsShown(page);
  const live = await page.evaluate(() => [...document.querySelectorAll(
    '[aria-live], [role="status"], [role="alert"], [role="log"], [role="marquee"], [role="timer"], output')]
    .map((e) => `${e.id}:${e.getAttribute("aria-live")}`));
  assert.equal(live[0], "announcer:polite");
  assert.ok(live.includes("message-toggleFullScreen:polite"), live.join(" "));
  assert.ok(live.includes("check-state:polite"), live.join(" "));
  assert.ok(live.includes("keys-message:polite"));
  assert.equal(live.filter((entry) => entry.startsWith("message-")).length, 19, live.join(" "));
  assert.equal(await page.locator("#summary").getAttribute("aria-live"), null);
  await page.context().close();
});

test("the guide is served under the page's own rules and linked from it", async () => {
  const reply = await fetch(base + "/guide");
  assert.equal(reply.status, 200);
  assert.equal(reply.headers.get("content-type"), "text/html; charset=utf-8");
  const page = await fetch(base + "/");
  assert.equal(reply.headers.get("content-security-policy"), page.headers.get("content-security-policy"));
  assert.equal(reply.headers.get("x-content-type-options"), page.headers.get("x-content-type-options"));
  const text = await reply.text();
  assert.match(text, /<title>Vistrel Guide<\/title>/);
  assert.match(text, /Use keys that leave applications alone/);
  const browserPage = await newPage();
  await browserPage.goto(base + "/");
  await browserPage.getByRole("link", { name: "Read the Vistrel Guide" }).click();
  await waitFor(async () => (await browserPage.title()) === "Vistrel Guide", "the guide opened");
  assert.deepEqual(await axeViolations(browserPage), []);
  await browserPage.context().close();
});

test("keyboard focus shows the 3 px ring on every control, and hover looks otherwise", async () => {
  const page = await newPage();
  await page.goto(base + "/");
  await hintsShown(page);
  // The ring is drawn by the control, or for a radio by its label.
  const ringOf = () =>
    page.evaluate(() => {
      const element = document.activeElement;
      const drawn = element.type === "radio" ? element.closest("label") : element;
      const style = getComputedStyle(drawn);
      return {
        tag: element.tagName + (element.type === "radio" ? ":radio" : ""),
        outline: `${style.outlineStyle} ${style.outlineWidth} ${style.outlineColor}`,
        offset: style.outlineOffset,
      };
    });
  const seen = new Set();
  for (let i = 0; i < 30; i++) {
    await page.keyboard.press("Tab");
    const focused = await ringOf();
    seen.add(focused.tag);
    assert.equal(focused.outline, "solid 3px rgb(250, 204, 21)", JSON.stringify(focused));
    assert.equal(focused.offset, "2px");
  }
  assert.deepEqual([...seen].sort(), ["BUTTON", "INPUT", "INPUT:radio", "SELECT"]);
  // The guide's link has the same ring.
  await page.getByRole("link", { name: "Read the Vistrel Guide" }).focus();
  await page.keyboard.press("Shift+Tab");
  await page.keyboard.press("Tab");
  const link = await ringOf();
  assert.equal(link.tag, "A");
  assert.equal(link.outline, "solid 3px rgb(250, 204, 21)");

  const hovered = page.locator("label.choice", { has: page.getByRole("radio", { name: "Amber night" }) });
  await page.mouse.click(5, 5);  // no keyboard focus on any control
  await hovered.hover();
  const style = await hovered.evaluate((element) => {
    const s = getComputedStyle(element);
    return `${s.outlineStyle} ${s.borderTopStyle} ${s.borderTopColor}`;
  });
  assert.equal(style, "none dashed rgb(45, 212, 191)", "hover: a dashed teal edge, no focus ring");
  await page.context().close();
});

// Narrow windows and large text: one column, nothing wider than the window,
// sizes that grow with the browser's font size.
test("the page reflows at 320 px and grows with a 24 px browser font", async () => {
  for (const [width, fontSize] of [[400, null], [320, null], [1024, 24]]) {
    const page = await newPage({ viewport: { width, height: 900 } });
    await page.goto(base + "/");
    if (fontSize) await page.addStyleTag({ content: `html { font-size: ${fontSize}px; }` });
    await waitFor(async () => (await page.locator(".keys li").count()) > 0, "the keys");
    await page.screenshot({
      path: path.join(root, "build", fontSize ? `control-page-font-${fontSize}.png` : `control-page-${width}.png`),
      fullPage: true,
    });
    const wide = await page.evaluate(() => document.documentElement.scrollWidth);
    assert.ok(wide <= width, `no sideways scrolling at ${width} px: ${wide}`);
    if (width <= 400) {
      for (const grid of await page.locator(".grid").all()) {
        const lefts = await grid.locator("button, label.choice").evaluateAll((elements) =>
          elements.map((element) => Math.round(element.getBoundingClientRect().left)));
        assert.equal(new Set(lefts).size, 1, `one column, got lefts ${lefts}`);
      }
    }
    if (fontSize) {
      const size = await page.locator('button[data-command="zoomReset"]')
        .evaluate((e) => getComputedStyle(e).fontSize);
      assert.equal(size, `${fontSize}px`, "buttons follow the browser's font size");
      const heading = await page.locator("h1").evaluate((e) => getComputedStyle(e).fontSize);
      assert.equal(heading, `${fontSize * 1.75}px`);
    }
    await page.context().close();
  }
});

test("axe finds no accessibility violations, in dark, light and forced colours", async () => {
  for (const [forcedColors, colorScheme] of [["none", "dark"], ["none", "light"], ["active", "dark"]]) {
    const page = await newPage({ colorScheme });
    await page.emulateMedia({ forcedColors });
    await page.goto(base + "/");
    await hintsShown(page);
    await waitFor(async () => (await page.locator("#status").textContent()) !== "Loading...", "the first status");
    // In forced colours the user's theme draws every colour, and axe reads
    // the authored text colour against the forced background: its contrast
    // rule is for normal colours only.
    const rules = forcedColors === "active" ? { "color-contrast": { enabled: false } } : {};
    assert.deepEqual(await axeViolations(page, rules), [], `${forcedColors} ${colorScheme}`);
    await page.context().close();
  }
});

test("Check this PC runs from the keyboard and says each state in words, in any colours", async () => {
  const page = await newPage();
  await page.context().grantPermissions(["clipboard-read", "clipboard-write"], { origin: base });
  await page.goto(base + "/");
  const state = page.locator("#check-state");
  await waitFor(async () => (await state.textContent()) === "This PC has not been checked yet.", "no check yet");
  assert.equal(await page.getByRole("button", { name: "Copy report" }).count(), 0, "nothing to copy yet");
  await page.getByRole("button", { name: "Check this PC", exact: true }).focus();
  await page.keyboard.press("Enter");
  assert.equal(await state.textContent(), "Checking this PC. This takes up to 15 seconds.");
  assert.equal(await state.getAttribute("aria-live"), "polite");
  await waitFor(async () => (await state.textContent()).startsWith("Check done."), "the check", 30000);
  const table = page.getByRole("table", { name: /^Last check: .* UTC\. / });
  const rows = table.locator("tbody tr");
  assert.equal(await rows.count(), 8);
  // The state is a word in each row, the colour only beside it.
  for (const word of await table.locator("td.state").allTextContents()) assert.match(word, /^(OK|Warning|Failed)$/);
  // No PowerShell where the page's tests run: speech cannot be used, and
  // the row says what to do; the status bar says so too.
  const speech = page.getByRole("row", { name: /^Speech\b.*Failed/ });
  assert.match(await speech.textContent(), /PowerShell was not found.*What to do: /);
  await waitFor(async () => (await page.locator("#check-problem").textContent()).includes("speech cannot be used"),
    "the status bar's problem line");
  const report = await (await fetch(base + "/api/check")).json();
  assert.equal(report.checks.length, 8);
  await page.getByRole("button", { name: "Copy report" }).press("Enter");
  await waitFor(async () => (await state.textContent()) === "Report copied.", "copied");
  const copied = await page.evaluate(() => navigator.clipboard.readText());
  assert.ok(copied.startsWith("Check this PC (Vistrel "), copied);
  assert.ok(copied.includes("\nFailed: Speech: PowerShell was not found"), copied);
  await page.screenshot({ path: path.join(root, "build", "check-card.png"), fullPage: true });
  for (const forcedColors of ["none", "active"]) {
    await page.emulateMedia({ forcedColors });
    const rules = forcedColors === "active" ? { "color-contrast": { enabled: false } } : {};
    assert.deepEqual(await axeViolations(page, rules), [], `forced colours ${forcedColors}`);
  }
  await page.context().close();
});

test("reduced motion stops the page's animations", async () => {
  const page = await newPage({ reducedMotion: "reduce" });
  await page.goto(base + "/");
  const durations = await page.evaluate(() => {
    const style = getComputedStyle(document.querySelector("button"));
    return `${style.animationName} ${style.transitionDuration}`;
  });
  assert.equal(durations, "none 0s");
  await page.context().close();
});

test("the page loads nothing from elsewhere", async () => {
  const page = await newPage();
  const foreign = [];
  page.on("request", (request) => {
    if (!request.url().startsWith(base)) foreign.push(request.url());
  });
  await page.goto(base + "/");
  await page.waitForTimeout(300);
  assert.deepEqual(foreign, []);
  await page.context().close();
});

// Starts the program again with the same settings folder: it takes the
// port it had.
function restartProgram() {
  vistrel = spawn(program, [], {
    env: { ...process.env, USERPROFILE: home, PATH: path.join(home, "bin") },
    stdio: "ignore",
  });
}

test("with the program stopped the page says so, refuses clicks, and recovers at the same address", async () => {
  const page = await newPage();
  await page.goto(base + "/");
  const last = await waitFor(async () => {
    const t = await page.locator("#status").textContent();
    return t !== "Loading..." && t;
  }, "the first status");
  vistrel.kill("SIGTERM");
  await new Promise((resolve) => vistrel.once("exit", resolve));
  const banner = page.locator("#not-running");
  await waitFor(() => banner.isVisible(), "the page says so at the top", 15000);
  assert.equal(await page.locator("#status").textContent(), last, "the panel keeps its last text");
  assert.match(await banner.textContent(), /^Vistrel is not answering at this address\./);
  assert.equal(await page.locator("#stage-line").textContent(), "Vistrel is not answering.");
  const fill = page.locator('button[data-command="toggleFullScreen"]');
  assert.equal(await fill.getAttribute("aria-disabled"), "true");
  await fill.focus();  // still reachable by keyboard, and says why it does nothing
  await page.keyboard.press("Enter");
  await waitFor(async () => (await page.locator("#announcer").textContent()) ===
    "Vistrel is not answering: nothing was done.", "the click refused with the reason");
  await page.screenshot({ path: path.join(root, "build", "control-page-stopped.png") });

  restartProgram();
  await waitFor(() => banner.isHidden(), "the banner gone once the program answers", 30000);
  assert.equal(await fill.getAttribute("aria-disabled"), null, "the buttons work again");
  await waitFor(async () => (await page.locator("#stage-line").textContent()) === "Nothing on stage.", "the status");
  await page.context().close();
});
