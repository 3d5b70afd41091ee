// Runs beside the page with the extension's rights: relays the page object's messages to the
// service worker over one port, which stands for this page's connection to the native host.
(() => {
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
  // A message too large for one native message comes as pieces of its JSON text, in order; they
  // are joined once, unread, and the page parses the whole text.
  const connect = () => {
    const link = { port: chrome.runtime.connect({ name: "havelmoor-plugin" }), calls: new Set(), ended: false };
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

  window.addEventListener(TO_EXTENSION, (event) => {
    if (typeof event.detail !== "string") return;
    const message = JSON.parse(event.detail);
    // Only the fields of a call go on; the origin is the browser's to tell. A call the browser
    // will not carry (its message over the browser's size limit) is refused as the host refuses
    // one.
    if (message.type === "call") {
      current ??= connect();
      try {
        current.port.postMessage({ type: "call", id: message.id, member: message.member, args: message.args });
        current.calls.add(message.id);
      } catch {
        toPage({ type: "refused", id: message.id });
      }
    }
  });
})();
