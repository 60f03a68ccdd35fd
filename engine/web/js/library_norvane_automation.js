// The automation in a page: window.norvaneAutomation(request) sends one
// JSON request line and resolves with its reply line. Offered only when the
// page's address asks for it (?automation=1).
mergeInto(LibraryManager.library, {
  $norvaneAutomationRequests: function () {
    return Module.norvaneAutomationState ||
      (Module.norvaneAutomationState = { next: 1, pending: {} });
  },

  norvane_page_offer_automation__deps: ['$norvaneAutomationRequests', '$norvaneNewText'],
  norvane_page_offer_automation: function () {
    window.norvaneAutomation = function (request) {
      var line = typeof request === 'string' ? request : JSON.stringify(request);
      return new Promise(function (resolve) {
        var id = norvaneAutomationRequests().next++;
        norvaneAutomationRequests().pending[id] = resolve;
        var text = norvaneNewText(line);
        _norvane_on_automation_request(id, text);
        _free(text);
      });
    };
  },

  norvane_page_automation_reply__deps: ['$norvaneAutomationRequests'],
  norvane_page_automation_reply: function (id, line) {
    var pending = norvaneAutomationRequests().pending;
    var resolve = pending[id];
    if (resolve === undefined) return;
    delete pending[id];
    resolve(UTF8ToString(line));
  },
});
