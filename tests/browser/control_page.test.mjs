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

async function newPage(options = {}) {
  const context = await browser.newContext({ viewport: { width: 1024, height: 900 }, ...options });
  return context.newPage();
}

const buttons = [
  ["Latch Zoom In / Out (Ctrl+` / Alt+` / F3)", "toggleFull", ""],
  ["Maximize Horizontal Width (Ctrl+Shift+` / Shift+F3)", "toggleWidth", ""],
  ["Zoom In (Ctrl+=)", "zoomIn", ""],
  ["Zoom Out (Ctrl+-)", "zoomOut", ""],
  ["Restore Window / Exit Zoom (Esc)", "restore", ""],
  ["Enable Ulvo / Low-Vision Mode", "lowVision", "on"],
  ["Switch to Studio / DAW Mode", "lowVision", "off"],
  ["Speak Under Cursor (Ctrl+Shift+S)", "speakCursor", ""],
  ["Normal Crisp", "filter", "normal"],
  ["Smart Invert (Glare-Shield)", "filter", "smartInvert"],
  ["Yellow on Black (Clinical)", "filter", "yellowOnBlack"],
  ["Amber Night Contrast", "filter", "amberNight"],
  ["High-Contrast Grayscale", "filter", "grayscale"],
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
  assert.ok(text.startsWith('{\n  "arch": "amd64",\n  "config": {\n    "engineMode"'));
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
  await waitFor(async () => (await page.locator("#welcome-keys li").count()) > 0, "the keys held now");
  const held = await page.locator("#welcome-keys li").allTextContents();
  assert.ok(held.includes("Zoom In: Ctrl+= (Ctrl+= also a shortcut of other programs)"), held.join("\n"));
  assert.ok(held.includes("Pan View Left (optical stage): Ctrl+Alt+Left"), held.join("\n"));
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
  for (const [label, action, value] of buttons) {
    log.length = 0;
    const button = page.getByRole("button", { name: label, exact: true });
    assert.equal(await button.count(), 1, label);
    await button.click();
    await waitFor(() => log.some((entry) => entry.kind === "status"), `the status after ${label}`);
    const posted = log.filter((entry) => entry.kind === "action");
    assert.equal(posted.length, 1, label);
    assert.equal(posted[0].body, JSON.stringify({ action, value }), label);
    assert.equal(posted[0].type, "application/json", label);
    const refresh = log.find((entry) => entry.kind === "status");
    assert.ok(refresh.at - posted[0].at < 1000, `${label}: the panel updates at once`);
  }
  // The last press chose grayscale; the panel shows it.
  await waitFor(async () => (await page.locator("#status").textContent()).includes('"filterMode": "grayscale"'),
    "the panel to show the new filter");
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
      welcome: false, logFile: path.join(home, ".config", "vistrel", "vistrel.log") });
  assert.equal(await page.locator("#log-file").textContent(), path.join(home, ".config", "vistrel", "vistrel.log"));
  assert.equal(fs.readFileSync(path.join(home, ".config", "vistrel", "view.json"), "utf8"),
    '{"followCaret":false,"keepPointerInView":true,"zoomStep":0.5,"wheelZoom":"ctrlAlt","smoothZoom":true,' +
    '"welcome":false}');
  await button.click();
  await waitFor(async () => (await button.getAttribute("aria-pressed")) === "true", "the switch to show on");
  assert.equal((await (await fetch(base + "/api/view")).json()).followCaret, true);
  await page.context().close();
});

