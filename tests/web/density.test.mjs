// A high-density phone screen: the canvas draws at the screen's own pixels
// (up to 3 per CSS pixel) while the UI keeps its CSS layout, taps land where
// they did, and the text is rasterised at the real size, not magnified.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as web from './fixture.mjs';

function canvasSize(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('canvas');
    return { width: canvas.width, height: canvas.height,
      cssWidth: canvas.clientWidth, cssHeight: canvas.clientHeight };
  });
}

async function drawnAt(page, ratio) {
  await web.until(`a drawing buffer of ${ratio}× the CSS size`, async () => {
    const size = await canvasSize(page);
    return size.width === Math.floor(size.cssWidth * ratio) &&
      size.height === Math.floor(size.cssHeight * ratio);
  }, 10000);
}

// How many pixels wide a glyph's edge is, along the rows: 1 to 2 where the
// text was rasterised at the screen's pixels, about the magnification and
// more where a smaller picture of it was magnified (4.8 here at 3×).
async function edgeWidth(page, clip) {
  const png = (await page.screenshot({ clip })).toString('base64');
  return page.evaluate(async (data) => {
    const image = new Image();
    image.src = `data:image/png;base64,${data}`;
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = image.width;
    canvas.height = image.height;
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    const { data: rgba, width, height } = context.getImageData(0, 0, image.width, image.height);
    const light = [];
    for (let at = 0; at < rgba.length; at += 4) {
      light.push(0.299 * rgba[at] + 0.587 * rgba[at + 1] + 0.114 * rgba[at + 2]);
    }
    const lowest = Math.min(...light);
    const highest = Math.max(...light);
    const share = (value) => (value - lowest) / (highest - lowest);
    let between = 0;
    let crossings = 0;
    for (let y = 0; y < height; ++y) {
      for (let x = 0; x < width; ++x) {
        const here = share(light[y * width + x]);
        if (here > 0.1 && here < 0.9) ++between;
        if (x > 0 && (share(light[y * width + x - 1]) < 0.5) !== (here < 0.5)) ++crossings;
      }
    }
    return crossings > 0 ? between / crossings : Infinity;
  }, png);
}

test('a 3× screen: the buffer at the screen\'s pixels, taps where they were, sharp text', async () => {
  web.needsPage();
  const server = await web.startServer();
  const bridge = await web.startBridge(server.port);
  const browser = await web.launchBrowser();
  try {
    const opened = await web.openPage(browser, `${bridge.url}?automation=1`, web.PORTRAIT, null, 3);
    const player = new web.PagePlayer(opened);
    await drawnAt(opened.page, 3);

    // The layout stays in CSS pixels: the button fits the 390 px width.
    const [x, y, width, height] = await player.get('Canvas/SettingsScreen/ConfirmButton', 'rect');
    assert.ok(x >= 0 && x + width <= web.PORTRAIT.width, `the button at ${x} … ${x + width}`);
    // Inside the button, clear of its border: its label only.
    const top = web.PORTRAIT.height - (y + height);
    const clip = { x: x + width * 0.2, y: top + height * 0.3, width: width * 0.6, height: height * 0.4 };
    const edge = await edgeWidth(opened.page, clip);
    assert.ok(edge < 2.5, `the label's edges are ${edge.toFixed(2)} pixels wide`);

    await player.typeInto('Canvas/SettingsScreen/NameInput', 'Ada');
    await player.tap('Canvas/SettingsScreen/ConfirmButton');
    await player.waitFor('the lobby', web.STATE, 'GroupConnectionState');

    // The phone turned, then a new ratio (zoom, another screen), then one
    // beyond the bound: the buffer follows each.
    await opened.page.setViewportSize(web.LANDSCAPE);
    await drawnAt(opened.page, 3);
    const devtools = await opened.context.newCDPSession(opened.page);
    for (const [asked, drawn] of [[2, 2], [4, 3]]) {
      await devtools.send('Emulation.setDeviceMetricsOverride', {
        width: web.LANDSCAPE.width, height: web.LANDSCAPE.height, deviceScaleFactor: asked, mobile: true,
      });
      await drawnAt(opened.page, drawn);
    }
    await player.tap('Canvas/HomeScreen/CreateGroupButton');
    await player.waitFor('the new group', web.SCREEN, 'CreateGroupScreen');
  } finally {
    await browser.close();
    await bridge.stop();
    await server.stop();
  }
});
