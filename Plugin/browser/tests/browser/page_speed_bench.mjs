// How long getRrData of a day takes through the page (page object, extension, browser, native
// host, plug-in library, driver, simulator) against the native host alone, spoken to over its
// standard input and output as the browser speaks to it. Days of regular, irregular (real-shaped)
// and noisy (random, hardly compressible) data, 8-bit and 14-bit samples at 50 Hz.
//
// The browser runs as a user's does: the distribution's launcher with a fresh profile, the
// extension loaded unpacked, a window on a display (a private Xvfb when there is none), and no
// other switch (but --no-sandbox when run as root, which the browser refuses otherwise). No
// debugger is attached: the page times its own calls and hands each reading to this program over
// loopback HTTP.
//
// Beside the page path runs the floor path, in a second browser of its own: there the extension's
// worker receives each answer from the host and drops it, answering the page with the empty map.
// What is left is the least any page path through the browser's native messaging costs (the
// browser process and the worker receiving the pieces); what the page path costs beyond it is the
// leg from the worker to the page.
//
// Each path's wall time runs from the call to the answer as an object. CPU time is that of every
// process: the host alone's process, against each browser's whole process tree (browser,
// renderers, extension's service worker, the page's host) less the tree's idle rate, measured over
// two seconds before each call. The three paths take turns, at least five runs each (nine by
// default), the two browsers in alternating order; the medians count. The page path against the
// floor is also taken turn by turn, the two calls of a turn made within seconds of each other, so a
// busy spell of the machine falls on both: the median of those ratios and their range. Prints for
// every day each path's medians and their ratios to the host alone's, the page path's against the
// floor's, the spread of the pairs' wall ratios, each browser path's CPU by kind of process in its
// median run and the machine's load; every answer through the page must equal the host's own, byte
// for byte. It measures, it does not judge.
// usage: node page_speed_bench.mjs HOST EXTENSION_DIR SIMULATOR [HOURS] [RUNS] [SHAPES]
//   SHAPES: comma-separated, each regular, irregular or noisy, alone or with :8 or :14
import { spawn } from "node:child_process";
import { createHash } from "node:crypto";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { HOST_NAME, Rig, sleep } from "./browser_rig.mjs";

const [hostArgument, extensionArgument, simulatorArgument, hoursText = "24", runsText = "9",
  shapesText = "regular,irregular,noisy"] = process.argv.slice(2);
// The browser starts the host from its manifest, which needs the host's absolute path.
const [hostPath, extensionSource, simulatorPath] =
  [hostArgument, extensionArgument, simulatorArgument].map((p) => path.resolve(p));
const hours = Number(hoursText);
const runs = Math.max(5, Number(runsText));
const MEASUREMENT = 1;
const START = 1394010422000;
// About 670 ms a beat at the simulator's moderate activity.
const beats = Math.round((hours * 3600 * 1000) / 670);
// A shape alone names both widths; "noisy:8" one of them.
const DAYS = shapesText.split(",").flatMap((entry) => {
  const [shape, width] = entry.split(":");
  return (width ? [Number(width)] : [8, 14]).map((width) => ({ shape, width }));
}).map(({ shape, width }) => ({
  name: `${width}-bit`, width, shape, serial: `HW${shape.slice(0, 3).toUpperCase()}${String(width).padStart(7, "0")}`,
}));
const TICK_MS = 1000 / 100; // /proc counts CPU in clock ticks of the kernel's USER_HZ
const IDLE_SPAN_MS = 2000;

// The floor's worker speaks to the host as the extension's does, but drops the pieces of an
// answer; the last one answers the call with the empty map.
const FLOOR_WORKER = `chrome.runtime.onConnect.addListener((port) => {
  const native = chrome.runtime.connectNative("${HOST_NAME}");
  let call = null;
  native.onMessage.addListener((message) => {
    if (message.type !== "piece") return port.postMessage(message);
    if (message.last) port.postMessage({ type: "answer", id: call, outcome: "success", value: {} });
  });
  native.onDisconnect.addListener(() => port.disconnect());
  port.onDisconnect.addListener(() => native.disconnect());
  port.onMessage.addListener((message) => {
    call = message.id;
    native.postMessage({ type: "call", id: message.id, member: message.member, args: message.args });
  });
  native.postMessage({ type: "open", origin: port.sender.origin });
});`;

