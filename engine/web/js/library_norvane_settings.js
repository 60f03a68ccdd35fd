// Stored settings between visits: the settings folder lives in IndexedDB
// (Emscripten's IDBFS). The page reads it before main (page/index.html);
// this writes it back.
mergeInto(LibraryManager.library, {
  $norvaneSettings: function () {
    return Module.norvaneSettingsState ||
      (Module.norvaneSettingsState = { isStoring: false, isAgain: false });
  },

  norvane_page_store_settings__deps: ['$norvaneSettings'],
  norvane_page_store_settings: function () {
    // One write at a time; a change during one is written right after it.
    var state = norvaneSettings();
    if (state.isStoring) {
      state.isAgain = true;
      return;
    }
    state.isStoring = true;
    FS.syncfs(false, function (error) {
      state.isStoring = false;
      if (error) console.warn('The settings could not be stored:', error);
      if (state.isAgain) {
        state.isAgain = false;
        _norvane_page_store_settings();
      }
    });
  },
});