test("the zoom settings show and set the view's settings, by keyboard", async () => {
  const page = await newPage();
  await page.goto(base + "/");
  const step = (value) => page.getByRole("button", { name: "Zoom step " + value, exact: true });
  const smooth = page.getByRole("button", { name: "Smooth zoom" });
  const wheel = page.getByRole("button", { name: "Zoom with Ctrl+Alt and the mouse wheel" });
  const pointer = page.getByRole("button", { name: "Keep the pointer in sight" });
  await waitFor(async () => (await step("0.5").getAttribute("aria-pressed")) === "true", "the default step shown");
  await step("0.25").focus();
  await page.keyboard.press("Enter");
  await waitFor(async () => (await step("0.25").getAttribute("aria-pressed")) === "true", "the new step shown");
  assert.equal(await step("0.5").getAttribute("aria-pressed"), "false");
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
      welcome: false, logFile: path.join(home, ".config", "vistrel", "vistrel.log") });
  for (const [action, value] of [["zoomStep", "0.5"], ["smoothZoom", "on"], ["wheelZoom", "ctrlAlt"],
    ["keepPointerInView", "on"]]) {
    await fetch(base + "/api/action", { method: "POST", headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ action, value }) });
  }
  await page.context().close();
});

test("keys recorded on the page reach hotkeys.json and the API", async () => {
  const page = await newPage();
  await page.goto(base + "/");
  const message = page.locator("#keys-message");
  await page.getByRole("button", { name: "Record new keys for Latch Zoom In / Out" }).click();
  await page.keyboard.press("Shift");  // a modifier alone is not a combination yet
  await page.keyboard.press("F9");
  await waitFor(async () => (await message.textContent()) === "Keys saved.", "the keys to be saved");
  const hotkeys = await (await fetch(base + "/api/hotkeys")).json();
  const full = hotkeys.commands.find((c) => c.command === "toggleFullScreen");
  assert.deepEqual(full.keys.map((k) => k.keys), ["F9"]);
  assert.equal(full.keys[0].registered, true);
  const file = fs.readFileSync(path.join(home, ".config", "vistrel", "hotkeys.json"), "utf8");
  assert.match(file, /"toggleFullScreen": \[\n    "F9"\n  \]/);
  await waitFor(async () => (await page.locator(".keys li").first().textContent()).includes("F9"), "the list to show F9");

  const clear = page.getByRole("button", { name: "Clear the keys of Zoom In" });
  await clear.focus();
  await page.keyboard.press("Enter");
  await waitFor(async () => (await page.locator(".keys li").nth(3).textContent()).includes("No keys"), "no keys");
  assert.equal(await page.evaluate(() => document.activeElement.getAttribute("aria-label")),
    "Clear the keys of Zoom In", "the focus stays on Clear");
  await waitFor(async () => (await page.locator('button[data-command="zoomIn"]').textContent()) === "Zoom In",
    "no hint on a command with no keys");

  // A combination that would break typing is refused, and recording ends.
  const recordOut = page.getByRole("button", { name: "Record new keys for Zoom Out" });
  await recordOut.focus();
  await page.keyboard.press("Enter");  // starts recording; the same Enter is not recorded
  await waitFor(async () => (await recordOut.textContent()).startsWith("Press the keys now"), "recording");
  await page.keyboard.press("Enter");  // Enter while recording: refused
  await waitFor(async () => (await message.textContent()).includes("typed in every program"), "the refusal");
  assert.equal(await recordOut.textContent(), "Record new keys");
  assert.equal(await page.evaluate(() => document.activeElement.getAttribute("aria-label")),
    "Record new keys for Zoom Out", "the focus stays on Record");
  await recordOut.click();
  await page.keyboard.press("Tab");  // moves on, never recorded
  assert.equal(await recordOut.textContent(), "Record new keys");
  await recordOut.click();
  await page.keyboard.press("F9");
  await waitFor(async () => (await message.textContent()).includes("already bound"), "the conflict explained");

  await page.getByRole("button", { name: "Reset all keys to their defaults" }).click();
  await waitFor(async () => {
    const state = await (await fetch(base + "/api/hotkeys")).json();
    return state.commands[0].keys.map((k) => k.keys).join(" ") === "Ctrl+` Alt+` F3";
  }, "the defaults back");
  await page.screenshot({ path: path.join(root, "build", "control-page-1280.png"), fullPage: true });
  await page.context().close();
});

