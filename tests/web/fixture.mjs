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
  constructor(name, command, args) {
    this.name = name;
    this.output = '';
    this.process = spawn(command, args, { stdio: ['ignore', 'pipe', 'pipe'] });
    this.exited = new Promise((resolve) => this.process.once('exit', resolve));
    for (const stream of [this.process.stdout, this.process.stderr]) {
      stream.on('data', (data) => { this.output += data.toString(); });
    }
  }
  async stop() {
    if (this.process.exitCode === null && this.process.signalCode === null) {
      this.process.kill('SIGTERM');
      await this.exited;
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
        ['--web', PAGE_DIR, `127.0.0.1:${bridgePort}`, `127.0.0.1:${serverPort}`]);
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

export async function openPage(browser, url, viewport = PORTRAIT) {
  const context = await browser.newContext({
    viewport, deviceScaleFactor: 2, isMobile: true, hasTouch: true,
  });
  const page = await context.newPage();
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
