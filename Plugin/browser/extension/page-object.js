// Runs in the page: gives it the plug-in's scriptable object as window.havelmoorUploaderPlugin.
// Every method takes the plug-in's arguments followed by a success and an error callback, and
// answers through exactly one of them, once.
(() => {
  const TO_EXTENSION = "havelmoor-plugin/request";
  const TO_PAGE = "havelmoor-plugin/answer";
  const METHODS = [
    "getDeviceCount", "getDeviceSerialNumbers", "getDeviceList", "clearDevice", "setDeviceTime",
    "setDeviceSettings", "getRrData", "getDeviceInformation", "syncAndClearAllDevices",
    "restoreDefaultSettings", "writeLog",
  ];
  const pending = new Map();
  let nextId = 1;
  let version;

  const send = (message) => window.postMessage({ channel: TO_EXTENSION, ...message }, window.location.origin);

  const settle = (id, success, value) => {
    const call = pending.get(id);
    if (!call) return;
    pending.delete(id);
    (success ? call.onSuccess : call.onError).call(undefined, value);
  };

  window.addEventListener("message", (event) => {
    const message = event.data;
    if (event.source !== window || !message || message.channel !== TO_PAGE) return;
    if (message.type === "ready") {
      version = message.version;
    } else if (message.type === "answer") {
      settle(message.id, message.outcome === "success", message.value);
    } else if (message.type === "refused") {
      settle(message.id, false, { error: message.error });
    } else if (message.type === "disconnected") {
      // The host ended: every call still waiting gets its error answer; the next call starts a
      // new host.
      for (const id of [...pending.keys()]) settle(id, false, { error: message.error });
    }
  });

  const api = {};
  for (const member of METHODS) {
    api[member] = function (...args) {
      if (args.length < 2 || typeof args[args.length - 2] !== "function" ||
          typeof args[args.length - 1] !== "function") {
        throw new TypeError(member + ": the last two arguments must be the success and error callbacks");
      }
      const onError = args.pop();
      const onSuccess = args.pop();
      const id = nextId++;
      pending.set(id, { onSuccess, onError });
      send({ type: "call", id, member, args });
    };
  }
  Object.defineProperty(api, "version", { get: () => version, enumerable: true });
  Object.freeze(api);
  Object.defineProperty(window, "havelmoorUploaderPlugin", { value: api, enumerable: true });
})();
