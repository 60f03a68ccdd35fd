// Two players in one group: the page creates it, a headless autoplay bot
// joins by its key; both reach the same won results.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as web from './fixture.mjs';

test('the page and an autoplay bot play one group game to the same won results', async () => {
  web.needsPage();
  const server = await web.startServer();
  const bridge = await web.startBridge(server.port);
  const browser = await web.launchBrowser();
  let bot;
  try {
    const player = new web.PagePlayer(await web.openPage(browser, `${bridge.url}?automation=1`));
    const keyText = await player.createGroup('Ada', 'Pair');
    const key = keyText.replace(/^\W+/, '');
    bot = web.startBot(server.port, ['--group-key', key, '--name', 'Ben']);
    await player.waitFor('the second player', { cmd: 'get',
      path: 'Canvas/WaitingScreen/PlayerCountText', property: 'text' }, '2/4', 60000);
    await player.layArea();
    assert.ok(await player.runToTheEnd() >= 1);
    const results = await player.results();
    assert.equal(results.isWon, true);
    assert.match(results.time, web.GROUP_TIME);
    assert.equal(await player.get(web.FLAGS_PATH), '12/12');

    await web.until('the bot results', () => /autoplay: removed targets: /.test(bot.output) ||
      bot.process.exitCode !== null, 60000);
    assert.match(bot.output, new RegExp(`autoplay: group "Pair" key ${key}`));
    assert.equal((bot.output.match(/autoplay: group "/g) || []).length, 1,
      'the bot stayed in one group');
    assert.match(bot.output, new RegExp(`autoplay: group time: ${results.time}`));
    assert.match(bot.output, /autoplay: removed targets: 12\/12/);
  } finally {
    if (bot) await bot.stop();
    await browser.close();
    await bridge.stop();
    await server.stop();
  }
});
