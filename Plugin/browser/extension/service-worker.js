// One native host process per page connection. The page's origin is the one the browser reports
// for the sender, never one the page names.
const HOST_NAME = "com.havelmoor.zeredira_plugin";

chrome.runtime.onConnect.addListener((port) => {
  const sender = port.sender;
  if (port.name !== "havelmoor-plugin" || !sender || sender.id !== chrome.runtime.id || !sender.url) {
    port.disconnect();
    return;
  }
  const origin = sender.origin ?? new URL(sender.url).origin;
  const native = chrome.runtime.connectNative(HOST_NAME);
  let open = true;

  // The pieces of a large answer pass on as they come, unread: the page joins and parses them
  // once, where reading and copying them here would cost as much again.
  native.onMessage.addListener((message) => {
    if (open) port.postMessage(message);
  });
  native.onDisconnect.addListener(() => {
    if (!open) return;
    open = false;
    port.disconnect();
  });
  port.onDisconnect.addListener(() => {
    open = false;
    native.disconnect();
  });
  port.onMessage.addListener((message) => {
    if (message && message.type === "call") {
      native.postMessage({ type: "call", id: message.id, member: message.member, args: message.args });
    }
  });
  native.postMessage({ type: "open", origin });
});
