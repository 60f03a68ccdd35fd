// The line: a phone that comes back online or back into view may hold a
// WebSocket that died without a close; the engine then ends it and
// reconnects at once (engine/web/WebSocketClient.cpp).
mergeInto(LibraryManager.library, {
  norvane_page_watch_network: function () {
    var back = function () { _norvane_on_network_back(); };
    window.addEventListener('online', back);
    document.addEventListener('visibilitychange', function () {
      if (document.visibilityState === 'visible') back();
    });
  },
});