test("pressed states and the summary follow the status, and live regions change only with it", async () => {
  const page = await newPage({ viewport: { width: 1280, height: 900 } });
  await page.goto(base + "/");
  const summary = page.locator("#summary");
  await waitFor(async () => (await summary.textContent()).startsWith("No magnified stage."), "the summary");
  await page.getByRole("button", { name: "High-Contrast Grayscale" }).click();
  const pressed = (name) => page.getByRole("button", { name, exact: true }).getAttribute("aria-pressed");
  await waitFor(async () => (await pressed("High-Contrast Grayscale")) === "true", "grayscale pressed");
  assert.equal(await pressed("Normal Crisp"), "false");
  // A change made elsewhere shows at the next poll.
  await fetch(base + "/api/action", { method: "POST", body: JSON.stringify({ action: "filter", value: "amberNight" }) });
  await fetch(base + "/api/action", { method: "POST", body: JSON.stringify({ action: "spokenCues", value: "on" }) });
  await waitFor(async () => (await pressed("Amber Night Contrast")) === "true", "amber pressed after a poll");
  assert.equal(await pressed("High-Contrast Grayscale"), "false");
  assert.equal(await pressed("Spoken cues"), "true");
  assert.match(await summary.textContent(), /Filter: amber night\. .*Spoken cues on\./);

  // Nothing changes now: two more polls must leave both live regions alone.
  await page.evaluate(() => {
    window.liveWrites = 0;
    const observer = new MutationObserver((records) => { window.liveWrites += records.length; });
    for (const id of ["status", "summary"]) {
      observer.observe(document.getElementById(id), { childList: true, characterData: true, subtree: true });
    }
  });
  let polls = 0;
  page.on("response", (response) => { if (response.url().endsWith("/api/status")) polls += 1; });
  await waitFor(() => polls >= 2, "two polls", 15000);
  assert.equal(await page.evaluate(() => window.liveWrites), 0);
  await fetch(base + "/api/action", { method: "POST", body: JSON.stringify({ action: "spokenCues", value: "off" }) });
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
  await waitFor(async () => (await page.locator('button[data-command="zoomIn"]').textContent()) === "Zoom In (Ctrl+Alt+F6)",
    "the button's hint follows");
  await page.getByRole("button", { name: "Reset all keys to their defaults" }).click();
  await waitFor(async () => (await page.locator(".keys .common").count()) > 0, "the defaults back");
  await page.context().close();
});

// Each pressed state differs in pixels from its unpressed look, in Windows
// high contrast (forced colours) and in normal colours, the gold button too.
test("pressed states show in forced colours and on the gold button", async () => {
  for (const forcedColors of ["active", "none"]) {
    const page = await pageInColours(forcedColors);
    const cases = [
      ["Enable Ulvo / Low-Vision Mode", "lowVision", "on", "lowVision", "off"],
      ["Normal Crisp", "filter", "normal", "filter", "grayscale"],
      ["Spoken cues", "spokenCues", "on", "spokenCues", "off"],
      ["Engine: smart hybrid (resize when possible)", "engine", "smartHybrid", "engine", "opticalStage"],
    ];
    for (const [name, onAction, onValue, offAction, offValue] of cases) {
      const button = page.getByRole("button", { name, exact: true });
      const post = (action, value) => fetch(base + "/api/action", { method: "POST",
        body: JSON.stringify({ action, value }) });
      await post(offAction, offValue);
      await waitFor(async () => (await button.getAttribute("aria-pressed")) === "false", `${name} off`, 15000);
      const off = await button.screenshot();
      await post(onAction, onValue);
      await waitFor(async () => (await button.getAttribute("aria-pressed")) === "true", `${name} on`, 15000);
      const on = await button.screenshot();
      assert.notDeepEqual(on, off, `${name} pressed looks different (${forcedColors})`);
      if (forcedColors === "active") {
        const look = await button.evaluate((e) => getComputedStyle(e).backgroundColor);
        const plain = await page.getByRole("button", { name: "Zoom step 1", exact: true })
          .evaluate((e) => getComputedStyle(e).backgroundColor);
        assert.notEqual(look, plain, `${name}: a Highlight fill`);
      }
      await post(offAction, offValue);
    }
    if (forcedColors === "active") {
      await page.screenshot({ path: path.join(root, "build", "control-page-forced-colors.png"), fullPage: true });
    }
    await page.context().close();
  }
});

