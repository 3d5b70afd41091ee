// Runs beside the page with the extension's rights: relays the page object's messages to the
// service worker over one port, which stands for this page's connection to the native host.
(() => {
  // The browser runs this script in the documents whose address, or whose creator's for a blob:,
  // about: or data: document, is of the service. Such a document has that origin unless it is
  // opaque (a data: document, a sandboxed frame): then it is no page of the service.
  if (self.origin === "null") return;
  // The page object and this script speak over a message channel: a document that calls
  // document.open() loses every listener of its window, but not those of a port. The page object
  // asks for its end of the channel by the HELLO event of the window; it takes the end offered by
  // the PORT event by cancelling that event. Both happen at once, before any script of the page
  // runs, whichever of the two scripts runs first; the end is handed over once.
  const HELLO = "havelmoor-plugin/hello";
  const PORT = "havelmoor-plugin/port";
  const TEXT = "havelmoor-plugin/text";
  const channel = new MessageChannel();
  const offer = () => {
    if (window.dispatchEvent(new MessageEvent(PORT, { ports: [channel.port2], cancelable: true }))) return;
    window.removeEventListener(HELLO, offer);
  };
  window.addEventListener(HELLO, offer);
  offer();
  const page = channel.port1;
  const toPage = (message) => page.postMessage(message);

  // The port in use, with the ids of the calls sent on it, or null before the page's first call
  // and after a port ended. A port ends once, while it is in use (its host killed or crashed, or the
  // page put into the back/forward cache, below): the page fails only the calls it carried, and the
  // next call opens a new port and starts a new host.
  let current = null;
  const end = (link) => {
    current = null;
    toPage({ type: "disconnected", ids: [...link.calls] });
  };

  // The browser closes the port of a page it keeps in its back/forward cache without telling the
  // page, and runs none of this script's tasks until the page is shown again: the port in use then
  // is the one it closed. document.open() removes the window's listeners and replaces the
  // document's element: the listener is added again then.
  const onPageShow = (event) => {
    if (event.persisted && current !== null) end(current);
  };
  const watchPageCache = () => window.addEventListener("pageshow", onPageShow);
  watchPageCache();
  new MutationObserver(watchPageCache).observe(document, { childList: true });

  // Null when the extension cannot give a port: once it is reloaded or updated, the scripts it
  // left in this page have lost it for good. A message too large for one native message comes as
  // pieces of its JSON text, in order; they are joined once, unread, and the page object parses
  // the whole text. The text goes over as a text node named by an event of the page object's end of
  // the channel: the page's world reads a node's text where it lies, where a message or an event's
  // detail would be copied out and in again. The pieces of a port that ends go with it.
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
        const text = document.createTextNode(pieces.join(""));
        channel.port2.dispatchEvent(new FocusEvent(TEXT, { relatedTarget: text }));
        pieces = [];
        return;
      }
      if (message.type === "answer" || message.type === "refused") link.calls.delete(message.id);
      toPage(message);
    });
    link.port.onDisconnect.addListener(() => end(link));
    return link;
  };

  // Only the fields of a call go on; the origin is the browser's to tell. The host starts with a
  // document's first call. False when the call cannot go: no port to be had, or a message the
  // browser will not carry (over its size limit).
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

  // The page object sends only calls. One that cannot go is refused at once, as the host refuses one.
  page.onmessage = (event) => {
    if (!sendCall(event.data)) toPage({ type: "refused", id: event.data.id });
  };
})();