const digest = (value) => createHash("sha256").update(JSON.stringify(value)).digest("hex");

// What a process of the browser's tree is, from its command line.
function processKind(pid) {
  let line;
  try { line = fs.readFileSync(`/proc/${pid}/cmdline`, "utf8").replaceAll("\0", " "); } catch { return "gone"; }
  if (line.startsWith(hostPath)) return "host";
  const type = /--type=(\S+)/.exec(line)?.[1];
  if (!type) return /chromium/.test(line.split(" ")[0]) ? "browser" : path.basename(line.split(" ")[0]);
  if (type === "renderer") return line.includes("--extension-process") ? "extension" : "renderer";
  return type === "utility" ? /--utility-sub-type=(\S+)/.exec(line)?.[1] ?? type : type;
}

// CPU milliseconds of the process `rootPid` and its descendants, the reaped ones included, in
// all and by kind of process.
function treeCpu(rootPid) {
  const children = new Map();
  const cpu = new Map();
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^[0-9]+$/.test(entry)) continue;
    let stat;
    try { stat = fs.readFileSync(`/proc/${entry}/stat`, "utf8"); } catch { continue; }
    const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    const ppid = Number(fields[1]);
    // utime, stime, cutime, cstime
    cpu.set(Number(entry), (Number(fields[11]) + Number(fields[12]) + Number(fields[13]) + Number(fields[14])) * TICK_MS);
    if (!children.has(ppid)) children.set(ppid, []);
    children.get(ppid).push(Number(entry));
  }
  const byKind = {};
  let total = 0;
  const todo = [rootPid];
  while (todo.length) {
    const pid = todo.pop();
    const ms = cpu.get(pid) ?? 0;
    total += ms;
    if (ms > 0) {
      const kind = processKind(pid);
      byKind[kind] = (byKind[kind] ?? 0) + ms;
    }
    todo.push(...(children.get(pid) ?? []));
  }
  return { total, byKind };
}
const treeCpuMs = (rootPid) => treeCpu(rootPid).total;

// The native host alone: one page opened, then one call at a time.
class HostAlone {
  constructor() {
    this.child = spawn(hostPath, [], { stdio: ["pipe", "pipe", "inherit"] });
    this.chunks = [];
    this.buffered = 0;
    this.pieces = [];
    this.waiting = null;
    this.child.stdout.on("data", (data) => this.receive(data));
  }

  send(message) {
    const body = Buffer.from(JSON.stringify(message));
    const header = Buffer.alloc(4);
    header.writeUInt32LE(body.length);
    this.child.stdin.write(Buffer.concat([header, body]));
  }

  receive(data) {
    this.chunks.push(data);
    this.buffered += data.length;
    for (;;) {
      if (this.buffered < 4) return;
      if (this.chunks.length > 1) this.chunks = [Buffer.concat(this.chunks)];
      const buffer = this.chunks[0];
      const length = buffer.readUInt32LE(0);
      if (buffer.length < 4 + length) return;
      let message = JSON.parse(buffer.subarray(4, 4 + length).toString());
      let bytes = length;
      this.chunks = buffer.length > 4 + length ? [buffer.subarray(4 + length)] : [];
      this.buffered = buffer.length - 4 - length;
      if (message.type === "piece") {
        this.pieces.push(message.text);
        if (!message.last) continue;
        const text = this.pieces.join("");
        this.pieces = [];
        message = JSON.parse(text);
        bytes = text.length;
      }
      const waiting = this.waiting;
      this.waiting = null;
      waiting?.({ message, bytes });
    }
  }

  next(message) {
    return new Promise((resolve) => { this.waiting = resolve; this.send(message); });
  }

