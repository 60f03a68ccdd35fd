// What every browser test shares: the development server on a port the OS
// picks, the WebSocket bridge (websockify) in front of it that also serves
// the page, Debian's chromium driven by playwright-core, and the page's
// automation (window.norvaneAutomation) as JSON requests and replies.
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, existsSync } from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const HERE = path.dirname(fileURLToPath(import.meta.url));
export const ROOT = path.resolve(HERE, '../..');
export const PAGE_DIR = process.env.NORVANE_PAGE_DIR || path.join(ROOT, 'build/web/page');
export const BUILD_DIR = process.env.NORVANE_BUILD_DIR || path.join(ROOT, 'build/default');

// Waits until `test` returns a value (not undefined/false), polling.
export async function until(what, test, timeoutMs = 30000, everyMs = 100) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await test();
    if (value !== undefined && value !== false && value !== null) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, everyMs));
  }
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

function canConnect(port) {
  return new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1');
    socket.once('connect', () => { socket.destroy(); resolve(true); });
    socket.once('error', () => resolve(false));
  });
}

// A child process whose output is kept for the failure message.
class Child {
  // isGroup: the child leads a process group of its own, and stop() ends
  // the whole group (websockify serves each connection in a child process).
  constructor(name, command, args, environment = {}, isGroup = false) {
    this.name = name;
    this.output = '';
    this.isGroup = isGroup;
    this.process = spawn(command, args, {
      stdio: ['ignore', 'pipe', 'pipe'], env: { ...process.env, ...environment }, detached: isGroup,
    });
    this.exited = new Promise((resolve) => this.process.once('exit', resolve));
    for (const stream of [this.process.stdout, this.process.stderr]) {
      stream.on('data', (data) => { this.output += data.toString(); });
    }
  }
  async stop() {
    if (this.process.exitCode === null && this.process.signalCode === null) {
      if (this.isGroup) {
        process.kill(-this.process.pid, 'SIGTERM');
      } else {
        this.process.kill('SIGTERM');
      }
      await this.exited;
    } else if (this.isGroup) {
      try { process.kill(-this.process.pid, 'SIGTERM'); } catch { /* the group is gone */ }
    }
  }
}

// The development server with the demo event, on a port the OS picks.
export async function startServer() {
  const directory = mkdtempSync(path.join(os.tmpdir(), 'norvane-web-'));
  const server = new Child('devserver', path.join(BUILD_DIR, 'apps/norvane-devserver/norvane-devserver'),
    ['--port', '0', '--db', path.join(directory, 'devserver.db'), '--demo-event']);
  const address = await until('the development server', () => {
    const match = /listening on (\S+):(\d+)/.exec(server.output);
    if (server.process.exitCode !== null) throw new Error(`devserver exited: ${server.output}`);
    return match ? { host: match[1], port: Number(match[2]) } : undefined;
  });
  return {
    port: address.port,
    // What the server has logged so far.
    output: () => server.output,
    async stop() { await server.stop(); rmSync(directory, { recursive: true, force: true }); },
  };
}

// websockify serving the page and bridging its WebSocket to the server.
// start() again after stop() brings it back on the same port.
export async function startBridge(serverPort, port) {
  const bridgePort = port || await freePort();
  let child = null;
  const bridge = {
    port: bridgePort,
    url: `http://127.0.0.1:${bridgePort}/`,
    async start() {
      child = new Child('websockify', 'websockify',
        ['--web', PAGE_DIR, `127.0.0.1:${bridgePort}`, `127.0.0.1:${serverPort}`], {}, true);
      await until('the bridge', async () => {
        if (child.process.exitCode !== null) throw new Error(`websockify exited: ${child.output}`);
        return canConnect(bridgePort);
      });
    },
    async stop() { if (child) await child.stop(); child = null; },
  };
  await bridge.start();
  return bridge;
}

// A headless autoplay bot (norvane --autoplay) on the server, with its own
// settings file; its progress lines ("autoplay: …") are in `output`.
export function startBot(serverPort, args) {
  const directory = mkdtempSync(path.join(os.tmpdir(), 'norvane-bot-'));
  const settingsFile = path.join(directory, 'settings.json');
  const bot = new Child('bot', path.join(BUILD_DIR, 'apps/norvane/norvane'),
    ['--autoplay', '--server', `127.0.0.1:${serverPort}`, ...args],
    { NORVANE_SETTINGS_FILE: settingsFile });
  const stop = bot.stop.bind(bot);
  bot.stop = async () => { await stop(); rmSync(directory, { recursive: true, force: true }); };
  return bot;
}

export function chromiumPath() {
  if (process.env.NORVANE_CHROMIUM) return process.env.NORVANE_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('which', [name]).toString().trim();
    } catch { /* next */ }
  }
  throw new Error('no chromium on PATH (set NORVANE_CHROMIUM)');
}