test("the accessibility tree has one live region, the summary", async () => {
  const page = await newPage();
  await page.goto(base + "/");
  await hintsShown(page);
  const live = await page.evaluate(() => [...document.querySelectorAll(
    '[aria-live], [role="status"], [role="alert"], [role="log"], [role="marquee"], [role="timer"], output')]
    .map((e) => e.id));
  assert.deepEqual(live, ["summary"]);
  assert.equal(await page.locator("#summary").getAttribute("aria-live"), "polite");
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

test("keyboard focus shows the 3 px gold outline, and hover looks otherwise", async () => {
  const page = await newPage();
  await page.goto(base + "/");
  const outlineOf = () =>
    page.evaluate(() => {
      const element = document.activeElement;
      const style = getComputedStyle(element);
      return {
        tag: element.tagName,
        outline: `${style.outlineStyle} ${style.outlineWidth} ${style.outlineColor}`,
        offset: style.outlineOffset,
        border: style.borderTopColor,
      };
    });
  for (let i = 0; i < buttons.length; i++) {
    await page.keyboard.press("Tab");
    const focused = await outlineOf();
    assert.equal(focused.tag, "BUTTON");
    assert.equal(focused.outline, "solid 3px rgb(250, 204, 21)");
    assert.equal(focused.offset, "2px");
    assert.equal(focused.border, "rgb(45, 212, 191)");
  }
  const hovered = page.getByRole("button", { name: "Amber Night Contrast" });
  await page.mouse.click(5, 5);  // no keyboard focus on any button
  await hovered.hover();
  const style = await hovered.evaluate((element) => {
    const s = getComputedStyle(element);
    return `${s.outlineStyle} ${s.borderTopStyle} ${s.borderTopColor}`;
  });
  assert.equal(style, "none dashed rgb(45, 212, 191)", "hover: a dashed teal edge, no focus ring");
  await page.context().close();
});

test("a 400 px wide window stacks the buttons in one column", async () => {
  const page = await newPage({ viewport: { width: 400, height: 900 } });
  await page.goto(base + "/");
  await waitFor(async () => (await page.locator(".keys li").count()) > 0, "the keys");
  await page.screenshot({ path: path.join(root, "build", "control-page-400.png"), fullPage: true });
  for (const grid of await page.locator(".grid").all()) {
    const lefts = await grid.locator("button").evaluateAll((elements) =>
      elements.map((element) => Math.round(element.getBoundingClientRect().left)));
    assert.equal(new Set(lefts).size, 1, `one column, got lefts ${lefts}`);
  }
  await page.context().close();
});

test("axe finds no accessibility violations, in normal and in forced colours", async () => {
  for (const forcedColors of ["none", "active"]) {
    const page = await pageInColours(forcedColors);
    await waitFor(async () => (await page.locator("#status").textContent()) !== "Loading...", "the first status");
    // In forced colours the user's theme draws every colour, and axe reads
    // the authored text colour against the forced background: its contrast
    // rule is for normal colours only.
    const rules = forcedColors === "active" ? { "color-contrast": { enabled: false } } : {};
    assert.deepEqual(await axeViolations(page, rules), [], forcedColors);
    await page.context().close();
  }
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

test("with the program stopped the panel keeps its last text", async () => {
  const page = await newPage();
  await page.goto(base + "/");
  const last = await waitFor(async () => {
    const t = await page.locator("#status").textContent();
    return t !== "Loading..." && t;
  }, "the first status");
  vistrel.kill("SIGTERM");
  await new Promise((resolve) => vistrel.once("exit", resolve));
  await page.waitForTimeout(3200);  // two failed polls
  assert.equal(await page.locator("#status").textContent(), last);
  assert.equal(await page.locator("#not-running").isVisible(), true, "the page says so at the top");
  assert.match(await page.locator("#not-running").textContent(), /^Vistrel is not running\./);
  assert.equal(await page.locator("#summary").textContent(), "Vistrel is not running.");
  await page.context().close();
});
