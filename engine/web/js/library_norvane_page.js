// The page's address, as the engine asks for it (engine/web/PageBridge.h).
mergeInto(LibraryManager.library, {
  // A copy of `text` on the heap for a call into C; the caller frees it.
  $norvaneNewText: function (text) {
    var size = lengthBytesUTF8(text) + 1;
    var copy = _malloc(size);
    stringToUTF8(text, copy, size);
    return copy;
  },

  $norvanePageWrite: function (text, buffer, capacity) {
    var needed = lengthBytesUTF8(text) + 1;
    if (needed > capacity) return -1;
    stringToUTF8(text, buffer, capacity);
    return needed - 1;
  },

  norvane_page_socket_url__deps: ['$norvanePageWrite'],
  norvane_page_socket_url: function (buffer, capacity) {
    // The bridge serves the page too: same host and port, wss under https.
    var scheme = location.protocol === 'https:' ? 'wss://' : 'ws://';
    return norvanePageWrite(scheme + location.host + '/', buffer, capacity);
  },

  norvane_page_join_link_base__deps: ['$norvanePageWrite'],
  norvane_page_join_link_base: function (buffer, capacity) {
    return norvanePageWrite(location.origin + location.pathname, buffer, capacity);
  },

  norvane_page_fragment_value__deps: ['$norvanePageWrite'],
  norvane_page_fragment_value: function (name, buffer, capacity) {
    var values = new URLSearchParams(location.hash.replace(/^#/, ''));
    var value = values.get(UTF8ToString(name));
    return value === null ? -1 : norvanePageWrite(value, buffer, capacity);
  },

  norvane_page_query_value__deps: ['$norvanePageWrite'],
  norvane_page_query_value: function (name, buffer, capacity) {
    var value = new URLSearchParams(location.search).get(UTF8ToString(name));
    return value === null ? -1 : norvanePageWrite(value, buffer, capacity);
  },

  norvane_page_has_query_flag: function (name) {
    var value = new URLSearchParams(location.search).get(UTF8ToString(name));
    return value !== null && value !== '0' && value !== 'false' ? 1 : 0;
  },

  // The page's own frame timing, for the measurements (bench/web):
  // window.norvaneFrameStats(reset) -> { firstDrawnMs, frames, drawn, busyMs }
  // (firstDrawnMs: from the page's start to the first frame that drew).
  norvane_page_frame_timed: function (busyMs, isDrawn) {
    var stats = Module.norvaneFrames;
    if (stats === undefined) {
      stats = Module.norvaneFrames = { firstDrawnMs: null, frames: 0, drawn: 0, busyMs: 0 };
      window.norvaneFrameStats = function (reset) {
        var copy = Object.assign({}, stats);
        if (reset) { stats.frames = 0; stats.drawn = 0; stats.busyMs = 0; }
        return copy;
      };
    }
    if (isDrawn && stats.firstDrawnMs === null) stats.firstDrawnMs = performance.now();
    stats.frames += 1;
    stats.drawn += isDrawn ? 1 : 0;
    stats.busyMs += busyMs;
  },
});
