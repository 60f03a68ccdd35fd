// The CJK and emoji fonts are not in the page's start download: the page
// fetches one only once a text on screen needs it, draws the text with it,
// and a failed fetch leaves the text as it was, asked for once.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as web from './fixture.mjs';

const CJK = /\/fonts\/NotoSansCJK-Regular\.ttc$/;
const EMOJI = /\/fonts\/NotoColorEmoji\.ttf$/;

test('a CJK name fetches the CJK font and is drawn with it; a failed emoji fetch is not retried', async () => {
  web.needsPage();
  const server = await web.startServer();
  const bridge = await web.startBridge(server.port);
  const browser = await web.launchBrowser();
  try {
    const asked = [];
    let releaseCjk;
    const cjkHeld = new Promise((resolve) => { releaseCjk = resolve; });
    const opened = await web.openPage(browser, `${bridge.url}?automation=1`, web.PORTRAIT,
      async (page) => {
        page.on('request', (request) => asked.push(request.url()));
        await page.route(CJK, async (route) => { await cjkHeld; await route.continue(); });
        await page.route(EMOJI, (route) => route.abort());
      });
    const player = new web.PagePlayer(opened);
    const field = 'Canvas/SettingsScreen/NameInput';
    await player.request({ cmd: 'step', frames: 5 });
    assert.deepEqual(asked.filter((url) => CJK.test(url) || EMOJI.test(url)), [],
      'no late font at the start');

    await player.typeInto(field, 'Ada 山田 😀');
    await web.until('both fonts asked for', () =>
      asked.some((url) => CJK.test(url)) && asked.some((url) => EMOJI.test(url)));
    const [x, y, width, height] = await player.get(field, 'rect');
    const clip = { x, y: web.PORTRAIT.height - (y + height), width, height };
    // Away from the field, so that no caret blinks in the pictures.
    await opened.page.touchscreen.tap(5, 5);
    await player.request({ cmd: 'step', frames: 5 });
    const without = await opened.page.screenshot({ clip });
    releaseCjk();
    await web.until('the name drawn with the CJK font', async () =>
      !(await opened.page.screenshot({ clip })).equals(without), 20000, 250);

    // The page goes on: the failed emoji font is not asked for again.
    await player.tap('Canvas/SettingsScreen/ConfirmButton');
    await player.waitFor('the lobby', web.STATE, 'GroupConnectionState');
    await player.request({ cmd: 'step', frames: 30 });
    assert.equal(asked.filter((url) => EMOJI.test(url)).length, 1);
    assert.equal(asked.filter((url) => CJK.test(url)).length, 1);
  } finally {
    await browser.close();
    await bridge.stop();
    await server.stop();
  }
});
