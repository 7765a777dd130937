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
  ["Zoom In / Out Latch (F3 / Ctrl+`)", "toggleFull", ""],
  ["Maximize Horizontal Width (Shift+F3)", "toggleWidth", ""],
  ["Zoom In (Ctrl+=)", "zoomIn", ""],
  ["Zoom Out (Ctrl+-)", "zoomOut", ""],
  ["Restore Window / Exit", "restore", ""],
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

test("each button posts exactly its action and value, then refreshes the status", async () => {
  const page = await newPage();
  await page.goto(base + "/");
  await waitFor(async () => (await page.locator("#status").textContent()) !== "Loading...", "the first status");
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
  assert.deepEqual(await (await fetch(base + "/api/view")).json(), { followCaret: false });
  assert.equal(fs.readFileSync(path.join(home, ".config", "vistrel", "view.json"), "utf8"), '{"followCaret":false}');
  await button.click();
  await waitFor(async () => (await button.getAttribute("aria-pressed")) === "true", "the switch to show on");
  assert.deepEqual(await (await fetch(base + "/api/view")).json(), { followCaret: true });
  await page.context().close();
});

test("keyboard focus and hover show the 3 px gold outline", async () => {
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
    return `${s.outlineStyle} ${s.outlineWidth} ${s.outlineColor} ${s.outlineOffset} ${s.borderTopColor}`;
  });
  assert.equal(style, "solid 3px rgb(250, 204, 21) 2px rgb(45, 212, 191)");
  await page.context().close();
});

test("a 400 px wide window stacks the buttons in one column", async () => {
  const page = await newPage({ viewport: { width: 400, height: 900 } });
  await page.goto(base + "/");
  for (const grid of await page.locator(".grid").all()) {
    const lefts = await grid.locator("button").evaluateAll((elements) =>
      elements.map((element) => Math.round(element.getBoundingClientRect().left)));
    assert.equal(new Set(lefts).size, 1, `one column, got lefts ${lefts}`);
  }
  await page.context().close();
});

test("axe finds no accessibility violations", async () => {
  const page = await newPage();
  await page.goto(base + "/");
  await waitFor(async () => (await page.locator("#status").textContent()) !== "Loading...", "the first status");
  await page.addScriptTag({ path: path.join(here, "node_modules", "axe-core", "axe.min.js") });
  const results = await page.evaluate(() => window.axe.run(document));
  assert.deepEqual(results.violations.map((v) => `${v.id}: ${v.help}`), []);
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
  await page.context().close();
});
