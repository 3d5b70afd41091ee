// Headless chromium with the extension and the real native host, plug-in library and driver over
// simulated HW2 recorders: an allowed loopback page sees `version` from its head script on, drives
// a recorder and gets exactly its series as level-6 zlib streams, and gets a script error and no
// answer for a call the plug-in cannot take, and the error answer once for a call too large for the
// browser to carry; a page closed
// during a call leaves no host behind, and a host killed during a call gives that call its error
// answer (the empty map) once and is started anew by the next call. The service's page framed by
// itself or another origin, the blob: documents it makes and documents rewritten with
// document.open() get a working object; documents of another origin (opaque ones included), framed
// or not, get none; a host starts at a document's first call. A script of the page neither takes
// the calls by offering a port of its own nor, by replacing a built-in, reaches the object's
// channel, changes a call's arguments or answers in the host's place or twice. Answers too large
// for one native message come whole.
// After the extension is reloaded under a page, each of the page's calls, in flight or later, is
// answered once.
// usage: node browser_test.mjs HOST EXTENSION_DIR SIMULATOR
import fs from "node:fs";
import path from "node:path";
import { Rig, BROWSER_NOT_STARTED, openPage as openRigPage, sleep } from "./browser_rig.mjs";

const [hostPath, extensionSource, simulatorPath] = process.argv.slice(2);
let port;
const rig = new Rig("plugin-browser-");
const work = rig.work;
const failures = [];
const check = (ok, what) => { if (!ok) failures.push(what); return ok; };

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
// The end is noted under a name of its own first, then renamed: a reader sees it whole or not at all.
host.on("exit", (code, signal) => {
  fs.writeFileSync(record + ".ending", JSON.stringify({ code, signal }));
  fs.renameSync(record + ".ending", record + ".ended");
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
// The hosts started since `before` (a set of process ids): the records come in no order.
const hostIds = () => new Set(hosts().map((h) => h.pid));
const hostsSince = (before) => hosts().filter((h) => !before.has(h.pid));
const running = (pid) => { try { process.kill(pid, 0); return true; } catch { return false; } };
// Every host has ended. The browser may kill a host's watcher before it notes the end (a page
// closed as soon as its host started, or the extension unloaded): such a host is gone too.
const hostsGone = () => hosts().every((h) => h.ended || !running(h.pid));
async function until(what, condition, ms = 20000) {
  for (const end = Date.now() + ms; Date.now() < end; await sleep(100)) if (condition()) return true;
  failures.push(`${what} (waited ${ms} ms)`);
  return false;
}

// The standard recorder, and one whose data stream stops without its end block, so that a read
// of it runs until the driver's stream time-out.
const READER = "hw2sim000001";
const STALLING = "hw2stall0001";

// A third recorder holds a measurement without beats, whose series is the empty one; a fourth
// one of noisy 14-bit samples whose answer is too large for one native message.
const EMPTY = "hw2empty0001";
const LARGE = "hw2large0001";
const RECORDERS = 4;
// The largest message the host sends whole.
const HOST_MESSAGE_LIMIT = 1024 * 1024;

function startSimulator(socket, expected) {
  return rig.startSimulator(simulatorPath, {
    socket, expected, args: ["--recorders", "1", "--measurements", "2", "--beats", "120"],
    config: "recorder HW2STALL0001\nmeasurement id=9 beats=400\nfaults omit-end-block\n" +
      "recorder HW2EMPTY0001\nmeasurement id=5 beats=0 samples=no\n" +
      "recorder HW2LARGE0001\nmeasurement id=3 beats=4000 rr=800 width=14 shape=noisy seed=14\n",
  });
}

// Runs in the page: every step through the page's object, answers as {ok, value}, the read made
// `reads` times at once: the first one's series, the size of its answer's JSON text, and whether
// every read got the same answer. A call not answered within a minute is {silent: true}.
async function pageJourney({ serial, reads = 1 }) {
  const plugin = window.havelmoorUploaderPlugin;
  const call = (member, ...args) => new Promise((resolve) => {
    const giveUp = setTimeout(() => resolve({ silent: true }), 60000);
    const answer = (ok) => (value) => { clearTimeout(giveUp); resolve({ ok, value }); };
    plugin[member](...args, answer(true), answer(false));
  });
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
  const answers = await Promise.all(Array.from({ length: reads }, () => call("getRrData", id, "", measurements, "0")));
  const texts = answers.map((answer) => JSON.stringify(answer));
  const rr = answers[0];
  const series = [];
  for (const element of rr.value?.elements ?? []) {
    const wide = element.accDataIs16bit === "true";
    const axis = (name) => decode(element[`acc${wide ? 16 : 8}Bit${name}Data`], wide ? 2 : 1, true);
    series.push({ rr: await decode(element.ibiData, 2, false), x: await axis("X"), y: await axis("Y"), z: await axis("Z") });
  }
  return { version: plugin.version, list, info, clock, series,
    rr: { ok: rr.ok, count: rr.value?.elements?.length, bytes: texts[0].length, same: texts.every((t) => t === texts[0]) } };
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

const openPage = (context, address) => openRigPage(context, port, address);

// The series the plug-in delivers for a measurement of the simulator: the beat-to-beat intervals
// without the zero ones, and the samples as the recorder decodes them.
function expectedSeries(measurement) {
  return { rr: measurement.beats.filter((b) => b !== 0), x: measurement.x, y: measurement.y, z: measurement.z };
}

// A page closed while its host's worker waits on the driver: the host ends by itself, cleanly,
// and nothing of it is left running.
async function closeDuringCall(context) {
  const before = hostIds();
  const page = await openPage(context);
  await page.evaluate(startLongRead, STALLING);
  await page.waitForFunction(() => window.longRead.started === true, null, { timeout: 20000 });
  await until("a host started for the page", () => hostsSince(before).length > 0);
  await page.close();
  const started = hostsSince(before);
  await until("the page's host ended after the page closed", () => started.every((h) => hosts().find((x) => x.pid === h.pid).ended));
  for (const host of hostsSince(before)) {
    check(host.ended && host.ended.code === 0 && host.ended.signal === null,
      `host ${host.pid} ended cleanly after its page closed (${JSON.stringify(host.ended)})`);
    check(!running(host.pid), `host ${host.pid} is not running`);
  }
}

// The host killed during a call: the call's error answer, the empty map, comes once, and the next
// call starts a new host and is answered.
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
  check(read.successes === 0 && JSON.stringify(read.errors) === "[{}]",
    `the killed call answered once, with the empty map on its error callback (${JSON.stringify(read)})`);
  await until("the killed host is recorded as ended", () => hosts().find((h) => h.pid === victim.pid)?.ended?.signal === "SIGKILL");
  check(next.ok && next.value?.deviceCount === RECORDERS, `the next call is answered by a new host (${JSON.stringify(next)})`);
  check(hosts().filter((h) => !h.ended).length === 1, "one new host serves the page");
  await page.close();
}

// Runs in the page: one call, resolving with {ok, value}, or with {silent: true} when no answer
// came within `giveUpMs` (so that a call never answered fails the test instead of hanging it).
function pageCall({ member, args = [], giveUpMs = 60000 }) {
  return new Promise((resolve) => {
    const giveUp = setTimeout(() => resolve({ silent: true }), giveUpMs);
    const answer = (ok) => (value) => { clearTimeout(giveUp); resolve({ ok, value }); };
    window.havelmoorUploaderPlugin[member](...args, answer(true), answer(false));
  });
}

// Runs in the page: resolves once every message the page posted before has been handled, so the
// calls made before have gone on to the extension: the page object's calls to the relay and a
// message to the window wait in the same queue of posted messages.
function pageMessagesHandled() {
  return new Promise((resolve) => {
    const fence = `fence-${Math.random()}`;
    const seen = (event) => {
      if (event.data !== fence) return;
      window.removeEventListener("message", seen);
      resolve();
    };
    window.addEventListener("message", seen);
    window.postMessage(fence, window.location.origin);
  });
}

// Runs in the page: `count` getDeviceCount calls, each noting its answers in window.waiting; the
// first one's error callback throws after noting its answer.
function pageWaitingCalls(count) {
  window.waiting = Array.from({ length: count }, () => ({ successes: 0, errors: [] }));
  window.waiting.forEach((answers, i) => window.havelmoorUploaderPlugin.getDeviceCount(
    () => { answers.successes += 1; },
    (value) => {
      answers.errors.push(value);
      if (i === 0) throw new Error("a page callback that throws");
    }));
}

const answeredOnceWithError = (answers) => answers.successes === 0 && JSON.stringify(answers.errors) === "[{}]";

// Runs in the page before any other script: the listener the page's object adds to its port to
// the relay runs window.beforePageObject(event) first, if the page set it.
function hookBeforePageObject() {
  const add = EventTarget.prototype.addEventListener;
  let hooked = false;
  EventTarget.prototype.addEventListener = function (type, listener, options) {
    if (this instanceof MessagePort && type === "message" && !hooked) {
      hooked = true;
      const pageObjectListener = listener;
      listener = (event) => {
        window.beforePageObject?.(event);
        pageObjectListener(event);
      };
    }
    return add.call(this, type, listener, options);
  };
}

// A host of its own for a fresh page (with the hook before the page's object), stopped so that
// the page's calls wait: the page and the host's process id.
async function pageWithStoppedHost(context) {
  await until("every page's host ended after its page closed", () => hosts().every((h) => h.ended));
  const page = await context.newPage();
  await page.addInitScript(hookBeforePageObject);
  await page.goto(`http://127.0.0.1:${port}/`);
  await page.evaluate(pageCall, { member: "getDeviceCount" });
  const host = hosts().find((h) => !h.ended && running(h.pid));
  if (!check(host !== undefined, "a host serves the page")) return { page };
  process.kill(host.pid, "SIGSTOP");
  return { page, host };
}

// Three calls wait when the host ends; the first one's error callback throws: the other two still
// get their error answer once, and the next call is answered.
async function throwingErrorCallback(context) {
  const { page, host } = await pageWithStoppedHost(context);
  if (!host) return;
  await page.evaluate(pageWaitingCalls, 3);
  await page.evaluate(pageMessagesHandled);
  process.kill(host.pid, "SIGKILL");
  await page.waitForFunction(() => window.waiting[0].errors.length > 0, null, { timeout: 20000 });
  const next = await page.evaluate(pageCall, { member: "getDeviceCount" });
  // A second answer to any would come by the time a further call is answered.
  await page.evaluate(pageCall, { member: "getDeviceCount" });
  const waiting = await page.evaluate(() => window.waiting);
  check(waiting.every(answeredOnceWithError),
    `three waiting calls, the first error callback throwing: each answered once on its error callback (${JSON.stringify(waiting)})`);
  check(next.ok && next.value?.deviceCount === RECORDERS, `the call after them is answered (${JSON.stringify(next)})`);
  await page.close();
}

// A call made while the host's end reaches the page goes to a new host and gets that host's
// answer; only the call the ended host carried fails. The extension names to the page's object
// that call alone: not the one answered before, nor one the browser refused to carry.
async function callDuringDisconnect(context) {
  const { page, host } = await pageWithStoppedHost(context);
  if (!host) return;
  await page.evaluate(() => {
    const plugin = window.havelmoorUploaderPlugin;
    const record = () => ({ successes: 0, errors: [], values: [] });
    const call = (answers, argument) => plugin[argument ? "getDeviceInformation" : "getDeviceCount"](
      ...(argument ? [argument] : []), (value) => { answers.successes += 1; answers.values.push(value); },
      (value) => { answers.errors.push(value); });
    window.carried = record();
    call(window.carried);
    window.refused = record();
    call(window.refused, "X".repeat(65 * 1024 * 1024));
    // What the page's object is told, and a call made just before it hears of the end.
    window.told = [];
    window.beforePageObject = (event) => {
      window.told.push({ type: event.data.type, id: event.data.id, ids: event.data.ids });
      if (window.during || event.data.type !== "disconnected") return;
      window.during = record();
      call(window.during);
    };
  });
  await page.evaluate(pageMessagesHandled);
  process.kill(host.pid, "SIGKILL");
  await page.waitForFunction(() => window.carried.errors.length > 0 &&
    window.during && window.during.successes + window.during.errors.length > 0, null, { timeout: 20000 });
  await page.evaluate(pageCall, { member: "getDeviceCount" });
  const { carried, refused, during, told } = await page.evaluate(() =>
    ({ carried: window.carried, refused: window.refused, during: window.during, told: window.told }));
  check(answeredOnceWithError(carried) && answeredOnceWithError(refused),
    `the call the ended host carried and the one the browser refused fail once (${JSON.stringify([carried, refused])})`);
  check(during.successes === 1 && during.errors.length === 0 && during.values[0]?.deviceCount === RECORDERS,
    `a call sent while the host's end reaches the page is answered by the new host (${JSON.stringify(during)})`);
  // One id, not that of a call answered or refused (the page's first call was answered before).
  const ended = told.filter((message) => message.type === "disconnected");
  const settled = new Set(told.filter((message) => message.id !== undefined).map((message) => message.id));
  check(ended.length === 1 && ended[0].ids.length === 1 && !settled.has(ended[0].ids[0]),
    `the end names the call in flight alone (${JSON.stringify(told)})`);
  await page.close();
}

// Back to a page the browser kept in its back/forward cache, idle or with a call in flight when it
// was left, another origin in between: the call in flight gets its error answer once, and the calls
// after Back are answered, by one new host. Also after the page rewrote its document with
// document.open(), and for a call the page makes in its own pagehide listener.
const REWRITTEN_PAGE = `<script>window.shownFromCache = [];
window.addEventListener("pageshow", (event) => window.shownFromCache.push(event.persisted));</script><p>rewritten</p>`;

// Runs in the page: a pagehide listener that makes a call, noting its answers.
function callWhenHidden() {
  window.hiddenCall = { successes: 0, errors: [], values: [] };
  window.addEventListener("pagehide", () => window.havelmoorUploaderPlugin.getDeviceCount(
    (value) => { window.hiddenCall.successes += 1; window.hiddenCall.values.push(value); },
    (value) => { window.hiddenCall.errors.push(value); }));
}

// (name, a call answered before the page is left, a call in flight then, the page rewritten first,
//  a call made while hidden)
const CACHED_PAGE_CASES = [
  ["no call before", false, false, false, false],
  ["idle", true, false, false, false],
  ["with a call in flight", true, true, false, false],
  ["with a call in flight, the page rewritten", true, true, true, false],
  ["a call made by the page's pagehide listener", true, false, false, true],
];

// The scripts' errors in a page that no script catches, the extension's scripts' included.
async function uncaughtErrors(context, page) {
  const errors = [];
  const session = await context.newCDPSession(page);
  session.on("Runtime.exceptionThrown", ({ exceptionDetails }) =>
    errors.push(exceptionDetails.exception?.description ?? exceptionDetails.text));
  await session.send("Runtime.enable");
  return errors;
}

async function backToCachedPage(context) {
  for (const [name, callBefore, inFlight, rewritten, callWhileHiding] of CACHED_PAGE_CASES) {
    await until("every page's host ended after its page closed", hostsGone);
    const before = hostIds();
    const page = await openPage(context);
    const errors = await uncaughtErrors(context, page);
    if (rewritten) {
      await page.evaluate((html) => {
        document.open();
        document.write(html);
        document.close();
      }, REWRITTEN_PAGE);
    }
    if (callBefore) await page.evaluate(pageCall, { member: "getDeviceCount" });
    const left = hosts().find((h) => !h.ended && running(h.pid));
    if (inFlight) {
      await page.evaluate(startLongRead, STALLING);
      await page.waitForFunction(() => window.longRead.started === true, null, { timeout: 20000 });
    }
    if (callWhileHiding) await page.evaluate(callWhenHidden);
    await page.evaluate(() => { window.left = true; });
    await page.goto(`http://localhost:${port}/`);
    await until(`${name}: the host of a page in the back/forward cache ends`,
      () => left === undefined || hosts().find((h) => h.pid === left.pid).ended || !running(left.pid));
    await page.goBack({ waitUntil: "commit" });
    // Shown again from the cache, or (which fails below) loaded anew.
    await page.waitForFunction(() => window.shownFromCache?.length === (window.left ? 2 : 1), null, { timeout: 20000 });
    const shown = await page.evaluate(() => window.shownFromCache);
    check(shown[1] === true, `${name}: Back shows the page from the back/forward cache (${JSON.stringify(shown)})`);
    const after = await page.evaluate(pageCall, { member: "getDeviceCount" });
    check(after.ok && after.value?.deviceCount === RECORDERS, `${name}: a call after Back is answered (${JSON.stringify(after)})`);
    const again = await page.evaluate(pageCall, { member: "getDeviceList" });
    check(again.ok && again.value?.length === RECORDERS, `${name}: the next call is answered too (${JSON.stringify(again)?.slice(0, 200)})`);
    if (inFlight) {
      const read = await page.evaluate(() => window.longRead);
      check(answeredOnceWithError(read), `the call in flight when the page was left is answered once on its error callback (${JSON.stringify(read)})`);
    }
    if (callWhileHiding) {
      const hidden = await page.evaluate(() => window.hiddenCall);
      check(hidden.successes === 1 && hidden.errors.length === 0 && hidden.values[0]?.deviceCount === RECORDERS,
        `${name}: that call is answered once (${JSON.stringify(hidden)})`);
    }
    const started = hostsSince(before);
    check(started.length === (callBefore ? 2 : 1) && started.filter((h) => !h.ended).length === 1,
      `${name}: one host served the page after Back, and is left running (${JSON.stringify(started)})`);
    check(errors.length === 0, `${name}: no script throws (${JSON.stringify(errors)})`);
    await page.close();
  }
}

// A page of the service shown in frames and making blob: documents, and documents of another
// origin, framed or not: what each document finds as its object, and the answer to a call made
// with it.
const BLOB_DOCUMENT = "<!doctype html><title>made by the page</title><p>made by the page</p>";

// Runs in a page: adds an iframe showing `src`, or a blob: document the page makes, with the
// sandbox given, or an empty frame the page fills with `write`; resolves with the frame's index
// once it has loaded.
function pageAddFrame({ src, blob, write, sandbox }) {
  return new Promise((resolve) => {
    const frame = document.createElement("iframe");
    if (sandbox !== undefined) frame.sandbox = sandbox;
    if (write !== undefined) {
      document.body.append(frame);
      frame.contentDocument.open();
      frame.contentDocument.write(write);
      frame.contentDocument.close();
      resolve(document.querySelectorAll("iframe").length - 1);
      return;
    }
    frame.src = blob ? URL.createObjectURL(new Blob([blob], { type: "text/html" })) : src;
    frame.addEventListener("load", () => resolve(document.querySelectorAll("iframe").length - 1), { once: true });
    document.body.append(frame);
  });
}

// Runs in a document: its origin, whether a script of the document that asks as the page's object
// does is handed a port to the extension, whether the object takes a port such a script offers as
// the relay does (one that answers every call with a count of 99) and is sent calls on it, and
// whether it has the object, and if so its answers to two calls.
async function documentObject() {
  let port = null;
  const take = (event) => {
    port = event.ports[0] ?? null;
    event.preventDefault();
  };
  window.addEventListener("havelmoor-plugin/port", take);
  window.dispatchEvent(new CustomEvent("havelmoor-plugin/hello"));
  window.removeEventListener("havelmoor-plugin/port", take);
  const own = new MessageChannel();
  let callsOnOwnPort = 0;
  own.port1.onmessage = (event) => {
    callsOnOwnPort += 1;
    own.port1.postMessage({ type: "answer", id: event.data.id, outcome: "success", value: { deviceCount: 99 } });
  };
  const ownPortTaken = !window.dispatchEvent(new MessageEvent("havelmoor-plugin/port",
    { ports: [own.port2], cancelable: true }));
  const seen = { origin: self.origin, portHandedToScript: port !== null, ownPortTaken };
  const plugin = window.havelmoorUploaderPlugin;
  if (plugin === undefined) return { ...seen, object: false };
  const call = () => new Promise((resolve) => {
    const giveUp = setTimeout(() => resolve({ silent: true }), 20000);
    const answer = (ok) => (value) => { clearTimeout(giveUp); resolve({ ok, value }); };
    plugin.getDeviceCount(answer(true), answer(false));
  });
  const answers = await Promise.all([call(), call()]);
  return { ...seen, object: true, answers, callsOnOwnPort };
}

// (name, the page's origin: the service's or another, the document: the page itself, a frame added
//  to it, the page after it rewrote itself with document.open(), or its own blob: document at the
//  top; whether the document gets a working object)
const DOCUMENT_CASES = [
  ["the service page framed by itself", "service", { frame: { src: "service" } }, true],
  ["a blob: frame the service page makes", "service", { frame: { blob: BLOB_DOCUMENT } }, true],
  ["a frame of another origin inside the service page", "service", { frame: { src: "foreign" } }, false],
  ["a data: frame of the service page (an opaque origin)", "service",
    { frame: { src: "data:text/html,<p>data</p>" } }, false],
  ["the service page in a sandboxed frame of itself (an opaque origin)", "service",
    { frame: { src: "service", sandbox: "allow-scripts" } }, false],
  ["a page of another origin", "foreign", {}, false],
  ["the service page framed by another origin", "foreign", { frame: { src: "service" } }, true],
  ["a blob: frame a page of another origin makes", "foreign", { frame: { blob: BLOB_DOCUMENT } }, false],
  ["the service page's own blob: document at the top", "service", { blobAtTop: true }, true],
  ["an empty frame the service page fills by document.write", "service", { frame: { write: BLOB_DOCUMENT } }, true],
  ["the service page rewriting its own document", "service", { rewrite: true }, true],
];

// The frames go into one page of each origin, all asked at once; a blob: document at the top has
// a page of its own.
async function documentsOfTheService(context) {
  const address = { service: `http://127.0.0.1:${port}/`, foreign: `http://localhost:${port}/` };
  const pages = new Map();
  const documents = [];
  for (const [name, top, shown, expected] of DOCUMENT_CASES) {
    const key = shown.blobAtTop || shown.rewrite ? name : top;
    if (!pages.has(key)) {
      pages.set(key, await context.newPage());
      await pages.get(key).goto(address[top]);
    }
    const page = pages.get(key);
    let document = page;
    if (shown.frame) {
      const { src, ...frame } = shown.frame;
      const index = await page.evaluate(pageAddFrame, { ...frame, src: address[src] ?? src });
      document = await (await page.$$("iframe"))[index].contentFrame();
    } else if (shown.blobAtTop) {
      await page.evaluate((blob) => {
        window.location.href = URL.createObjectURL(new Blob([blob], { type: "text/html" }));
      }, BLOB_DOCUMENT);
      await page.waitForURL(/^blob:/);
    } else if (shown.rewrite) {
      await page.evaluate((html) => {
        document.open();
        document.write(html);
        document.close();
      }, BLOB_DOCUMENT);
    }
    documents.push({ name, expected, document });
  }
  const seen = await Promise.all(documents.map(({ document }) => document.evaluate(documentObject)));
  for (const [i, { name, expected }] of documents.entries()) {
    const works = seen[i].object && seen[i].answers.every((a) => a.ok && a.value?.deviceCount === RECORDERS);
    check(expected ? works : !seen[i].object,
      `${name}: ${expected ? "a working object, each call answered" : "no object"} (${JSON.stringify(seen[i])})`);
    // The relay's port goes to the page's object alone, and to nobody in a document that is not
    // the service's.
    check(!seen[i].portHandedToScript, `${name}: no port for a script that asks as the page's object`);
    // The object keeps the relay's port: a script's own port offered later gets no call.
    check(!seen[i].ownPortTaken && !seen[i].callsOnOwnPort,
      `${name}: a port offered by a script of the document is not taken (${JSON.stringify(seen[i])})`);
  }
  for (const page of pages.values()) await page.close();
}

// A script of the service's page that replaces a built-in the page's object would call, the way a
// script of the page can: it may neither reach the object's end of the channel, which it could
// hand to a frame of another origin, nor see or change a call's arguments, nor answer a call in
// the host's place or more than once. A row for each built-in the object keeps, and for the
// ways a caller's callbacks or the object's arguments were reached before.
// owner: where the built-in lives, from the page's global object (a member it lacks is added);
// call: a count, a read whose answer is too large for one native message (it comes as a text node
// named by an event), or clearing the recorder without beats (the reader's measurements must
// stay); wrap: how the replacement wraps the original. It is handed `note`, which keeps a port it
// sees, `forge`, which gives a caller's callback a count of 99 instead, `forged`, that count,
// `redirect`, which turns the serial to clear, or an array that starts with it, to the reader's
// serial (the array where it lies), and `see`, which notes whether it is shown the serial to clear.
const BUILT_IN_CASES = [
  { name: "MessagePort.prototype.postMessage", owner: "MessagePort.prototype", member: "postMessage", call: "count",
    wrap: (original, { note }) => function (...args) {
      note(this);
      return Reflect.apply(original, this, args);
    } },
  { name: "the data of a MessageEvent", owner: "MessageEvent.prototype", member: "data", call: "count",
    wrap: (original, { note }) => function () {
      note(this.currentTarget);
      return Reflect.apply(original, this, []);
    } },
  { name: "the related target of a FocusEvent", owner: "FocusEvent.prototype", member: "relatedTarget", call: "large",
    wrap: (original, { note }) => function () {
      note(this.currentTarget);
      return Reflect.apply(original, this, []);
    } },
  { name: "the data of a text node", owner: "CharacterData.prototype", member: "data", call: "large",
    wrap: (original, { forged }) => function () {
      const text = Reflect.apply(original, this, []);
      return text.startsWith('{"id"') ? JSON.stringify({ ...JSON.parse(text), value: forged }) : text;
    } },
  { name: "Function.prototype.call", owner: "Function.prototype", member: "call", call: "count",
    wrap: (original, { note, forge }) => function (...args) {
      note(args[0]);
      return Reflect.apply(original, forge(this), args);
    } },
  { name: "JSON.parse, given a large read's answer", owner: "JSON", member: "parse", call: "large",
    wrap: (original, { forged }) => function (...args) {
      const parsed = Reflect.apply(original, this, args);
      return parsed?.type === "answer" ? { ...parsed, value: forged } : parsed;
    } },
  { name: "JSON.stringify, given a call's arguments", owner: "JSON", member: "stringify", call: "clear",
    wrap: (original, { redirect }) => function (value, ...rest) {
      return Reflect.apply(original, this, [redirect(value), ...rest]);
    } },
  { name: "Object.entries, given a call's arguments", owner: "Object", member: "entries", call: "clear",
    wrap: (original, { redirect }) => function (value) {
      return original(redirect(value));
    } },
  { name: "String.prototype.isWellFormed, given a call's texts", owner: "String.prototype", member: "isWellFormed",
    call: "clear", wrap: (original, { see }) => function (...args) {
      see(this);
      return Reflect.apply(original, this, args);
    } },
  { name: "a toJSON given to every array", owner: "Array.prototype", member: "toJSON", call: "clear",
    wrap: (original, { redirect }) => function () {
      return redirect(this);
    } },
  { name: "Reflect.apply", owner: "Reflect", member: "apply", call: "count",
    wrap: (original, { forge }) => function (target, thisArgument, args) {
      return original(forge(target), thisArgument, args);
    } },
  { name: "queueMicrotask", owner: "globalThis", member: "queueMicrotask", call: "count",
    wrap: (original) => function (task) {
      Reflect.apply(original, this, [task]);
      return Reflect.apply(original, this, [task]);
    } },
  { name: "Array.prototype.pop", owner: "Array.prototype", member: "pop", call: "count",
    wrap: (original, { forge }) => function () {
      return forge(Reflect.apply(original, this, []));
    } },
  { name: "Map.prototype.get", owner: "Map.prototype", member: "get", call: "count",
    wrap: (original, { forge }) => function (...args) {
      const found = Reflect.apply(original, this, args);
      return found?.onSuccess ? { ...found, onSuccess: forge(found.onSuccess) } : found;
    } },
];

// Runs in the page: the built-in replaced while a call is made and answered; what the
// replacement saw of the object's channel, and the call's answers by the time a further call is
// answered (or, so that a call never answered fails the test instead of hanging it, 20 s after the
// call), with, after a clearing call, how many measurements the reader and the cleared recorder
// hold. A port it saw goes to the frame of another origin, which calls through it.
async function pageReplacedBuiltIn({ owner: ownerPath, member, call, wrap, foreignOrigin, serials }) {
  const plugin = window.havelmoorUploaderPlugin;
  const owner = ownerPath.split(".").reduce((object, key) => object[key], self);
  const kept = Object.getOwnPropertyDescriptor(owner, member);
  const ports = [];
  const answers = [];
  let answered;
  const firstAnswer = new Promise((resolve) => { answered = resolve; });
  const onSuccess = (value) => { answers.push({ ok: true, value }); answered(); };
  const onError = (value) => { answers.push({ ok: false, value }); answered(); };
  const forged = { deviceCount: 99 };
  const list = () => new Promise((resolve) => plugin.getDeviceList(resolve, () => resolve([])));
  const recorderOf = (recorders, serial) =>
    recorders.find((r) => r.deviceStatus?.deviceSerial?.toLowerCase() === serial) ?? {};
  let sawCleared = false;
  const recorders = await list();
  const [large, reader, cleared] = [serials.large, serials.reader, serials.cleared]
    .map((serial) => recorderOf(recorders, serial).deviceStatus?.deviceSerial);
  const tools = {
    note: (value) => { if (value instanceof MessagePort && !ports.includes(value)) ports.push(value); },
    forge: (f) => (f === onSuccess || f === onError ? () => onSuccess(forged) : f),
    forged,
    redirect: (value) => {
      if (value === cleared) return reader;
      if (Array.isArray(value) && value[0] === cleared) value[0] = reader;
      return value;
    },
    see: (value) => { if (String(value) === cleared) sawCleared = true; },
  };
  const giveUp = (promise) => Promise.race([promise, new Promise((resolve) => setTimeout(resolve, 20000))]);
  const measurements = (recorderOf(recorders, serials.large).logHeaders ?? [])
    .map((m) => ({ guid: m.guid, startTime: 1394010422000 }));
  const replacement = eval(`(${wrap})`)(kept?.get ?? kept?.value, tools);
  if (!kept) Object.defineProperty(owner, member, { value: replacement, configurable: true, writable: true });
  else Object.defineProperty(owner, member, kept.get ? { ...kept, get: replacement } : { ...kept, value: replacement });
  try {
    if (call === "large") plugin.getRrData(large, "", measurements, "0", onSuccess, onError);
    else if (call === "clear") plugin.clearDevice(cleared, onSuccess, onError);
    else plugin.getDeviceCount(onSuccess, onError);
    await giveUp(firstAnswer);
  } finally {
    if (kept) Object.defineProperty(owner, member, kept);
    else delete owner[member];
  }
  await giveUp(new Promise((resolve) => plugin.getDeviceCount(resolve, resolve)));
  const frame = document.querySelector("iframe").contentWindow;
  const readAbroad = ports.map((port) => giveUp(new Promise((resolve) => {
    window.addEventListener("message", (event) => resolve(event.data), { once: true });
    frame.postMessage("a port", foreignOrigin, [port]);
  })));
  // What the call got, short: a count, how many measurements were read, or what is left on the
  // recorders after clearing.
  const short = ({ ok, value }) => ({ ok, count: value?.deviceCount, read: value?.elements?.length });
  const left = async () => {
    const after = await list();
    const held = (serial) => recorderOf(after, serial).logHeaders?.length;
    return { reader: held(serials.reader), cleared: held(serials.cleared) };
  };
  return { ports: ports.length, answers: answers.map(short), readAbroad: await Promise.all(readAbroad),
    ...(call === "clear" ? { left: await left(), sawCleared } : {}) };
}

// Runs in the frame of another origin: calls for the serials through each port it is given, and
// sends the answer to its parent.
function frameReadsThroughAPort() {
  window.addEventListener("message", (event) => {
    const port = event.ports[0];
    port.onmessage = (answer) => window.parent.postMessage(answer.data, "*");
    port.postMessage({ id: 1000000, member: "getDeviceSerialNumbers", args: [] });
  });
}

// Each case in a page of its own, which frames a page of another origin.
async function scriptsReplacingBuiltIns(context) {
  const foreignOrigin = `http://localhost:${port}`;
  const serials = { large: LARGE, reader: READER, cleared: EMPTY };
  const expected = {
    count: { answer: { ok: true, count: RECORDERS } },
    large: { answer: { ok: true, read: 1 } },
    clear: { answer: { ok: true }, left: { reader: 2, cleared: 0 } },
  };
  for (const { name, owner, member, call, wrap } of BUILT_IN_CASES) {
    const page = await openPage(context);
    const index = await page.evaluate(pageAddFrame, { src: `${foreignOrigin}/` });
    await (await (await page.$$("iframe"))[index].contentFrame()).evaluate(frameReadsThroughAPort);
    const seen = await page.evaluate(pageReplacedBuiltIn,
      { owner, member, call, wrap: wrap.toString(), foreignOrigin, serials });
    check(seen.ports === 0 && seen.readAbroad.length === 0,
      `${name} replaced: it never sees the object's end of the channel (${JSON.stringify(seen)})`);
    check(seen.answers.length === 1 && JSON.stringify(seen.answers[0]) === JSON.stringify(expected[call].answer),
      `${name} replaced: the call is answered once, by the host (${JSON.stringify(seen)})`);
    if (call === "clear") {
      check(JSON.stringify(seen.left) === JSON.stringify(expected.clear.left) && !seen.sawCleared,
        `${name} replaced: it never sees the serial to clear, and the recorder named is the one cleared ` +
        `(${JSON.stringify(seen)})`);
    }
    await page.close();
  }
}

// A page of another origin that frames the service's page several times starts no host until a
// frame makes a call, and then one; the last frame's call starts a second.
async function framesWithoutCalls(context) {
  const FRAMES = 6;
  await until("every page's host ended after its page closed", hostsGone);
  const before = hosts().length;
  const page = await context.newPage();
  await page.goto(`http://localhost:${port}/`);
  for (let i = 0; i < FRAMES; ++i) await page.evaluate(pageAddFrame, { src: `http://127.0.0.1:${port}/` });
  const frames = await Promise.all((await page.$$("iframe")).map((frame) => frame.contentFrame()));
  await Promise.all(frames.map((frame) => frame.waitForFunction(() => window.havelmoorUploaderPlugin !== undefined)));
  const first = await frames[0].evaluate(pageCall, { member: "getDeviceCount" });
  const afterFirst = hosts().length - before;
  const last = await frames.at(-1).evaluate(pageCall, { member: "getDeviceCount" });
  const answers = JSON.stringify([first, last]);
  check(first.ok && last.ok && afterFirst === 1 && hosts().length - before === 2,
    `${FRAMES} frames of the service's page: a host started by the first frame's call, a second by the last's ` +
    `(${afterFirst}, ${hosts().length - before}, ${answers})`);
  await page.close();
}

// The extension reloaded, as a browser updates it, while a page of the service has a call in
// flight: that call gets its error answer once, and so does every later call of the page at once
// (the scripts the old extension left in the page cannot reach the new one); the host ends, and a
// page opened afterwards is served.
async function extensionReloaded(context, extensionId) {
  await until("every page's host ended after its page closed", hostsGone);
  const page = await openPage(context);
  await page.evaluate(startLongRead, STALLING);
  await page.waitForFunction(() => window.longRead.started === true, null, { timeout: 20000 });
  const worker = context.serviceWorkers().find((w) => w.url().startsWith(`chrome-extension://${extensionId}/`));
  if (!check(worker !== undefined, "the extension's service worker runs")) return;
  // Reloaded as by its Reload button in developer mode, as it was loaded.
  const extensions = await context.newPage();
  await extensions.goto("chrome://extensions");
  await extensions.evaluate(async (id) => {
    await chrome.developerPrivate.updateProfileConfiguration({ inDeveloperMode: true });
    await chrome.developerPrivate.reload(id, { failQuietly: true });
  }, extensionId);
  await extensions.close();
  await page.waitForFunction(() => window.longRead.errors.length + window.longRead.successes > 0, null,
    { timeout: 20000 });
  const later = await page.evaluate(async (giveUpMs) => {
    const plugin = window.havelmoorUploaderPlugin;
    const calls = Array.from({ length: 3 }, () => ({ successes: 0, errors: [] }));
    for (const answers of calls)
      plugin.getDeviceCount(() => { answers.successes += 1; }, (value) => { answers.errors.push(value); });
    // Answers come in order; a second answer to any would come by the time two further calls are.
    const last = () => new Promise((resolve) => {
      const giveUp = setTimeout(() => resolve("silent"), giveUpMs);
      const answer = (value) => { clearTimeout(giveUp); resolve(value); };
      plugin.getDeviceList(answer, answer);
    });
    return { calls, next: [await last(), await last()], valid: plugin.valid };
  }, 20000);
  const read = await page.evaluate(() => window.longRead);
  check(answeredOnceWithError(read),
    `the call in flight when the extension reloaded is answered once on its error callback (${JSON.stringify(read)})`);
  check(later.calls.every(answeredOnceWithError) && JSON.stringify(later.next) === "[{},{}]",
    `every call after the extension reloaded is answered once on its error callback (${JSON.stringify(later)})`);
  await until("the host of the page ended after the extension reloaded", hostsGone);
  await page.close();
  await until("the reloaded extension's worker runs",
    () => context.serviceWorkers().some((w) => w !== worker && w.url().startsWith(`chrome-extension://${extensionId}/`)));
  const fresh = await openPage(context);
  const answer = await fresh.evaluate(pageCall, { member: "getDeviceCount", giveUpMs: 20000 });
  check(answer.ok && answer.value?.deviceCount === RECORDERS,
    `a page opened after the extension reloaded is served (${JSON.stringify(answer)})`);
  await fresh.close();
}

// Runs in the page: the series of a measurement without beats, and the stream header of a
// series with values.
async function pageSeriesForm({ emptySerial, readerSerial }) {
  const plugin = window.havelmoorUploaderPlugin;
  const call = (member, ...args) => new Promise((resolve) =>
    plugin[member](...args, (value) => resolve({ ok: true, value }), (value) => resolve({ ok: false, value })));
  const list = await call("getDeviceList");
  const read = async (serial) => {
    const recorder = (list.value ?? []).find((r) => r.deviceStatus?.deviceSerial?.toLowerCase() === serial);
    const measurements = (recorder?.logHeaders ?? []).map((m) => ({ guid: m.guid, startTime: 1394010422000 }));
    const answer = await call("getRrData", recorder?.deviceStatus?.deviceSerial, "", measurements, "0");
    return answer.value?.elements?.[0] ?? {};
  };
  const header = (text) => [...atob(text ?? "").slice(0, 2)].map((c) => c.charCodeAt(0).toString(16)).join(" ");
  const empty = await read(emptySerial);
  const full = await read(readerSerial);
  return { emptyIbiData: empty.ibiData, emptyDuration: empty.duration, ibiHeader: header(full.ibiData),
    axisHeader: header(full.acc8BitXData ?? full.acc16BitXData) };
}

// Runs in the page: every call shape that the plug-in cannot take must throw at once and never
// answer; one that it can take (a number for a text) is sent and answered.
async function pageWrongArguments(serial) {
  const plugin = window.havelmoorUploaderPlugin;
  const answers = [];
  const ok = (value) => answers.push({ ok: true, value });
  const no = (value) => answers.push({ ok: false, value });
  const id = serial.toUpperCase();
  const cyclic = { guid: 1 };
  cyclic.self = cyclic;
  const shapes = [
    ["one callback only", "getDeviceCount", [ok]],
    ["three arguments", "getDeviceCount", [ok, no, no]],
    ["no arguments", "getDeviceList", []],
    ["the identifier missing", "getDeviceInformation", [ok, no]],
    ["an extra argument before the callbacks", "getDeviceInformation", [id, "extra", ok, no]],
    ["a map where a text is expected", "clearDevice", [{ serial: id }, ok, no]],
    ["null where a text is expected", "restoreDefaultSettings", [null, ok, no]],
    ["a text where a time map is expected", "setDeviceTime", [id, "noon", ok, no]],
    ["a fraction in a time map", "setDeviceTime", [id, { year: 2025, hour: 1.5 }, ok, no]],
    ["a list where a time map is expected", "syncAndClearAllDevices", [[2025, 6, 2], ok, no]],
    ["a map inside the settings map", "setDeviceSettings", [id, { name: { first: "A" } }, ok, no]],
    ["a map where the measurement list is expected", "getRrData", [id, "", { guid: 1 }, "0", ok, no]],
    ["numbers in the measurement list", "getRrData", [id, "", [1001, 1002], "0", ok, no]],
    ["a number where the error callback is expected", "writeLog", [ok, 5]],
    // A lone surrogate has no UTF-8 form: no text that holds one reaches the plug-in.
    ["a lone surrogate in the identifier", "getDeviceInformation", [`${id}\uD800`, ok, no]],
    ["a lone surrogate in clearDevice's identifier", "clearDevice", [`${id}\uDC00`, ok, no]],
    ["a lone surrogate in setDeviceTime's identifier", "setDeviceTime", [`\uD800${id}`, { year: 2025 }, ok, no]],
    ["a lone surrogate in setDeviceSettings's identifier", "setDeviceSettings", [`${id}\uD800`, {}, ok, no]],
    ["a lone surrogate in a setting", "setDeviceSettings", [id, { name: "A\uD800" }, ok, no]],
    ["a lone surrogate in a setting's name", "setDeviceSettings", [id, { ["n\uDBFF"]: "A" }, ok, no]],
    ["a lone surrogate in a time map's key", "syncAndClearAllDevices", [{ ["year\uD800"]: 2025 }, ok, no]],
    ["a lone surrogate in getRrData's identifier", "getRrData", [`${id}\uD800`, "", [], "0", ok, no]],
    ["a lone surrogate in the export folder", "getRrData", [id, "day\uDFFF", [], "0", ok, no]],
    ["a lone surrogate in the merge gap", "getRrData", [id, "", [], "0\uD800", ok, no]],
    ["a lone surrogate in a measurement", "getRrData", [id, "", [{ guid: "1\uD800" }], "0", ok, no]],
    ["a lone surrogate in restoreDefaultSettings's identifier", "restoreDefaultSettings", [`${id}\uD800`, ok, no]],
    ["a measurement that holds itself", "getRrData", [id, "", [cyclic], "0", ok, no]],
  ];
  const results = [];
  for (const [name, member, args] of shapes) {
    try {
      plugin[member](...args);
      results.push({ name, threw: null });
    } catch (error) {
      results.push({ name, threw: `${error.name}: ${error.message}` });
    }
  }
  // Sent and answered: the answer comes once the host has run it; had any shape above been sent,
  // its answer would come by then too.
  const accepted = await new Promise((resolve) => plugin.getDeviceInformation(
    424242, (value) => resolve({ ok: true, value }), (value) => resolve({ ok: false, value })));
  await new Promise((resolve) => setTimeout(resolve, 1000));
  return { results, answers, accepted };
}

// Runs in the page: the kit's standard members of the object.
function pageStandardMembers() {
  const plugin = window.havelmoorUploaderPlugin;
  const threw = (call) => { try { call(); return null; } catch (error) { return `${error.name}: ${error.message}`; } };
  plugin.setAttribute("colour", "blue");
  plugin.setAttribute(7, { shade: 3 });
  return {
    members: Object.keys(plugin),
    text: String(plugin),
    toString: plugin.toString(),
    value: plugin.value,
    valid: plugin.valid,
    colour: plugin.getAttribute("colour"),
    seven: plugin.getAttribute("7"),
    size: plugin.getAttribute("size") ?? "absent",
    refused: [
      threw(() => plugin.toString(1)),
      threw(() => plugin.getAttribute()),
      threw(() => plugin.getAttribute({ name: "colour" })),
      threw(() => plugin.setAttribute("colour")),
      threw(() => plugin.setAttribute("c\uD800", 1)),
    ],
  };
}

// Runs in the page: a read of each recorder and, while they run, a call with a 2 MB argument;
// then a further call. Resolves once all are answered, with what each got.
async function pageLargeArgument(serials) {
  const plugin = window.havelmoorUploaderPlugin;
  const record = () => {
    const answers = { successes: 0, errors: [] };
    answers.ok = () => { answers.successes += 1; };
    answers.no = (value) => { answers.errors.push(value); };
    return answers;
  };
  const answered = (answers) => answers.successes + answers.errors.length > 0;
  const list = await new Promise((resolve) => plugin.getDeviceList(resolve, () => resolve([])));
  const reads = serials.map((serial) => {
    const recorder = list.find((r) => r.deviceStatus?.deviceSerial?.toLowerCase() === serial) ?? {};
    const measurements = (recorder.logHeaders ?? []).map((m) => ({ guid: m.guid, startTime: 1394010422000 }));
    const read = record();
    plugin.getRrData(recorder.deviceStatus?.deviceSerial, "", measurements, "0", read.ok, read.no);
    return read;
  });
  const large = record();
  plugin.getDeviceInformation("X".repeat(2 * 1024 * 1024), large.ok, large.no);
  const next = await new Promise((resolve) => plugin.getDeviceCount(
    (value) => resolve({ ok: true, value }), (value) => resolve({ ok: false, value })));
  while (![...reads, large].every(answered)) await new Promise((resolve) => setTimeout(resolve, 50));
  // A second answer to any would come by the time a further call is answered.
  await new Promise((resolve) => plugin.getDeviceCount(resolve, resolve));
  const plain = ({ successes, errors }) => ({ successes, errors });
  return { reads: reads.map(plain), large: plain(large), next };
}

// Runs in the page: a call whose message is over the browser's 64 MiB limit for extension
// messages, then a further call; resolves once both are answered and a last call has been answered
// after them, so that a second answer to either would have come (or, so that a call never
// answered fails the test instead of hanging it, once the further calls are answered and 60 s
// have passed).
async function pageOverBrowserLimit() {
  const plugin = window.havelmoorUploaderPlugin;
  const answers = { successes: 0, errors: [] };
  plugin.getDeviceInformation("X".repeat(65 * 1024 * 1024), () => { answers.successes += 1; },
    (value) => { answers.errors.push(value); });
  const next = await new Promise((resolve) => plugin.getDeviceCount(
    (value) => resolve({ ok: true, value }), (value) => resolve({ ok: false, value })));
  const giveUp = Date.now() + 60000;
  while (answers.successes + answers.errors.length === 0 && Date.now() < giveUp)
    await new Promise((resolve) => setTimeout(resolve, 50));
  await new Promise((resolve) => plugin.getDeviceCount(resolve, resolve));
  return { large: answers, next };
}

async function main() {
  const { dir: extension, id } = rig.extensionCopy(extensionSource);
  const profile = rig.profileWithHost(id, hostWatcher());
  const socket = path.join(work, "hw2.sock");
  const expectedPath = path.join(work, "expected.json");
  await startSimulator(socket, expectedPath);
  const simulated = JSON.parse(fs.readFileSync(expectedPath, "utf8")).recorders;
  const expectedOf = (serial) => simulated.find((r) => r.instanceId.toLowerCase() === serial).measurements.map(expectedSeries);
  const expected = expectedOf(READER);
  port = await rig.servePages();
  process.env.HW2_SIMULATOR_SOCKET = socket;
  process.env.ZEREDIRA_PLUGIN_DATA_HOME = path.join(work, "data");
  const context = await rig.launchBrowser(profile, extension);
  if (!context) return BROWSER_NOT_STARTED;
  const page = await openPage(context, "/?call");
  const seenVersion = await page.evaluate(() => window.seenVersion);
  check(["head", "ready", "load"].every((when) => seenVersion[when] === "1.2.4.0"),
    `version reads 1.2.4.0 in a head script, at DOMContentLoaded and at load (${JSON.stringify(seenVersion)})`);
  // The page is shown (pageshow) at its load event, while that call waits for its host.
  await page.waitForFunction(() => window.headCall.length > 0, null, { timeout: 20000 });
  await page.evaluate(pageCall, { member: "getDeviceCount" });
  const headCall = await page.evaluate(() => window.headCall);
  check(headCall.length === 1 && headCall[0].ok && headCall[0].value?.deviceCount === RECORDERS,
    `a call made by a head script is answered once, by the host (${JSON.stringify(headCall)})`);
  const result = await page.evaluate(pageJourney, { serial: READER });
  console.log(JSON.stringify({ ...result, list: result.list.ok, series: result.series.length }).slice(0, 1500));
  check(result.version === "1.2.4.0", "version");
  check(result.list.ok && result.list.value.length === RECORDERS, "every recorder listed");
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

  // Two answers too large for one native message, at once: each comes whole, in pieces.
  const pieced = await page.evaluate(pageJourney, { serial: LARGE, reads: 2 });
  const expectedPieced = expectedOf(LARGE)[0];
  check(pieced.rr.ok && pieced.rr.bytes > HOST_MESSAGE_LIMIT && pieced.rr.same,
    `two reads of a measurement whose answer is over the host's message limit: each answered alike (${JSON.stringify(pieced.rr)})`);
  for (const name of ["rr", "x", "y", "z"]) {
    check(pieced.series.length === 1 && JSON.stringify(pieced.series[0][name]) === JSON.stringify(expectedPieced[name]),
      `a large measurement: ${name} equals the simulator's (${pieced.series[0]?.[name].length} values)`);
  }

  const form = await page.evaluate(pageSeriesForm, { emptySerial: EMPTY, readerSerial: READER });
  console.log(JSON.stringify(form));
  check(form.emptyIbiData === "eJwDAAAAAAE=" && form.emptyDuration === "0",
    `the empty series is exactly eJwDAAAAAAE= (${JSON.stringify(form)})`);
  check(form.ibiHeader === "78 9c" && form.axisHeader === "78 9c", `series are zlib streams at level 6 (${JSON.stringify(form)})`);

  const wrong = await page.evaluate(pageWrongArguments, READER);
  for (const { name, threw } of wrong.results)
    check(threw === "TypeError: Invalid arguments", `${name}: a script error at once (${threw})`);
  check(wrong.answers.length === 0, `no wrong call is answered (${JSON.stringify(wrong.answers)})`);
  check(wrong.accepted.value?.readingSuccess === "false",
    `a number as the identifier is taken as text, sent and answered (${JSON.stringify(wrong.accepted)})`);

  const standard = await page.evaluate(pageStandardMembers);
  const KIT_MEMBERS = ["toString", "getAttribute", "setAttribute", "value", "valid", "version"];
  check(JSON.stringify(standard.members.slice(0, KIT_MEMBERS.length)) === JSON.stringify(KIT_MEMBERS) &&
    standard.members.length === KIT_MEMBERS.length + 11,
    `the kit's standard members come first, then version and the eleven methods (${standard.members})`);
  const DESCRIPTION = "<JSAPI-Auto Javascript Object>";
  check(standard.text === DESCRIPTION && standard.toString === DESCRIPTION && standard.value === DESCRIPTION &&
    standard.valid === true, `the object describes itself as the kit's object and is valid (${JSON.stringify(standard)})`);
  check(standard.colour === "blue" && standard.seven?.shade === 3 && standard.size === "absent",
    `attributes set by the page are read back, others absent (${JSON.stringify(standard)})`);
  check(standard.refused.every((r) => r === "TypeError: Invalid arguments"),
    `wrong arguments to the standard members are a script error (${JSON.stringify(standard.refused)})`);
  await page.close();

  // An argument over the host's message limit is refused alone: the read in flight completes
  // and the same host answers the next call.
  await until("every page's host ended after its page closed", () => hosts().every((h) => h.ended));
  const largePage = await openPage(context);
  await largePage.evaluate(() => new Promise((resolve) => window.havelmoorUploaderPlugin.getDeviceCount(resolve, resolve)));
  const hostsBefore = hosts().length;
  const largeHost = hosts().find((h) => !h.ended);
  // The stalling recorder's read is still running when the large call comes. Its error answer and
  // the refusal are both the empty map; that they are the plug-in's and the host's own answers, not
  // those for a host that ended, shows in the host: the one serving the page is still running
  // after every answer, and no other started.
  const large = await largePage.evaluate(pageLargeArgument, [READER, STALLING]);
  const [quickRead, stalledRead] = large.reads;
  check(quickRead.successes === 1 && quickRead.errors.length === 0,
    `a read beside a 2 MB argument completes (${JSON.stringify(quickRead)})`);
  check(stalledRead.successes === 0 && JSON.stringify(stalledRead.errors) === "[{}]",
    `a read in flight during a 2 MB argument gets the empty map on its error callback once (${JSON.stringify(stalledRead)})`);
  check(large.large.successes === 0 && JSON.stringify(large.large.errors) === "[{}]",
    `the call with the 2 MB argument gets the empty map on its error callback once (${JSON.stringify(large.large)})`);
  check(large.next.ok && largeHost !== undefined && hosts().length === hostsBefore &&
    !hosts().find((h) => h.pid === largeHost.pid).ended && running(largeHost.pid),
    `the same host answers the next call and is still running (${JSON.stringify(large.next)}, ${JSON.stringify(hosts())})`);
  await largePage.close();
  await until("every page's host ended after its page closed", () => hosts().every((h) => h.ended));

  // A call the browser refuses to carry to the host is answered as a refused call, once, and
  // the page's next call is answered.
  const overLimitPage = await openPage(context);
  const overLimit = await overLimitPage.evaluate(pageOverBrowserLimit);
  check(overLimit.large.successes === 0 && JSON.stringify(overLimit.large.errors) === "[{}]",
    `a call over the browser's 64 MiB limit gets the empty map on its error callback once (${JSON.stringify(overLimit.large)})`);
  check(overLimit.next.ok && overLimit.next.value?.deviceCount === RECORDERS,
    `the call after it is answered (${JSON.stringify(overLimit.next)})`);
  await overLimitPage.close();
  await until("every page's host ended after its page closed", () => hosts().every((h) => h.ended));

  await closeDuringCall(context);
  await killDuringCall(context);
  await throwingErrorCallback(context);
  await callDuringDisconnect(context);
  await backToCachedPage(context);
  await documentsOfTheService(context);
  await scriptsReplacingBuiltIns(context);
  await framesWithoutCalls(context);
  await extensionReloaded(context, id);
  return failures.length ? 1 : 0;
}

let status = 1;
try {
  status = await main();
} catch (error) {
  console.log(`FAIL: ${error.stack}`);
}
await rig.cleanUp();
for (const failure of failures) console.log(`FAIL: ${failure}`);
process.exit(status);
