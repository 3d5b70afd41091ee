// Headless chromium with the extension and the real native host, plug-in library and driver over
// the simulated HW2 recorder: an allowed loopback page drives the recorder, another origin cannot.
// usage: node browser_test.mjs HOST EXTENSION_DIR SIMULATOR PORT
import { spawn, spawnSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { chromium } from "playwright-core";

const [hostPath, extensionSource, simulatorPath, portText] = process.argv.slice(2);
const port = Number(portText);
const SKIP = 77;
const work = fs.mkdtempSync(path.join(os.tmpdir(), "plugin-browser-"));
const cleanups = [() => fs.rmSync(work, { recursive: true, force: true })];
const failures = [];
const check = (ok, what) => { if (!ok) failures.push(what); };

function extensionCopy() {
  // A test-only copy whose content scripts also match the loopback page.
  const dir = path.join(work, "extension");
  fs.cpSync(extensionSource, dir, { recursive: true });
  const manifest = JSON.parse(fs.readFileSync(path.join(dir, "manifest.json"), "utf8"));
  for (const script of manifest.content_scripts) script.matches.push("http://127.0.0.1/*");
  delete manifest.background.scripts;
  fs.writeFileSync(path.join(dir, "manifest.json"), JSON.stringify(manifest, null, 2));
  return dir;
}

function extensionId(manifestKey) {
  const der = Buffer.from(manifestKey, "base64");
  const hash = spawnSync("sha256sum", { input: der }).stdout.toString().slice(0, 32);
  return [...hash].map((c) => String.fromCharCode(97 + parseInt(c, 16))).join("");
}

function installHostManifest(profile, id) {
  const dir = path.join(profile, "NativeMessagingHosts");
  fs.mkdirSync(dir, { recursive: true });
  fs.writeFileSync(path.join(dir, "com.havelmoor.zeredira_plugin.json"), JSON.stringify({
    name: "com.havelmoor.zeredira_plugin", description: "Havelmoor Zeredira Plugin",
    path: hostPath, type: "stdio", allowed_origins: [`chrome-extension://${id}/`],
  }));
}

async function startSimulator(socket) {
  const child = spawn(simulatorPath, ["--socket", socket, "--recorders", "1", "--measurements", "2", "--beats", "120"]);
  cleanups.unshift(() => child.kill("SIGTERM"));
  await new Promise((resolve, reject) => {
    child.stdout.on("data", (d) => d.toString().includes("ready") && resolve());
    child.on("exit", () => reject(new Error("the simulator did not start")));
  });
}

function servePages() {
  const server = http.createServer((req, res) => {
    res.writeHead(200, { "content-type": "text/html" });
    res.end("<!doctype html><title>test page</title><p>page</p>");
  });
  cleanups.unshift(() => server.close());
  return new Promise((resolve) => server.listen(port, "127.0.0.1", resolve));
}

// Runs in the page: every step through the page's object, answers as {ok, value}.
async function pageJourney() {
  const plugin = window.havelmoorUploaderPlugin;
  const call = (member, ...args) => new Promise((resolve) =>
    plugin[member](...args, (value) => resolve({ ok: true, value }), (value) => resolve({ ok: false, value })));
  const decode = async (text) => {
    const bytes = Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
    const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream("deflate"));
    const raw = new Uint8Array(await new Response(stream).arrayBuffer());
    const values = [];
    for (let i = 0; i + 1 < raw.length; i += 2) values.push((raw[i] << 8) | raw[i + 1]);
    return values;
  };
  const list = await call("getDeviceList");
  const recorder = list.value?.[0] ?? {};
  const id = recorder.deviceStatus?.deviceSerial;
  const info = await call("getDeviceInformation", id);
  const clock = await call("setDeviceTime", id, { year: 2025, mon: 6, mday: 2, hour: 12, min: 5, sec: 7, wday: 1 });
  const at = (t) => new Date(t.year, t.mon - 1, t.mday, t.hour, t.min, t.sec).getTime();
  const measurements = (recorder.logHeaders ?? []).map((m) => ({ guid: m.guid, startTime: at(m.startTime) }));
  const rr = await call("getRrData", id, "", measurements, "0");
  const series = [];
  for (const element of rr.value?.elements ?? []) series.push(await decode(element.ibiData));
  return { version: plugin.version, list, info, clock, rr: { ok: rr.ok, count: rr.value?.elements?.length }, series };
}

async function main() {
  const extension = extensionCopy();
  const manifest = JSON.parse(fs.readFileSync(path.join(extension, "manifest.json"), "utf8"));
  const profile = path.join(work, "profile");
  installHostManifest(profile, extensionId(manifest.key));
  const socket = path.join(work, "hw2.sock");
  await startSimulator(socket);
  await servePages();
  process.env.HW2_SIMULATOR_SOCKET = socket;
  process.env.ZEREDIRA_PLUGIN_DATA_HOME = path.join(work, "data");
  let context;
  try {
    context = await chromium.launchPersistentContext(profile, {
      executablePath: "/usr/bin/chromium", headless: false,
      ignoreDefaultArgs: ["--disable-extensions", "--headless"],
      args: ["--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
        "--disable-background-networking", "--disable-component-update", "--disable-sync",
        `--disable-extensions-except=${extension}`, `--load-extension=${extension}`],
      timeout: 30000,
    });
  } catch (error) {
    console.log(`SKIP: chromium cannot start: ${error.message.split("\n")[0]}`);
    return SKIP;
  }
  cleanups.unshift(() => context.close());
  const page = await context.newPage();
  await page.goto(`http://127.0.0.1:${port}/`);
  await page.waitForFunction(() => window.havelmoorUploaderPlugin?.version !== undefined, null, { timeout: 20000 });
  const result = await page.evaluate(pageJourney);
  console.log(JSON.stringify({ ...result, list: result.list.ok }).slice(0, 1500));
  check(result.version === "1.2.4.0", "version");
  check(result.list.ok && result.list.value.length === 1, "recorder listed");
  check(result.info.ok, "status read");
  check(result.clock.ok, "clock set");
  check(result.rr.ok && result.series.length === 2, "two measurements read");
  // The simulator records 120 beats per measurement, each between 700 and 900 ms.
  check(result.series.every((s) => s.length === 120 && s.every((v) => v >= 700 && v <= 900)), "series decoded");

  const other = await context.newPage();
  await other.goto(`http://localhost:${port}/`);
  check(await other.evaluate(() => window.havelmoorUploaderPlugin === undefined), "object absent on another origin");
  return failures.length ? 1 : 0;
}

let status = 1;
try {
  status = await main();
} catch (error) {
  console.log(`FAIL: ${error.stack}`);
}
for (const cleanup of cleanups) { try { await cleanup(); } catch {} }
for (const failure of failures) console.log(`FAIL: ${failure}`);
process.exit(status);
