// How long getRrData of a day of irregular, real-shaped data and of a regular day (8-bit and 14-bit
// samples at 50 Hz)
// takes through the page (page object, extension, browser, native host, plug-in library, driver,
// simulator) against the native host alone, spoken to over its standard input and output as the
// browser speaks to it. Each path's time runs from the call to the answer as an object; the paths
// take turns, at least five runs each, and the median of each path's runs counts. Prints both
// medians, their ratio, the spread of the pairs' ratios and the machine's load; it measures, it
// does not judge.
// usage: node page_speed_bench.mjs HOST EXTENSION_DIR SIMULATOR [HOURS] [RUNS]
import { spawn } from "node:child_process";
import os from "node:os";
import path from "node:path";
import { Rig, BROWSER_NOT_STARTED, openPage } from "./browser_rig.mjs";

const [hostArgument, extensionArgument, simulatorArgument, hoursText = "24", runsText = "7"] = process.argv.slice(2);
// The browser starts the host from its manifest, which needs the host's absolute path.
const [hostPath, extensionSource, simulatorPath] =
  [hostArgument, extensionArgument, simulatorArgument].map((p) => path.resolve(p));
const hours = Number(hoursText);
const runs = Math.max(5, Number(runsText));
const MEASUREMENT = 1;
const START = 1394010422000;
// About 670 ms a beat at the simulator's moderate activity.
const beats = Math.round((hours * 3600 * 1000) / 670);
// The noisy (irregular) days are the hard case: their answers hardly compress. The regular days
// repeat a short pattern and give small answers.
const DAYS = [
  { name: "8-bit", serial: "HWDAY0000008", width: 8, shape: "irregular" },
  { name: "14-bit", serial: "HWDAY0000014", width: 14, shape: "irregular" },
  { name: "8-bit", serial: "HWREG0000008", width: 8, shape: "regular" },
  { name: "14-bit", serial: "HWREG0000014", width: 14, shape: "regular" },
];

// The native host alone: one page opened, then one call; resolves with the answer's size.
class HostAlone {
  constructor() {
    this.child = spawn(hostPath, [], { stdio: ["pipe", "pipe", "inherit"] });
    this.buffer = Buffer.alloc(0);
    this.pieces = "";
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
    this.buffer = Buffer.concat([this.buffer, data]);
    while (this.buffer.length >= 4) {
      const length = this.buffer.readUInt32LE(0);
      if (this.buffer.length < 4 + length) return;
      let message = JSON.parse(this.buffer.subarray(4, 4 + length).toString());
      message.bytes = length;
      this.buffer = this.buffer.subarray(4 + length);
      if (message.type === "piece") {
        this.pieces += message.text;
        if (!message.last) continue;
        const text = this.pieces;
        this.pieces = "";
        message = JSON.parse(text);
        message.bytes = text.length;
      }
      const waiting = this.waiting;
      this.waiting = null;
      waiting?.(message);
    }
  }

  next(message) {
    return new Promise((resolve) => { this.waiting = resolve; this.send(message); });
  }

  async timeCall(id, serial) {
    const started = performance.now();
    const answer = await this.next({ type: "call", id, member: "getRrData",
      args: [serial, "", [{ guid: MEASUREMENT, startTime: START }], "0"] });
    return { ms: performance.now() - started, ok: answer.outcome === "success", bytes: answer.bytes ?? 0 };
  }

  end() { this.child.stdin.end(); }
}

// Runs in the page: one getRrData, timed from the call to the answer object.
function pageCall({ serial, guid, start }) {
  return new Promise((resolve) => {
    const started = performance.now();
    const done = (ok) => (value) => resolve({
      ms: performance.now() - started, ok,
      chars: (value.elements ?? []).reduce((sum, e) => sum + Object.values(e).reduce((n, v) => n + String(v).length, 0), 0),
    });
    window.havelmoorUploaderPlugin.getRrData(serial, "", [{ guid, startTime: start }], "0", done(true), done(false));
  });
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const load = () => os.loadavg().map((l) => l.toFixed(2)).join(" ");

async function main() {
  const rig = new Rig("plugin-speed-");
  try {
    const socket = path.join(rig.work, "hw2.sock");
    const config = DAYS.map((d) =>
      `recorder ${d.serial}\nmeasurement id=${MEASUREMENT} beats=${beats} rr=800 width=${d.width} shape=${d.shape} seed=${d.width}\n`).join("");
    await rig.startSimulator(simulatorPath, { socket, config });
    process.env.HW2_SIMULATOR_SOCKET = socket;
    process.env.ZEREDIRA_PLUGIN_DATA_HOME = path.join(rig.work, "data");

    const { dir, id: extensionId } = rig.extensionCopy(extensionSource);
    const port = await rig.servePages();
    const context = await rig.launchBrowser(rig.profileWithHost(extensionId, hostPath), dir);
    if (!context) return BROWSER_NOT_STARTED;
    const page = await openPage(context, port);
    // The page's host starts with its first call; that start is not part of a reading.
    await page.evaluate(() => new Promise((resolve) => window.havelmoorUploaderPlugin.getDeviceCount(resolve, resolve)));
    const host = new HostAlone();
    await host.next({ type: "open", origin: `http://127.0.0.1:${port}` });

    // The two paths take turns, so a busy moment of the machine falls on both alike.
    let failed = false;
    let id = 1;
    for (const day of DAYS) {
      const alone = [];
      const throughPage = [];
      for (let i = 0; i < runs; ++i) {
        alone.push(await host.timeCall(id++, day.serial));
        throughPage.push(await page.evaluate(pageCall, { serial: day.serial, guid: MEASUREMENT, start: START }));
      }
      const a = median(alone.map((t) => t.ms));
      const p = median(throughPage.map((t) => t.ms));
      const pairs = alone.map((t, i) => throughPage[i].ms / t.ms).sort((x, y) => x - y);
      const ok = alone.every((t) => t.ok) && throughPage.every((t) => t.ok);
      failed ||= !ok;
      console.log(`${day.name} samples, ${day.shape}, ${hours} h, ${beats} beats, ${runs} runs each: host alone ${(a / 1000).toFixed(2)} s ` +
        `(${(alone[0].bytes / 1e6).toFixed(2)} MB of JSON), through the page ${(p / 1000).toFixed(2)} s, ` +
        `ratio of medians ${(p / a).toFixed(2)}, pairs ${pairs[0].toFixed(2)}..${pairs.at(-1).toFixed(2)}, ` +
        `load average ${load()}${ok ? "" : " (a call failed)"}`);
    }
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
