// Headless chromium with the extension and the real native host, plug-in library and driver over
// simulated HW2 recorders: an allowed loopback page drives a recorder and gets exactly its series,
// another origin cannot; a page closed during a call leaves no host behind, and a host killed
// during a call gives that call its error answer once and is started anew by the next call.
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
const check = (ok, what) => { if (!ok) failures.push(what); return ok; };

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

// The browser starts the host through this watcher, which notes each host's process id when it
// starts and how it ended, and passes signals on.
const hostRecords = path.join(work, "hosts");

function hostWatcher() {
  fs.mkdirSync(hostRecords);
  const watcher = path.join(work, "host-watcher.mjs");
  fs.writeFileSync(watcher, `#!${process.execPath}
import { spawn } from "node:child_process";
import fs from "node:fs";
const host = spawn(${JSON.stringify(hostPath)}, process.argv.slice(2), { stdio: "inherit" });
const record = ${JSON.stringify(hostRecords)} + "/" + host.pid;
fs.writeFileSync(record + ".started", "");
for (const signal of ["SIGTERM", "SIGINT", "SIGHUP"]) process.on(signal, () => host.kill(signal));
host.on("exit", (code, signal) => {
  fs.writeFileSync(record + ".ended", JSON.stringify({ code, signal }));
  process.exit(code ?? 1);
});
`, { mode: 0o755 });
  return watcher;
}

const hosts = () => {
  const names = fs.readdirSync(hostRecords);
  return names.filter((n) => n.endsWith(".started")).map((n) => {
    const pid = Number(n.split(".")[0]);
    const ended = names.includes(`${pid}.ended`)
      ? JSON.parse(fs.readFileSync(path.join(hostRecords, `${pid}.ended`), "utf8")) : null;
    return { pid, ended };
  });
};
const running = (pid) => { try { process.kill(pid, 0); return true; } catch { return false; } };
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
async function until(what, condition, ms = 20000) {
  for (const end = Date.now() + ms; Date.now() < end; await sleep(100)) if (condition()) return true;
  failures.push(`${what} (waited ${ms} ms)`);
  return false;
}

function installHostManifest(profile, id, executable) {
  const dir = path.join(profile, "NativeMessagingHosts");
  fs.mkdirSync(dir, { recursive: true });
  fs.writeFileSync(path.join(dir, "com.havelmoor.zeredira_plugin.json"), JSON.stringify({
    name: "com.havelmoor.zeredira_plugin", description: "Havelmoor Zeredira Plugin",
    path: executable, type: "stdio", allowed_origins: [`chrome-extension://${id}/`],
  }));
}

// The standard recorder, and one whose data stream stops without its end block, so that a read
// of it runs until the driver's stream time-out.
const READER = "hw2sim000001";
const STALLING = "hw2stall0001";

async function startSimulator(socket, expected) {
  const config = path.join(work, "recorders.conf");
  fs.writeFileSync(config, "recorder HW2STALL0001\nmeasurement id=9 beats=400\nfaults omit-end-block\n");
  const child = spawn(simulatorPath, ["--socket", socket, "--recorders", "1", "--measurements", "2",
    "--beats", "120", "--config", config, "--expected", expected]);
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
async function pageJourney(serial) {
  const plugin = window.havelmoorUploaderPlugin;
  const call = (member, ...args) => new Promise((resolve) =>
    plugin[member](...args, (value) => resolve({ ok: true, value }), (value) => resolve({ ok: false, value })));
  // A series as the service decodes it: zlib, then big-endian 16-bit or 8-bit values.
  const decode = async (text, width, signed) => {
    if (text === undefined) return [];
    const bytes = Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
    const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream("deflate"));
    const raw = new Uint8Array(await new Response(stream).arrayBuffer());
    const values = [];
    for (let i = 0; i + width - 1 < raw.length; i += width) {
      const value = width === 2 ? (raw[i] << 8) | raw[i + 1] : raw[i];
      const top = width === 2 ? 0x8000 : 0x80;
      values.push(signed && value >= top ? value - 2 * top : value);
    }
    return values;
  };
  const list = await call("getDeviceList");
  const recorder = (list.value ?? []).find((r) => r.deviceStatus?.deviceSerial?.toLowerCase() === serial) ?? {};
  const id = recorder.deviceStatus?.deviceSerial;
  const info = await call("getDeviceInformation", id);
  const clock = await call("setDeviceTime", id, { year: 2025, mon: 6, mday: 2, hour: 12, min: 5, sec: 7, wday: 1 });
  const at = (t) => new Date(t.year, t.mon - 1, t.mday, t.hour, t.min, t.sec).getTime();
  const measurements = (recorder.logHeaders ?? []).map((m) => ({ guid: m.guid, startTime: at(m.startTime) }));
  const rr = await call("getRrData", id, "", measurements, "0");
  const series = [];
  for (const element of rr.value?.elements ?? []) {
    const wide = element.accDataIs16bit === "true";
    const axis = (name) => decode(element[`acc${wide ? 16 : 8}Bit${name}Data`], wide ? 2 : 1, true);
    series.push({ rr: await decode(element.ibiData, 2, false), x: await axis("X"), y: await axis("Y"), z: await axis("Z") });
  }
  return { version: plugin.version, list, info, clock, rr: { ok: rr.ok, count: rr.value?.elements?.length }, series };
}

