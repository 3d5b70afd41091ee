// Runs beside the page with the extension's rights: relays the page object's messages to the
// service worker over one port, which stands for this page's connection to the native host.
(() => {
  const TO_EXTENSION = "havelmoor-plugin/request";
  const TO_PAGE = "havelmoor-plugin/answer";
  const toPage = (message) => window.postMessage({ ...message, channel: TO_PAGE }, window.location.origin);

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
  const connect = () => {
    const link = { port: chrome.runtime.connect({ name: "havelmoor-plugin" }), calls: new Set(), ended: false };
    link.port.onMessage.addListener((message) => {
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

  window.addEventListener("message", (event) => {
    const message = event.data;
    if (event.source !== window || !message || message.channel !== TO_EXTENSION) return;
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
