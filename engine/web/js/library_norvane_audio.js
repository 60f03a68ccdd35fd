// Sound in a page: browsers start an audio context suspended until the
// user's first touch, click or key; SDL's audio output (SDL_emscriptenaudio)
// hands its context here to be resumed then.
mergeInto(LibraryManager.library, {
  $autoResumeAudioContext: function (context) {
    if (!context || context.state !== 'suspended') return;
    var resume = function () {
      context.resume();
      ['touchend', 'mousedown', 'keydown'].forEach(function (name) {
        document.removeEventListener(name, resume, true);
      });
    };
    ['touchend', 'mousedown', 'keydown'].forEach(function (name) {
      document.addEventListener(name, resume, true);
    });
  },

  // SDL's audio callback reaches C through dynCall from its own inline script.
  norvane_page_prepare_audio__deps: ['$autoResumeAudioContext', '$dynCall'],
  norvane_page_prepare_audio: function () {},
});
