// What the page keeps and reads: the settings of the last visit (IndexedDB)
// and the key of a join link (…#join=KEY) on the join screen.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as web from './fixture.mjs';

test('a join link fills in its key, and the name is kept for the next visit', async () => {
  web.needsPage();
  const server = await web.startServer();
  const bridge = await web.startBridge(server.port);
  const browser = await web.launchBrowser();
  try {
    const opened = await web.openPage(browser, `${bridge.url}?automation=1#join=MYS3M7`);
    const player = new web.PagePlayer(opened);
    await player.typeInto('Canvas/SettingsScreen/NameInput', 'Ada');
    await player.tap('Canvas/SettingsScreen/ConfirmButton');
    await player.waitFor('the lobby', web.STATE, 'GroupConnectionState');
    await player.tap('Canvas/HomeScreen/JoinGroupButton');
    await player.waitFor('the join screen', web.SCREEN, 'JoinGroupScreen');
    assert.equal(await player.get('Canvas/JoinGroupScreen/GroupKeyInput', 'value'), 'MYS3M7');

    // The settings reach IndexedDB within a few seconds; the next visit
    // (same browser, no join link) starts with the name.
    await web.until('the settings stored', () => opened.page.evaluate(() => new Promise((resolve) => {
      const request = indexedDB.open('/settings');
      request.onsuccess = () => {
        const names = Array.from(request.result.objectStoreNames);
        if (names.length === 0) { resolve(false); return; }
        const all = request.result.transaction(names[0]).objectStore(names[0]).getAllKeys();
        all.onsuccess = () => resolve(all.result.some((key) => String(key).endsWith('norvane.json')));
        all.onerror = () => resolve(false);
      };
      request.onerror = () => resolve(false);
    })), 20000, 250);
    await opened.page.goto(`${bridge.url}?automation=1`);
    await web.until('the page again', () => opened.page.evaluate(
      () => typeof window.norvaneAutomation === 'function'), 60000);
    const again = new web.PagePlayer({ ...opened, automation: new web.PageAutomation(opened.page) });
    await again.waitFor('the kept name',
      { cmd: 'get', path: 'Canvas/SettingsScreen/NameInput', property: 'value' }, 'Ada');
  } finally {
    await browser.close();
    await bridge.stop();
    await server.stop();
  }
});
