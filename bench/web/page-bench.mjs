// The page's figures in headless chromium here (SwiftShader's software
// WebGL2): its download size (gzip -9 of each file the page loads at start;
// the CJK and emoji fonts are not among them), the time from the page's
// start to its first drawn frame, and the main thread's time per frame
// (the page's own frame timing) on the home screen, in the waiting room and
// in a run. Usage: node bench/web/page-bench.mjs (after scripts/web.sh and
// the default build).
import { readdirSync, readFileSync, statSync } from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import * as web from '../../tests/web/fixture.mjs';

function pageFiles(directory, prefix = '') {
  return readdirSync(directory).flatMap((name) => {
    const file = path.join(directory, name);
    return statSync(file).isDirectory() ? pageFiles(file, `${prefix}${name}/`) : [[`${prefix}${name}`, file]];
  });
}

const rows = [];
let total = 0;
let totalRaw = 0;
// Fetched only once a text on screen needs them.
const LATE = /^fonts\/Noto(SansCJK-Regular\.ttc|ColorEmoji\.ttf)$/;
for (const [name, file] of pageFiles(web.PAGE_DIR)) {
  const bytes = readFileSync(file);
  const gzip = zlib.gzipSync(bytes, { level: 9 }).length;
  const isLate = LATE.test(name);
  if (!isLate) {
    total += gzip;
    totalRaw += bytes.length;
  }
  rows.push(`  ${name.padEnd(28)} ${String(bytes.length).padStart(10)} B  gzip ${String(gzip).padStart(9)} B${isLate ? '  (when a name needs it)' : ''}`);
}

const SAMPLE_MS = 3000;
async function perFrame(opened) {
  await opened.page.evaluate(() => window.norvaneFrameStats(true));
  await new Promise((resolve) => setTimeout(resolve, SAMPLE_MS));
  const stats = await opened.page.evaluate(() => window.norvaneFrameStats(true));
  return `${(stats.busyMs / Math.max(1, stats.frames)).toFixed(2)} ms/frame over ${stats.frames} frames ` +
    `(${stats.drawn} drawn, ${(stats.frames / (SAMPLE_MS / 1000)).toFixed(0)} frames/s)`;
}

const server = await web.startServer();
const bridge = await web.startBridge(server.port);
const browser = await web.launchBrowser();
try {
  const opened = await web.openPage(browser, `${bridge.url}?automation=1`);
  const player = new web.PagePlayer(opened);
  await web.until('the first drawn frame', () => opened.page.evaluate(
    () => window.norvaneFrameStats && window.norvaneFrameStats(false).firstDrawnMs));
  const firstDrawn = await opened.page.evaluate(() => window.norvaneFrameStats(false).firstDrawnMs);
  const home = await perFrame(opened);
  await player.createGroup('Ada', 'Bench');
  const waiting = await perFrame(opened);
  await player.layArea();
  await player.waitForChange(web.STATE, 'WaitForGameStartState', 120000);
  const run = await perFrame(opened);

  console.log('The page in headless chromium (SwiftShader WebGL2), 390 x 844 CSS px at 2x:');
  console.log(rows.join('\n'));
  console.log(`  download at start:   ${(total / 1048576).toFixed(2)} MiB gzip (${(totalRaw / 1048576).toFixed(2)} MiB raw)`);
  console.log(`  page start to first drawn frame: ${firstDrawn.toFixed(0)} ms`);
  console.log(`  main thread per frame, name screen: ${home}`);
  console.log(`  main thread per frame, waiting room: ${waiting}`);
  console.log(`  main thread per frame, in a run:     ${run}`);
} finally {
  await browser.close();
  await bridge.stop();
  await server.stop();
}