export async function launchBrowser() {
  const args = ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    '--autoplay-policy=no-user-gesture-required'];
  // Chromium's sandbox refuses to run as root.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return chromium.launch({ executablePath: chromiumPath(), headless: true, args });
}

// A phone-sized page in portrait (or landscape), with touch.
export const PORTRAIT = { width: 390, height: 844 };
export const LANDSCAPE = { width: 844, height: 390 };

// Every WebSocket the page opens, counted in window.norvaneSocketsOpened.
export function countSockets() {
  const Original = window.WebSocket;
  window.norvaneSocketsOpened = 0;
  window.WebSocket = function (...args) {
    window.norvaneSocketsOpened += 1;
    return new Original(...args);
  };
  window.WebSocket.prototype = Original.prototype;
  Object.assign(window.WebSocket, { CONNECTING: 0, OPEN: 1, CLOSING: 2, CLOSED: 3 });
}

// `prepare(page)` runs before the page loads: init scripts (countSockets),
// an emulated AR device (xr/phoneAR.mjs). `scale` is the screen's device
// pixels per CSS pixel.
export async function openPage(browser, url, viewport = PORTRAIT, prepare = null, scale = 2) {
  const context = await browser.newContext({
    viewport, deviceScaleFactor: scale, isMobile: true, hasTouch: true,
  });
  const page = await context.newPage();
  if (prepare) await prepare(page);
  const log = [];
  page.on('console', (message) => log.push(message.text()));
  page.on('pageerror', (error) => log.push(`page error: ${error.message}`));
  await page.goto(url);
  try {
    await until('the page automation',
      () => page.evaluate(() => typeof window.norvaneAutomation === 'function'), 60000);
  } catch (error) {
    throw new Error(`${error.message}; the page said:\n${log.join('\n')}`);
  }
  const automation = new PageAutomation(page);
  return { context, page, log, automation };
}

// The automation's requests, as the headless game takes them on its stdin.
export class PageAutomation {
  constructor(page) { this.page = page; this.next = 1; }
  async request(body) {
    const id = this.next++;
    const line = await this.page.evaluate((text) => window.norvaneAutomation(text),
      JSON.stringify({ id, ...body }));
    const reply = JSON.parse(line);
    if (reply.ok === false) throw new Error(`${JSON.stringify(body)}: ${reply.error}`);
    return reply;
  }
}

export function needsPage() {
  if (!existsSync(path.join(PAGE_DIR, 'norvane.js'))) {
    throw new Error(`no page in ${PAGE_DIR}: run scripts/web.sh first`);
  }
}

// ---- playing through the page ------------------------------------------

export const SCREEN = { cmd: 'screen' };
// A won group's time on the results screen.
export const GROUP_TIME = /^\d\d:\d\d\.\d\d$/;
// The waiting room's count of removed flags, "12/12" once the group has won.
export const FLAGS_PATH = 'Canvas/WaitingScreen/TargetProgressText';
export const STATE = { cmd: 'state' };

// The game's own flow, driven through the page's automation (reads, waits,
// the player's pose) and its touch screen (every press of a button and
// every field typed into is a tap, the text comes through the phone's
// keyboard).
export class PagePlayer {
  constructor(opened) {
    this.page = opened.page;
    this.automation = opened.automation;
    this.log = opened.log;
  }

  request(body) { return this.automation.request(body); }
  async value(body) { return (await this.request(body)).value; }
  get(path, property = 'text') { return this.value({ cmd: 'get', path, property }); }

  async waitFor(what, body, expected, timeoutMs = 30000) {
    return until(`${what} (${JSON.stringify(body)} = ${JSON.stringify(expected)})`, async () => {
      const reply = await this.automation.page.evaluate((text) => window.norvaneAutomation(text),
        JSON.stringify(body));
      const parsed = JSON.parse(reply);
      return parsed.ok && JSON.stringify(parsed.value) === JSON.stringify(expected);
    }, timeoutMs, 50);
  }

  async waitForChange(body, unwanted, timeoutMs = 60000) {
    let seen;
    await until(`a change from ${JSON.stringify(unwanted)}`, async () => {
      seen = await this.value(body);
      return JSON.stringify(seen) !== JSON.stringify(unwanted);
    }, timeoutMs, 50);
    return seen;
  }

  // The middle of a widget, in the page's CSS pixels (the engine counts
  // rows from the bottom).
  async centreOf(path) {
    await this.waitFor(`${path} shown`, { cmd: 'get', path, property: 'active' }, true);
    const [x, y, width, height] = await this.get(path, 'rect');
    const viewport = this.page.viewportSize();
    return { x: x + width / 2, y: viewport.height - (y + height / 2) };
  }

  async tap(path) {
    await this.waitFor(`${path} operable`, { cmd: 'get', path, property: 'interactable' }, true);
    const { x, y } = await this.centreOf(path);
    await this.page.touchscreen.tap(x, y);
  }

