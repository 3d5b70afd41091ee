// Runs beside the page with the extension's rights: relays the page object's messages to the
// service worker over one port, which stands for this page's connection to the native host.
(() => {
  // The browser runs this script in the documents whose address, or whose creator's for a blob:,
  // about: or data: document, is of the service. Such a document has that origin unless it is
  // opaque (a data: document, a sandboxed frame): then it is no page of the service.
  if (self.origin === "null") return;
  const TO_EXTENSION = "havelmoor-plugin/request";
  const TO_PAGE = "havelmoor-plugin/answer";
  // Each message to the page goes as its JSON text on an event of the window (see page-object.js).
  const toPageText = (text) => window.dispatchEvent(new CustomEvent(TO_PAGE, { detail: text }));
  const toPage = (message) => toPageText(JSON.stringify(message));

  // The port in use, with the ids of the calls sent on it. When a port ends (its host killed or
  // crashed, or the page put into the back/forward cache), the page fails only the calls that port
  // carried, once; the next call opens a new port and starts a new host.
  let current = null;
  const end = (link) => {
    if (current === link) current = null;
    if (link.ended) return;
    link.ended = true;
    toPage({ type: "disconnected", ids: [...link.calls] });
  };
  // Null when the extension cannot give a port: once it is reloaded or updated, the scripts it
  // left in this page have lost it for good.
  // A message too large for one native message comes as pieces of its JSON text, in order; they
  // are joined once, unread, and the page parses the whole text.
  const connect = () => {
    let port;
    try {
      port = chrome.runtime.connect({ name: "havelmoor-plugin" });
    } catch {
      return null;
    }
    const link = { port, calls: new Set(), ended: false };
    let pieces = [];
    link.port.onMessage.addListener((message) => {
      if (message.type === "piece") {
        pieces.push(message.text);
        if (!message.last) return;
        const text = pieces.join("");
        pieces = [];
        toPageText(text);
        return;
      }
      if (message.type === "answer" || message.type === "refused") link.calls.delete(message.id);
      toPage(message);
    });
    link.port.onDisconnect.addListener(() => end(link));
    return link;
  };
  current = connect();

  // The browser closes the port of a page it keeps in its back/forward cache without telling the
  // page. The port is let go when the page is hidden (so its host ends), and its calls are failed
  // when the page is shown again.
  let hidden = null;
  window.addEventListener("pagehide", (event) => {
    if (!event.persisted || current === null) return;
    hidden = current;
    current = null;
    hidden.port.disconnect();
  });
  window.addEventListener("pageshow", (event) => {
    if (!event.persisted || hidden === null) return;
    end(hidden);
    hidden = null;
  });

  // Only the fields of a call go on; the origin is the browser's to tell. False when the call
  // cannot go: no port to be had, or a message the browser will not carry (over its size limit).
  const sendCall = (message) => {
    current ??= connect();
    if (current === null) return false;
    try {
      current.port.postMessage({ type: "call", id: message.id, member: message.member, args: message.args });
    } catch {
      return false;
    }
    current.calls.add(message.id);
    return true;
  };

  // A call that cannot go is refused at once, as the host refuses one.
  window.addEventListener(TO_EXTENSION, (event) => {
    if (typeof event.detail !== "string") return;
    const message = JSON.parse(event.detail);
    if (message.type === "call" && !sendCall(message)) toPage({ type: "refused", id: message.id });
  });
})();
