// Runs in the page: gives it the plug-in's scriptable object as window.havelmoorUploaderPlugin.
// Every method takes the plug-in's arguments followed by a success and an error callback, and
// answers through exactly one of them, once, with a single argument. A call the host refuses, one
// too large for the browser to carry to the host, or one the host cannot finish because it ended,
// gets the empty map on its error callback, as every failed call does: why is written to the
// host's log only. A call whose arguments the plug-in would not take
// (a text that is no Unicode text, with a lone surrogate, among them) throws at once and is never
// sent, so neither callback runs. Like every scriptable object of the plug-in kit, the object
// starts with the standard members toString, getAttribute, setAttribute, value and valid.
(() => {
  // An opaque document (data:, sandboxed) made by a page of the service is not the service's.
  if (self.origin === "null") return;
  const HELLO = "havelmoor-plugin/hello";
  const PORT = "havelmoor-plugin/port";
  const TEXT = "havelmoor-plugin/text";
  const VERSION = "1.2.4.0";
  // What the kit's scriptable object calls itself.
  const DESCRIPTION = "<JSAPI-Auto Javascript Object>";
  const INT32_MIN = -2147483648;
  const INT32_MAX = 2147483647;

  // What the object calls between a call and its answer, kept as the browser made it before any
  // script of the page runs: a script that replaces a built-in later sees neither the object's
  // end of the channel nor a caller's arguments or callbacks, and cannot answer in the host's
  // place nor twice. What runs only while this script starts (building the object, taking the
  // relay's end) uses the built-ins as they are: no script of the page has run yet, not even in an
  // empty frame or a window the page opens.
  const uncurry = (method) => Function.prototype.call.bind(method);
  const getter = (prototype, name) => uncurry(Object.getOwnPropertyDescriptor(prototype, name).get);
  const post = uncurry(MessagePort.prototype.postMessage);
  const dataOf = getter(MessageEvent.prototype, "data");
  const relatedTargetOf = getter(FocusEvent.prototype, "relatedTarget");
  const textOf = getter(CharacterData.prototype, "data");
  const isWellFormed = uncurry(String.prototype.isWellFormed);
  const { entries } = Object;
  const { parse, stringify } = JSON;
  const { apply } = Reflect;
  const queueTask = queueMicrotask;
  // Whether `test` holds for each own enumerable key and value of an object (each index and element
  // of an array). Walked by index, so that no built-in of the page is handed the pairs.
  const everyEntry = (value, test) => {
    const pairs = entries(value);
    for (let i = 0; i < pairs.length; ++i) if (!test(pairs[i][0], pairs[i][1])) return false;
    return true;
  };

  // The kinds of value the plug-in converts, as it converts them once the call has crossed into
  // the host as JSON.
  // An object that crosses as a map of its own enumerable properties (not an array, nor a value
  // such as a Date that crosses as text).
  const isObject = (value) => value !== null && typeof value === "object" && !Array.isArray(value) &&
    typeof value.toJSON !== "function";
  // A string crosses as UTF-8, which has no form for a lone surrogate (see isWellFormed above).
  const isText = (value) => (typeof value === "string" && isWellFormed(value)) || typeof value === "boolean" ||
    (typeof value === "number" && Number.isFinite(value));
  const isInt32 = (value) => {
    if (typeof value === "string") {
      if (!/^[+-]?[0-9]+$/.test(value)) return false;
      value = Number(value.replace(/^\+/, ""));
    }
    return typeof value === "number" && Number.isInteger(value) && value >= INT32_MIN && value <= INT32_MAX;
  };
  // Properties left undefined are dropped on the way.
  const isMapOf = (valueIsOk) => (value) => isObject(value) &&
    everyEntry(value, (key, item) => isWellFormed(key) && (item === undefined || valueIsOk(item)));
  // Every text inside a value as it crosses (keys included) is well formed.
  const holdsOnlyWellFormedText = (value) => {
    if (typeof value === "string") return isWellFormed(value);
    if (value === null || typeof value !== "object") return true;
    return everyEntry(value, (key, item) => isWellFormed(key) && holdsOnlyWellFormedText(item));
  };
  const isObjectOrNothing = (value) => value === null || value === undefined || isObject(value);
  const KINDS = {
    text: isText,
    timeMap: isMapOf(isInt32),
    settingsMap: isMapOf(isText),
    measurementList: (value) => Array.isArray(value) && everyEntry(value, (index, item) => isObjectOrNothing(item)),
  };
  // Each method's arguments before the two callbacks.
  const METHODS = {
    getDeviceCount: [],
    getDeviceSerialNumbers: [],
    getDeviceList: [],
    clearDevice: ["text"],
    setDeviceTime: ["text", "timeMap"],
    setDeviceSettings: ["text", "settingsMap"],
    getRrData: ["text", "text", "measurementList", "text"],
    getDeviceInformation: ["text"],
    syncAndClearAllDevices: ["timeMap"],
    restoreDefaultSettings: ["text"],
    writeLog: [],
  };

  const argumentsFit = (kinds, args) => {
    if (args.length !== kinds.length + 2) return false;
    for (let i = 0; i < kinds.length; ++i) if (!KINDS[kinds[i]](args[i])) return false;
    return typeof args[kinds.length] === "function" && typeof args[kinds.length + 1] === "function";
  };

  // The arguments as they reach the plug-in: as JSON carries them. Null when they cannot cross
  // (a cycle, a text with a lone surrogate inside a measurement). Each argument is written on its
  // own: the object's array of them goes to no toJSON that a script of the page gave every array.
  const crossingForm = (args) => {
    let crossing;
    try {
      let text = "[";
      for (let i = 0; i < args.length; ++i) text += `${i === 0 ? "" : ","}${stringify(args[i])}`;
      crossing = parse(`${text}]`);
    } catch {
      return null;
    }
    return holdsOnlyWellFormedText(crossing) ? crossing : null;
  };

  // The callbacks of each call waiting for its answer, by id.
  const pending = Object.create(null);
  let nextId = 1;

  // The relay beside the page and this object speak over a message channel, which keeps its
  // listeners when the page calls document.open(); the relay hands over its end (see relay.js).
  let relay = null;
  const send = (message) => post(relay, message);

  // Each answer is delivered as a task of its own, so a callback that throws harms no other call.
  const settle = (id, success, value) => {
    const call = pending[id];
    if (!call) return;
    delete pending[id];
    const callback = success ? call.onSuccess : call.onError;
    queueTask(() => apply(callback, undefined, [value]));
  };

  const receive = (message) => {
    if (message.type === "answer") {
      settle(message.id, message.outcome === "success", message.value);
    } else if (message.type === "refused") {
      settle(message.id, false, {});
    } else if (message.type === "disconnected") {
      // A host ended: the calls it was carrying get their error answer; a call already sent to
      // the next host waits for that host's answer.
      const { ids } = message;
      for (let i = 0; i < ids.length; ++i) settle(ids[i], false, {});
    }
  };

  const invalidArguments = () => new TypeError("Invalid arguments");
  const api = {};
  // The kit's standard members: the description as text and as value, always valid, and
  // attributes the page keeps on the object.
  const attributes = new Map();
  const standard = {
    toString: { value: function (...args) {
      if (args.length !== 0) throw invalidArguments();
      return DESCRIPTION;
    } },
    getAttribute: { value: function (...args) {
      if (args.length !== 1 || !isText(args[0])) throw invalidArguments();
      return attributes.get(String(args[0]));
    } },
    setAttribute: { value: function (...args) {
      if (args.length !== 2 || !isText(args[0])) throw invalidArguments();
      attributes.set(String(args[0]), args[1]);
    } },
    value: { get: () => DESCRIPTION },
    valid: { get: () => true },
    version: { get: () => VERSION },
  };
  for (const [member, definition] of Object.entries(standard))
    Object.defineProperty(api, member, { ...definition, enumerable: true });
  for (const [member, kinds] of Object.entries(METHODS)) {
    api[member] = function (...args) {
      if (!argumentsFit(kinds, args)) throw invalidArguments();
      const onSuccess = args[kinds.length];
      const onError = args[kinds.length + 1];
      args.length = kinds.length;
      const crossing = crossingForm(args);
      if (crossing === null) throw invalidArguments();
      const id = nextId++;
      pending[id] = { onSuccess, onError };
      send({ id, member, args: crossing });
    };
  }
  Object.freeze(api);

  // The object is there once the relay's end is taken, which happens before any script of the page
  // runs, whichever of this script and the relay runs first. It takes that one end and no other.
  const take = (event) => {
    relay = event.ports[0];
    event.preventDefault();
    window.removeEventListener(PORT, take);
    relay.addEventListener("message", (event) => receive(dataOf(event)));
    // A message too large for one native message comes as its JSON text in a node (see relay.js).
    relay.addEventListener(TEXT, (event) => receive(parse(textOf(relatedTargetOf(event)))));
    relay.start();
    Object.defineProperty(window, "havelmoorUploaderPlugin", { value: api, enumerable: true });
  };
  window.addEventListener(PORT, take);
  window.dispatchEvent(new CustomEvent(HELLO));
})();
