// The page's screens through one solo game, each in portrait and landscape
// (the layout follows the resized page), into docs/screenshots/web/.
// Usage: node tests/web/screenshots.mjs (after scripts/web.sh)
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import * as web from './fixture.mjs';

const OUT = path.join(web.ROOT, 'docs/screenshots/web');
mkdirSync(OUT, { recursive: true });
web.needsPage();
const server = await web.startServer();
const bridge = await web.startBridge(server.port);
const browser = await web.launchBrowser();
try {
  const opened = await web.openPage(browser, `${bridge.url}?automation=1`);
  const player = new web.PagePlayer(opened);
  const shoot = async (name) => {
    for (const [orientation, viewport] of [['landscape', web.LANDSCAPE], ['portrait', web.PORTRAIT]]) {
      await opened.page.setViewportSize(viewport);
      await player.request({ cmd: 'step', frames: 10 });
      await opened.page.screenshot({ path: path.join(OUT, `${name}-${orientation}.png`), scale: 'css' });
    }
    console.log(`screenshots: ${name}`);
  };
  await player.request({ cmd: 'step', frames: 10 });
  await shoot('name');
  await player.typeInto('Canvas/SettingsScreen/NameInput', 'Ada');
  await player.tap('Canvas/SettingsScreen/ConfirmButton');
  await player.waitFor('the lobby', web.STATE, 'GroupConnectionState');
  await shoot('home');
  await player.tap('Canvas/HomeScreen/CreateGroupButton');
  await player.waitForChange({ cmd: 'get', path: 'Canvas/CreateGroupScreen/EventDropdown',
    property: 'options' }, []);
  await player.typeInto('Canvas/CreateGroupScreen/GroupNameInput', 'Runners');
  await player.tap('Canvas/CreateGroupScreen/CreateButton');
  await player.waitFor('the group', web.SCREEN, 'GameInfoScreen');
  await player.tap('Canvas/GameInfoScreen/ContinueButton');
  await player.waitFor('the waiting room', web.STATE, 'WaitForScanningState');
  await shoot('waiting-room');
  await player.layArea(shoot);
  await player.runToTheEnd(shoot);
  await player.results();
  await shoot('results');
} finally {
  await browser.close();
  await bridge.stop();
  await server.stop();
}
