// What the browser programs share: a work folder cleaned up at the end, a test-only copy of the
// extension, the host manifest in a fresh profile, the simulator, the loopback page on a free port
// and headless chromium with the extension loaded. Whatever a rig started ends with the program,
// also when it fails or is stopped by a signal.
import { spawn, spawnSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { chromium } from "playwright-core";

// Exit status of a run whose browser did not start (or not in time): a failure like any other.
export const BROWSER_NOT_STARTED = 3;
export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
// The native host's name, as the extension's worker opens it.
export const HOST_NAME = "com.havelmoor.zeredira_plugin";

// The page every path serves: its head script notes what the page's object shows before any
// other script of the page runs, at DOMContentLoaded and at load, and whether each showing of the
// page came from the back/forward cache; asked for as "/?call", it makes a call before the page
// has loaded, noting its answers.
const PAGE = `<!doctype html><html><head><title>test page</title><script>
window.seenVersion = { head: window.havelmoorUploaderPlugin?.version };
if (location.search === "?call") {
  window.headCall = [];
  window.havelmoorUploaderPlugin.getDeviceCount((value) => window.headCall.push({ ok: true, value }),
    (value) => window.headCall.push({ ok: false, value }));
}
window.shownFromCache = [];
window.addEventListener("pageshow", (event) => window.shownFromCache.push(event.persisted));
document.addEventListener("DOMContentLoaded", () => { window.seenVersion.ready = window.havelmoorUploaderPlugin?.version; });
window.addEventListener("load", () => { window.seenVersion.load = window.havelmoorUploaderPlugin?.version; });
</script></head><body><p>page</p></body></html>`;

const SIGNALS = { SIGINT: 2, SIGTERM: 15, SIGHUP: 1 };

export class Rig {
  constructor(prefix) {
    this.work = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
    this.cleanups = [() => fs.rmSync(this.work, { recursive: true, force: true })];
    const endWith = (status) => this.cleanUp().finally(() => process.exit(status));
    for (const [signal, number] of Object.entries(SIGNALS)) process.once(signal, () => endWith(128 + number));
    process.once("uncaughtException", (error) => {
      console.log(`FAIL: ${error.stack}`);
      endWith(1);
    });
  }

  // Runs the cleanups once, last started first; every caller waits for the same run.
  cleanUp() {
    this.ending ??= (async () => {
      for (const cleanup of this.cleanups) { try { await cleanup(); } catch {} }
    })();
    return this.ending;
  }

  // A test-only copy whose content scripts also match the loopback page, in the folder `name`.
  extensionCopy(extensionSource, name = "extension") {
    const dir = path.join(this.work, name);
    fs.cpSync(extensionSource, dir, { recursive: true });
    const manifest = JSON.parse(fs.readFileSync(path.join(dir, "manifest.json"), "utf8"));
    for (const script of manifest.content_scripts) script.matches.push("http://127.0.0.1/*");
    delete manifest.background.scripts;
    fs.writeFileSync(path.join(dir, "manifest.json"), JSON.stringify(manifest, null, 2));
    return { dir, id: extensionId(manifest.key) };
  }

  // A fresh profile in the folder `name` whose browser starts `executable` as the plug-in's native
  // host.
  profileWithHost(extensionId, executable, name = "profile") {
    const profile = path.join(this.work, name);
    const dir = path.join(profile, "NativeMessagingHosts");
    fs.mkdirSync(dir, { recursive: true });
    fs.writeFileSync(path.join(dir, `${HOST_NAME}.json`), JSON.stringify({
      name: HOST_NAME, description: "Havelmoor Zeredira Plugin",
      path: executable, type: "stdio", allowed_origins: [`chrome-extension://${extensionId}/`],
    }));
    return profile;
  }

  // The simulator with the standard recorders and a config, serving on `socket` once it says
  // so; `expected` receives what each measurement decodes to. It gets SIGTERM when this program
  // ends in any way, SIGKILL included.
  async startSimulator(simulatorPath, { socket, config, expected, args = [] }) {
    const configPath = path.join(this.work, "recorders.conf");
    fs.writeFileSync(configPath, config);
    const child = spawn("setpriv", ["--pdeathsig", "TERM", "--", simulatorPath,
      "--socket", socket, "--config", configPath, ...(expected ? ["--expected", expected] : []), ...args]);
    this.cleanups.unshift(() => child.kill("SIGTERM"));
    await new Promise((resolve, reject) => {
      child.stdout.on("data", (d) => d.toString().includes("ready") && resolve());
      child.on("exit", () => reject(new Error("the simulator did not start")));
    });
  }

  // Serves the page on a free loopback port; resolves with the port.
  servePages() {
    const server = http.createServer((req, res) => {
      res.writeHead(200, { "content-type": "text/html" });
      res.end(PAGE);
    });
    this.cleanups.unshift(() => server.close());
    return new Promise((resolve, reject) => {
      server.once("error", reject);
      server.listen(0, "127.0.0.1", () => resolve(server.address().port));
    });
  }

  // Headless chromium with the extension, or null when it cannot start here.
  async launchBrowser(profile, extensionDir) {
    try {
      const context = await chromium.launchPersistentContext(profile, {
        executablePath: "/usr/bin/chromium", headless: false,
        // The driver turns the back/forward cache off; the pages need it as users have it.
        ignoreDefaultArgs: ["--disable-extensions", "--headless", "--disable-back-forward-cache"],
        args: ["--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
          "--disable-background-networking", "--disable-component-update", "--disable-sync",
          `--disable-extensions-except=${extensionDir}`, `--load-extension=${extensionDir}`],
        timeout: 30000,
      });
      this.cleanups.unshift(() => context.close());
      return context;
    } catch (error) {
      console.log(`FAIL: chromium cannot start: ${error.message.split("\n")[0]}`);
      return null;
    }
  }
}

function extensionId(manifestKey) {
  const der = Buffer.from(manifestKey, "base64");
  const hash = spawnSync("sha256sum", { input: der }).stdout.toString().slice(0, 32);
  return [...hash].map((c) => String.fromCharCode(97 + parseInt(c, 16))).join("");
}

export async function openPage(context, port, address = "/") {
  const page = await context.newPage();
  await page.goto(`http://127.0.0.1:${port}${address}`);
  await page.waitForFunction(() => window.havelmoorUploaderPlugin !== undefined, null, { timeout: 20000 });
  return page;
}
