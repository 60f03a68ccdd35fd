// One player's whole game in the page, without AR: every button pressed and
// every field typed into by touch (the text through the phone's keyboard),
// the player moved to the corners and flags, to the won results.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as web from './fixture.mjs';

test('a solo game in the page, played by touch, reaches the won results', async () => {
  web.needsPage();
  const server = await web.startServer();
  const bridge = await web.startBridge(server.port);
  const browser = await web.launchBrowser();
  try {
    const player = new web.PagePlayer(await web.openPage(browser, `${bridge.url}?automation=1`));
    const key = await player.createGroup('Ada', 'Runners');
    assert.match(key, /\S/);
    await player.layArea();
    assert.equal(await player.runToTheEnd(), 3);
    const results = await player.results();
    assert.equal(results.isWon, true);
    assert.match(results.time, web.GROUP_TIME);
    assert.equal(results.firstGroup, 'Runners');
    assert.equal(await player.get(web.FLAGS_PATH), '12/12');
  } finally {
    await browser.close();
    await bridge.stop();
    await server.stop();
  }
});