  async timeCall(id, serial) {
    const cpuBefore = treeCpuMs(this.child.pid);
    const started = performance.now();
    const { message, bytes } = await this.next({ type: "call", id, member: "getRrData",
      args: [serial, "", [{ guid: MEASUREMENT, startTime: START }], "0"] });
    const ms = performance.now() - started;
    return { ms, cpu: treeCpuMs(this.child.pid) - cpuBefore, ok: message.outcome === "success", bytes,
      digest: digest(message.value) };
  }

  end() { this.child.stdin.end(); }
}

// The page: asks this program for the next call, makes it, reports its time at once and the
// answer's digest after.
const PAGE = `<!doctype html><html><head><title>speed</title></head><body><p>page</p><script>
(async () => {
  const plugin = window.havelmoorUploaderPlugin;
  // The browser may open its first page before it has loaded the extension: then again.
  if (!plugin) return setTimeout(() => location.reload(), 1000);
  const post = (what, body) => fetch(what, { method: "POST", body: JSON.stringify(body) });
  const hex = (buffer) => [...new Uint8Array(buffer)].map((b) => b.toString(16).padStart(2, "0")).join("");
  await new Promise((resolve) => plugin.getDeviceCount(resolve, resolve));
  for (;;) {
    const job = await (await fetch("/next")).json();
    if (job.done) break;
    const { value, ms, ok } = await new Promise((resolve) => {
      const started = performance.now();
      const done = (ok) => (value) => resolve({ value, ok, ms: performance.now() - started });
      plugin.getRrData(job.serial, "", [{ guid: job.guid, startTime: job.start }], "0", done(true), done(false));
    });
    await post("/result", { ms, ok });
    const text = new TextEncoder().encode(JSON.stringify(value));
    await post("/digest", { digest: hex(await crypto.subtle.digest("SHA-256", text)) });
  }
})();
</script></body></html>`;

// Serves the page and its exchange: `call(job, onSent, onDone)` hands the page a call (`onSent`
// just before) and resolves with what it reports (`onDone` as its report arrives, before the page
// goes on).
function servePage(rig) {
  const waiting = { next: [], result: null, digest: null };
  const server = http.createServer((req, res) => {
    let body = "";
    req.on("data", (d) => { body += d; });
    req.on("end", () => {
      if (req.url === "/next") return waiting.next.push(res);
      if (req.url === "/result" || req.url === "/digest") {
        const resolve = waiting[req.url.slice(1)];
        waiting[req.url.slice(1)] = null;
        resolve?.(JSON.parse(body));
        return res.end("{}");
      }
      res.writeHead(200, { "content-type": "text/html" });
      res.end(PAGE);
    });
  });
  rig.cleanups.unshift(() => server.close());
  const handOut = async (job, onSent = () => {}) => {
    while (!waiting.next.length) await sleep(5);
    onSent();
    waiting.next.shift().end(JSON.stringify(job));
  };
  return {
    port: new Promise((resolve, reject) => {
      server.once("error", reject);
      server.listen(0, "127.0.0.1", () => resolve(server.address().port));
    }),
    ready: async () => { while (!waiting.next.length) await sleep(20); },
    // Resolves with the timing (once the page reports it) and a promise of the digest.
    call: async (job, onSent, onDone) => {
      const result = new Promise((resolve) => { waiting.result = (reading) => { onDone(); resolve(reading); }; });
      const digest = new Promise((resolve) => { waiting.digest = resolve; });
      await handOut(job, onSent);
      return { ...(await result), digest };
    },
    end: () => handOut({ done: true }),
  };
}

// A display for the browsers' windows: the one this program has, or a private Xvfb, started once.
let privateDisplay = null;
function display(rig) {
  if (process.env.DISPLAY) return process.env.DISPLAY;
  privateDisplay ??= startXvfb(rig);
  return privateDisplay;
}

async function startXvfb(rig) {
  const xvfb = spawn("setpriv", ["--pdeathsig", "TERM", "--", "Xvfb", "-displayfd", "3", "-nolisten", "tcp"],
    { stdio: ["ignore", "ignore", "ignore", "pipe"] });
  rig.cleanups.unshift(() => xvfb.kill("SIGTERM"));
  const number = await new Promise((resolve, reject) => {
    xvfb.stdio[3].on("data", (d) => resolve(d.toString().trim()));
    xvfb.on("error", reject);
    xvfb.on("exit", () => reject(new Error("Xvfb did not start")));
  });
  return `:${number}`;
}

