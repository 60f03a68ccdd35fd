// The page's address, as the engine asks for it (engine/web/PageBridge.h).
mergeInto(LibraryManager.library, {
  // SDL sizes the canvas's drawing buffer by this (the UI stays in CSS
  // pixels). Bounded: beyond 3 device pixels per CSS pixel nobody sees the
  // difference, but the GPU pays for every one.
  emscripten_get_device_pixel_ratio: function () {
    var ratio = window.devicePixelRatio || 1;
    return Math.min(3, Math.max(1, ratio));
  },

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
  $norvanePixelRatio: { last: 0 },
  norvane_page_follow_pixel_ratio__deps: ['$norvanePixelRatio', 'emscripten_get_device_pixel_ratio'],
  norvane_page_follow_pixel_ratio: function () {
    var ratio = _emscripten_get_device_pixel_ratio();
    if (norvanePixelRatio.last !== 0 && ratio !== norvanePixelRatio.last) {
      window.dispatchEvent(new Event('resize'));
    }
    norvanePixelRatio.last = ratio;
  },

  // The files a page may fetch, by the path the fonts look for them at:
  // nothing else is asked of the server.
  $norvaneLateFonts: {
    '/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc': 'fonts/NotoSansCJK-Regular.ttc',
    '/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf': 'fonts/NotoColorEmoji.ttf',
  },
  norvane_page_fetch_font__deps: ['$norvaneLateFonts'],
  norvane_page_fetch_font: function (pathPointer) {
    var path = UTF8ToString(pathPointer);
    var url = norvaneLateFonts[path];
    if (url === undefined) return;
    fetch(url).then(function (response) {
      if (!response.ok) throw new Error('HTTP ' + response.status);
      return response.arrayBuffer();
    }).then(function (bytes) {
      FS.mkdirTree(path.substring(0, path.lastIndexOf('/')));
      FS.writeFile(path, new Uint8Array(bytes));
      _norvane_on_font_arrived();
    }).catch(function (error) {
      console.warn('The font ' + url + ' could not be fetched: ' + error.message);
    });
  },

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
