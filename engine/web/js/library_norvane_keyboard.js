// The phone's on-screen keyboard: a hidden text input that takes the focus
// while the game's input field has it. What is typed there goes to the
// engine as text; the keys that edit (Backspace, Enter, Tab) as keys.
mergeInto(LibraryManager.library, {
  $norvaneKeyboard: function () {
    return Module.norvaneKeyboardState || (Module.norvaneKeyboardState = { input: null });
  },

  $norvaneKeyboardInput__deps: ['$norvaneKeyboard', '$norvaneNewText'],
  $norvaneKeyboardInput: function () {
    var state = norvaneKeyboard();
    if (state.input !== null) return state.input;
    var input = document.createElement('input');
    input.type = 'text';
    input.id = 'norvane-keyboard';
    input.autocomplete = 'off';
    input.setAttribute('autocapitalize', 'off');
    input.setAttribute('autocorrect', 'off');
    input.setAttribute('aria-hidden', 'true');
    input.style.cssText = 'position:fixed;left:0;bottom:0;width:1px;height:1px;opacity:0;' +
      'border:0;padding:0;font-size:16px;';
    input.addEventListener('input', function (event) {
      if (event.inputType === 'deleteContentBackward') {
        _norvane_on_key_typed(8);
      } else if (input.value !== '') {
        var text = norvaneNewText(input.value);
        _norvane_on_text_typed(text);
        _free(text);
      }
      input.value = '';
    });
    input.addEventListener('keydown', function (event) {
      // Keys without text; SDL must not see them twice.
      var codes = { Backspace: 8, Tab: 9, Enter: 13, Escape: 27, ArrowLeft: 37, ArrowRight: 39,
        Home: 36, End: 35, Delete: 46 };
      var code = codes[event.key];
      event.stopPropagation();
      if (code !== undefined) {
        event.preventDefault();
        _norvane_on_key_typed(code);
      }
    });
    input.addEventListener('keyup', function (event) { event.stopPropagation(); });
    input.addEventListener('keypress', function (event) { event.stopPropagation(); });
    document.body.appendChild(input);
    state.input = input;
    return input;
  },

  norvane_page_show_keyboard__deps: ['$norvaneKeyboardInput'],
  norvane_page_show_keyboard: function (isShown) {
    var input = norvaneKeyboardInput();
    if (isShown) {
      if (document.activeElement !== input) input.focus({ preventScroll: true });
    } else if (document.activeElement === input) {
      input.blur();
    }
  },
});