// The browser as a user starts it, on `url`; resolves with its process.
async function launchBrowser(rig, profile, extensionDir, url) {
  // What a used profile has: the first run is behind it.
  fs.writeFileSync(path.join(profile, "First Run"), "");
  const args = [`--user-data-dir=${profile}`, `--load-extension=${extensionDir}`,
    ...(process.getuid() === 0 ? ["--no-sandbox"] : []), url];
  const browser = spawn("setpriv", ["--pdeathsig", "TERM", "--", "/usr/bin/chromium", ...args], {
    stdio: ["ignore", "ignore", "pipe"], env: { ...process.env, DISPLAY: await display(rig) },
  });
  browser.stderr.on("data", () => {});
  rig.cleanups.unshift(() => new Promise((resolve) => {
    if (browser.exitCode !== null) return resolve();
    browser.once("exit", resolve);
    browser.kill("SIGTERM");
  }));
  return browser;
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const load = () => os.loadavg().map((l) => l.toFixed(2)).join(" ");
const seconds = (ms) => (ms / 1000).toFixed(2);

// The CPU of a call through a browser's page: that of the browser's tree from just before the
// call is handed to the page to its report, less the tree's idle rate over the call's time, in
// all and by kind of process.
async function timePageCall(browser, page, job, idle) {
  let before = null;
  let after = null;
  const reading = await page.call(job, () => { before = treeCpu(browser.pid); }, () => { after = treeCpu(browser.pid); });
  const cpu = after.total - before.total - idle.total * reading.ms;
  const byKind = Object.fromEntries(Object.entries(after.byKind).map(([k, ms]) =>
    [k, ms - (before.byKind[k] ?? 0) - (idle.byKind[k] ?? 0) * reading.ms]));
  return { ...reading, cpu, byKind, digest: await reading.digest };
}

const ratio = (x, y) => (x / y).toFixed(2);

async function main() {
  const rig = new Rig("plugin-speed-");
  try {
    const socket = path.join(rig.work, "hw2.sock");
    const config = DAYS.map((d) =>
      `recorder ${d.serial}\nmeasurement id=${MEASUREMENT} beats=${beats} rr=800 width=${d.width} shape=${d.shape} seed=${d.width}\n`).join("");
    await rig.startSimulator(simulatorPath, { socket, config });
    process.env.HW2_SIMULATOR_SOCKET = socket;
    process.env.ZEREDIRA_PLUGIN_DATA_HOME = path.join(rig.work, "data");

    // The page path's browser and the floor path's, each with its page.
    const paths = [];
    for (const name of ["page", "floor"]) {
      const { dir, id: extensionId } = rig.extensionCopy(extensionSource, `extension-${name}`);
      if (name === "floor") fs.writeFileSync(path.join(dir, "service-worker.js"), FLOOR_WORKER);
      const page = servePage(rig);
      const port = await page.port;
      const profile = rig.profileWithHost(extensionId, hostPath, `profile-${name}`);
      const browser = await launchBrowser(rig, profile, dir, `http://127.0.0.1:${port}/`);
      paths.push({ name, page, port, browser });
    }
    for (const { name, page } of paths) {
      const started = await Promise.race([page.ready().then(() => true), sleep(60000).then(() => false)]);
      if (!started) {
        console.log(`FAIL: the ${name} path's browser did not open the page with its plug-in object within a minute`);
        return 1;
      }
    }
    // A tree's own rate while nothing is asked of it, over a span before each call: a browser's
    // idle work comes in bursts.
    const idleRate = async (browser) => {
      const from = treeCpu(browser.pid);
      await sleep(IDLE_SPAN_MS);
      const to = treeCpu(browser.pid);
      return { total: (to.total - from.total) / IDLE_SPAN_MS, byKind: Object.fromEntries(
        Object.entries(to.byKind).map(([k, ms]) => [k, (ms - (from.byKind[k] ?? 0)) / IDLE_SPAN_MS])) };
    };
    await sleep(3000);

    const host = new HostAlone();
    await host.next({ type: "open", origin: `http://127.0.0.1:${paths[0].port}` });

    // The paths take turns, so a busy moment of the machine falls on all alike.
    let failed = false;
    let id = 1;
    for (const day of DAYS) {
      const alone = [];
      const through = { page: [], floor: [] };
      const idles = { page: [], floor: [] };
      for (let i = 0; i < runs; ++i) {
        // Each call starts after the same quiet span, the host alone's too: a call made at once
        // after another runs on processors still at speed, one after a pause does not.
        await sleep(IDLE_SPAN_MS);
        alone.push(await host.timeCall(id++, day.serial));
        // Neither browser always follows the other.
        for (const { name, page, browser } of i % 2 ? [...paths].reverse() : paths) {
          const idle = await idleRate(browser);
          idles[name].push(idle.total);
          through[name].push(await timePageCall(browser, page, { serial: day.serial, guid: MEASUREMENT, start: START }, idle));
        }
      }
      const wall = (readings) => median(readings.map((t) => t.ms));
      const cpu = (readings) => median(readings.map((t) => t.cpu));
      const ok = [alone, through.page, through.floor].every((readings) => readings.every((t) => t.ok));
      const same = alone.every((t) => t.digest === alone[0].digest) &&
        through.page.every((t) => t.digest.digest === alone[0].digest);
      failed ||= !ok || !same;
      const pathText = (name) => {
        const pairs = alone.map((t, i) => through[name][i].ms / t.ms).sort((x, y) => x - y);
        return `${name}: wall ${seconds(wall(through[name]))} s, ${ratio(wall(through[name]), wall(alone))}x ` +
          `(pairs ${pairs[0].toFixed(2)}..${pairs.at(-1).toFixed(2)}), CPU ${seconds(cpu(through[name]))} s, ` +
          `${ratio(cpu(through[name]), cpu(alone))}x (browser idle ${(median(idles[name]) * 100).toFixed(0)} % of a core taken off)`;
      };
      const turns = through.page.map((t, i) => t.cpu / through.floor[i].cpu).sort((x, y) => x - y);
      console.log(`${day.name} ${day.shape}, ${hours} h, ${beats} beats, ${runs} runs each ` +
        `(${(alone[0].bytes / 1e6).toFixed(2)} MB of JSON): host alone wall ${seconds(wall(alone))} s, CPU ${seconds(cpu(alone))} s; ` +
        `${pathText("page")}; ${pathText("floor")}; page against floor: CPU ${ratio(cpu(through.page), cpu(through.floor))}x ` +
        `(turn by turn: median ${median(turns).toFixed(2)}x, ${turns[0].toFixed(2)}..${turns.at(-1).toFixed(2)}), ` +
        `wall ${ratio(wall(through.page), wall(through.floor))}x; load average ${load()}` +
        `${ok ? "" : " (a call failed)"}${same ? "" : " (an answer through the page differs)"}`);
      // Where each browser path's CPU goes, by kind of process, in the run whose CPU is the median
      // (the lower of the middle two for an even count), each kind's idle rate off, the kinds under
      // 0.05 s together as "others": the parts add up to that run's CPU.
      for (const name of ["page", "floor"]) {
        const sorted = [...through[name]].sort((x, y) => x.cpu - y.cpu);
        const middle = sorted[Math.floor((sorted.length - 1) / 2)];
        const large = Object.entries(middle.byKind).filter(([, ms]) => Math.abs(ms) >= 50);
        const others = middle.cpu - large.reduce((sum, [, ms]) => sum + ms, 0);
        console.log(`  ${name} by process, the median run (${seconds(middle.cpu)} s): ` +
          `${[...large, ["others", others]].map(([k, ms]) => `${k} ${seconds(ms)} s`).join(", ")}`);
      }
    }
    for (const { page } of paths) await page.end();
    host.end();
    return failed ? 1 : 0;
  } finally {
    await rig.cleanUp();
  }
}

let status = 1;
try {
  status = await main();
} catch (error) {
  console.log(`FAIL: ${error.stack}`);
}
process.exit(status);
