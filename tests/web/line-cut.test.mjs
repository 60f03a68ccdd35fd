// The line cut once in the waiting room: the bridge stops (the page's
// WebSocket closes) and comes back on the same port; the page reconnects,
// rejoins its group and plays on to the won results.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as web from './fixture.mjs';

test('a page whose line is cut in the waiting room rejoins and wins', async () => {
  web.needsPage();
  const server = await web.startServer();
  const bridge = await web.startBridge(server.port);
  const browser = await web.launchBrowser();
  try {
    const opened = await web.openPage(browser, `${bridge.url}?automation=1`);
    const player = new web.PagePlayer(opened);
    const key = await player.createGroup('Ada', 'Cut');

    await bridge.stop();
    // The loss is seen: the page tries the bridge again while it is away.
    await web.until('the page trying again', () => opened.log.some(
      (line) => /WebSocket connection to .* failed/.test(line)), 30000);
    await bridge.start();
    await web.until('the rejoin', async () => {
      const state = await player.value(web.STATE);
      const shownKey = await player.get('Canvas/WaitingScreen/GroupKeyText').catch(() => null);
      const prepare = await player.get('Canvas/WaitingScreen/PrepareButton', 'interactable')
        .catch(() => false);
      return state === 'WaitForScanningState' && shownKey === key && prepare === true;
    }, 60000);

    await player.layArea();
    assert.equal(await player.runToTheEnd(), 3);
    const results = await player.results();
    assert.equal(results.isWon, true);
    assert.match(results.time, web.GROUP_TIME);
    assert.equal(await player.get(web.FLAGS_PATH), '12/12');
    assert.equal(results.firstGroup, 'Cut');
    assert.match(server.output(), / rejoined group /);
  } finally {
    await browser.close();
    await bridge.stop();
    await server.stop();
  }
});

// A phone back online or back in view may hold a line that died without a
// close: the page ends it and reconnects at once, and rejoins its group.
test('back online or back in view, the page reconnects at once and rejoins', async () => {
  web.needsPage();
  const server = await web.startServer();
  const bridge = await web.startBridge(server.port);
  const browser = await web.launchBrowser();
  try {
    const opened = await web.openPage(browser, `${bridge.url}?automation=1`, web.PORTRAIT,
      (page) => page.addInitScript(web.countSockets));
    const player = new web.PagePlayer(opened);
    const key = await player.createGroup('Ada', 'Back');
    const opens = () => opened.page.evaluate(() => window.norvaneSocketsOpened);
    const rejoins = () => (server.output().match(/ rejoined group /g) || []).length;
    for (const [what, dispatch] of [
      ['online', () => window.dispatchEvent(new Event('online'))],
      ['visible', () => document.dispatchEvent(new Event('visibilitychange'))],
    ]) {
      const before = await opens();
      const rejoinsBefore = rejoins();
      await opened.page.evaluate(dispatch);
      // At once, within the event's own handling: not after the client's
      // reconnect delay.
      assert.equal(await opens(), before + 1, `a new socket when ${what}`);
      await web.until(`the rejoin when ${what}`, async () => rejoins() > rejoinsBefore &&
        await player.value(web.STATE) === 'WaitForScanningState' &&
        await player.get('Canvas/WaitingScreen/GroupKeyText') === key &&
        await player.get('Canvas/WaitingScreen/PrepareButton', 'interactable'), 30000);
    }
  } finally {
    await browser.close();
    await bridge.stop();
    await server.stop();
  }
});