// Runs in the page: starts a read of the stalling recorder and counts the answers it gets.
function startLongRead(serial) {
  const plugin = window.havelmoorUploaderPlugin;
  window.longRead = { successes: 0, errors: [] };
  plugin.getDeviceList((list) => {
    const recorder = list.find((r) => r.deviceStatus?.deviceSerial?.toLowerCase() === serial);
    const at = (t) => new Date(t.year, t.mon - 1, t.mday, t.hour, t.min, t.sec).getTime();
    const measurements = recorder.logHeaders.map((m) => ({ guid: m.guid, startTime: at(m.startTime) }));
    plugin.getRrData(recorder.deviceStatus.deviceSerial, "", measurements, "0",
      () => { window.longRead.successes += 1; },
      (error) => { window.longRead.errors.push(error); });
    window.longRead.started = true;
  }, (error) => { window.longRead.errors.push(error); });
}

async function openPage(context) {
  const page = await context.newPage();
  await page.goto(`http://127.0.0.1:${port}/`);
  await page.waitForFunction(() => window.havelmoorUploaderPlugin?.version !== undefined, null, { timeout: 20000 });
  return page;
}

// The series the plug-in delivers for a measurement of the simulator: the beat-to-beat intervals
// without the zero ones, and the samples as the recorder decodes them.
function expectedSeries(measurement) {
  return { rr: measurement.beats.filter((b) => b !== 0), x: measurement.x, y: measurement.y, z: measurement.z };
}

// A page closed while its host's worker waits on the driver: the host ends by itself, cleanly,
// and nothing of it is left running.
async function closeDuringCall(context) {
  const before = hosts().length;
  const page = await openPage(context);
  await page.evaluate(startLongRead, STALLING);
  await page.waitForFunction(() => window.longRead.started === true, null, { timeout: 20000 });
  await until("a host started for the page", () => hosts().length > before);
  await page.close();
  const started = hosts().slice(before);
  await until("the page's host ended after the page closed", () => started.every((h) => hosts().find((x) => x.pid === h.pid).ended));
  for (const host of hosts().slice(before)) {
    check(host.ended && host.ended.code === 0 && host.ended.signal === null,
      `host ${host.pid} ended cleanly after its page closed (${JSON.stringify(host.ended)})`);
    check(!running(host.pid), `host ${host.pid} is not running`);
  }
}

// The host killed during a call: the call's error answer comes once, and the next call starts a
// new host and is answered.
async function killDuringCall(context) {
  const page = await openPage(context);
  await page.evaluate(startLongRead, STALLING);
  await page.waitForFunction(() => window.longRead.started === true, null, { timeout: 20000 });
  const victim = hosts().find((h) => !h.ended && running(h.pid));
  if (!check(victim !== undefined, "a host serves the page")) return;
  process.kill(victim.pid, "SIGKILL");
  await page.waitForFunction(() => window.longRead.errors.length > 0, null, { timeout: 20000 });
  const next = await page.evaluate(() => new Promise((resolve) => window.havelmoorUploaderPlugin.getDeviceCount(
    (value) => resolve({ ok: true, value }), (value) => resolve({ ok: false, value }))));
  const read = await page.evaluate(() => window.longRead);
  check(read.successes === 0 && read.errors.length === 1, `the killed call answered once, with an error (${JSON.stringify(read)})`);
  check(next.ok && next.value?.deviceCount === 2, `the next call is answered by a new host (${JSON.stringify(next)})`);
  check(hosts().filter((h) => !h.ended).length === 1, "one new host serves the page");
  await page.close();
}

async function main() {
  const extension = extensionCopy();
  const manifest = JSON.parse(fs.readFileSync(path.join(extension, "manifest.json"), "utf8"));
  const profile = path.join(work, "profile");
  installHostManifest(profile, extensionId(manifest.key), hostWatcher());
  const socket = path.join(work, "hw2.sock");
  const expectedPath = path.join(work, "expected.json");
  await startSimulator(socket, expectedPath);
  const expected = JSON.parse(fs.readFileSync(expectedPath, "utf8")).recorders
    .find((r) => r.instanceId.toLowerCase() === READER).measurements.map(expectedSeries);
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
  const page = await openPage(context);
  const result = await page.evaluate(pageJourney, READER);
  console.log(JSON.stringify({ ...result, list: result.list.ok, series: result.series.length }).slice(0, 1500));
  check(result.version === "1.2.4.0", "version");
  check(result.list.ok && result.list.value.length === 2, "both recorders listed");
  check(result.info.ok, "status read");
  check(result.clock.ok, "clock set");
  check(result.rr.ok && result.series.length === 2, "two measurements read");
  check(expected.length === 2 && expected.every((m) => m.rr.length === 120 && m.x.length > 0), "the simulator's data");
  for (const [i, series] of result.series.entries()) {
    for (const name of ["rr", "x", "y", "z"]) {
      check(JSON.stringify(series[name]) === JSON.stringify(expected[i]?.[name]),
        `measurement ${i + 1}: ${name} equals the simulator's (${series[name].length} values)`);
    }
  }
  await page.close();

  await closeDuringCall(context);
  await killDuringCall(context);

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
