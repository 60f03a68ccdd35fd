// The device's clipboard: a copy from the game (engine/web/PageClipboard).
mergeInto(LibraryManager.library, {
  norvane_page_copy_text: function (text) {
    var value = UTF8ToString(text);
    var byCommand = function () {
      var area = document.createElement('textarea');
      area.value = value;
      area.style.cssText = 'position:fixed;left:-1000px;top:0;opacity:0;';
      document.body.appendChild(area);
      area.select();
      try { document.execCommand('copy'); } catch (e) { /* not allowed here */ }
      area.remove();
    };
    if (navigator.clipboard && navigator.clipboard.writeText) {
      navigator.clipboard.writeText(value).catch(byCommand);
    } else {
      byCommand();
    }
  },
});