  // A tap on the field brings up the phone's keyboard; the text is typed there.
  async typeInto(path, text) {
    await this.tap(path);
    await until('the on-screen keyboard', () => this.page.evaluate(
      () => document.activeElement !== null && document.activeElement.id === 'norvane-keyboard'));
    await this.page.keyboard.type(text);
    await this.waitFor(`${path} typed`, { cmd: 'get', path, property: 'value' }, text);
  }

  // Name, connect, a new group for the demo event, its waiting room.
  async createGroup(playerName, groupName) {
    await this.typeInto('Canvas/SettingsScreen/NameInput', playerName);
    await this.tap('Canvas/SettingsScreen/ConfirmButton');
    await this.waitFor('the lobby', STATE, 'GroupConnectionState');
    await this.tap('Canvas/HomeScreen/CreateGroupButton');
    await this.waitForChange({ cmd: 'get', path: 'Canvas/CreateGroupScreen/EventDropdown',
      property: 'options' }, []);
    await this.typeInto('Canvas/CreateGroupScreen/GroupNameInput', groupName);
    await this.tap('Canvas/CreateGroupScreen/CreateButton');
    await this.waitFor('the group', SCREEN, 'GameInfoScreen');
    await this.tap('Canvas/GameInfoScreen/ContinueButton');
    await this.waitFor('the waiting room', STATE, 'WaitForScanningState');
    const key = await this.get('Canvas/WaitingScreen/GroupKeyText');
    return key;
  }

  pose(position, forward = [0, 0, 1]) {
    return this.request({ cmd: 'pose', position, forward });
  }

  // The area a camera 8 m back aims at (x −1.5 … 1.5, z 0.5 … 3.5 for the
  // demo event's 3 m × 3 m), its four corners walked, confirmed.
  // onScreen(name), where given, runs on the corner walk (for pictures).
  async layArea(onScreen = async () => {}) {
    await this.tap('Canvas/WaitingScreen/PrepareButton');
    await this.waitFor('the AR warning', SCREEN, 'ARWarningScreen');
    await this.tap('Canvas/ARWarningScreen/AgreeButton');
    await this.waitFor('the area', { cmd: 'get', path: 'Canvas/SelectAreaScreen/ConfirmButton',
      property: 'active' }, true);
    await this.pose([0, 1.4, -6], [0, -1.4, 8]);
    await this.request({ cmd: 'step', frames: 2 });
    await this.tap('Canvas/SelectAreaScreen/ConfirmButton');
    await this.waitFor('the corner walk', SCREEN, 'CheckCornerScreen');
    await onScreen('corner-walk');
    for (const [x, z] of [[-1.5, 0.5], [-1.5, 3.5], [1.5, 0.5], [1.5, 3.5]]) {
      await this.pose([x, 1.2, z]);
      await this.request({ cmd: 'step', frames: 2 });
    }
    await this.waitFor('the area confirmed', SCREEN, 'ConfirmAreaScreen');
    await this.tap('Canvas/ConfirmAreaScreen/ConfirmButton');
    await this.waitFor('the start', STATE, 'WaitForGameStartState');
  }

  // Runs until the group's end: the phone held at each flag's top until
  // the next shows. Returns the number of runs.
  async runToTheEnd(onScreen = async () => {}) {
    const flagLine = /^\(([-0-9.]+), ([-0-9.]+), ([-0-9.]+)\), \(.*\)$/;
    let runs = 0;
    for (;;) {
      const state = await this.waitForChange(STATE, 'WaitForGameStartState', 120000);
      if (state !== 'GameplayState') return runs;
      ++runs;
      if (runs === 1) await onScreen('run');
      for (let attempt = 0; attempt < 400; ++attempt) {
        const lines = (await this.request({ cmd: 'log' })).lines || [];
        for (const line of lines) {
          const match = flagLine.exec(line.text || '');
          if (match) this.flag = [Number(match[1]), Number(match[2]), Number(match[3])];
        }
        if (this.flag) await this.pose(this.flag);
        await this.request({ cmd: 'step', frames: 8 });
        if (await this.value(STATE) !== 'GameplayState') break;
      }
      if (await this.value(STATE) === 'GameplayState') throw new Error(`run ${runs} did not end`);
      if (runs > 6) throw new Error('more runs than the event has');
    }
  }

  // The won results: a group time and every flag removed.
  async results() {
    await this.waitFor('the results', SCREEN, 'ChallengeFinishedScreen', 60000);
    return {
      isWon: await this.get('Canvas/ChallengeFinishedScreen/Success', 'active'),
      time: await this.get('Canvas/ChallengeFinishedScreen/Success/SuccessText'),
      firstGroup: await this.get(
        'Canvas/ChallengeFinishedScreen/Highscores/GroupResultWidget1/GroupNameText'),
    };
  }
}
