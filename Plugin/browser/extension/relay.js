// Runs beside the page with the extension's rights: relays the page object's messages to the
// service worker over one port, which stands for this page's connection to the native host.
(() => {
  const TO_EXTENSION = "havelmoor-plugin/request";
  const TO_PAGE = "havelmoor-plugin/answer";
  const toPage = (message) => window.postMessage({ ...message, channel: TO_PAGE }, window.location.origin);

  // A host that ended (killed, crashed) is started anew by the next call.
  let port = null;
  const connect = () => {
    const own = chrome.runtime.connect({ name: "havelmoor-plugin" });
    own.onMessage.addListener((message) => toPage(message));
    own.onDisconnect.addListener(() => {
      if (port === own) port = null;
      toPage({ type: "disconnected" });
    });
    port = own;
  };
  connect();

  window.addEventListener("message", (event) => {
    const message = event.data;
    if (event.source !== window || !message || message.channel !== TO_EXTENSION) return;
    // Only the fields of a call go on; the origin is the browser's to tell. A call the browser
    // will not carry (its message over the browser's size limit) is refused as the host refuses
    // one.
    if (message.type === "call") {
      if (port === null) connect();
      try {
        port.postMessage({ type: "call", id: message.id, member: message.member, args: message.args });
      } catch {
        toPage({ type: "refused", id: message.id });
      }
    }
  });
})();
