// The browser build's WebXR layer (library_webxr.js, the bridge and the AR
// framework) in headless Chromium, on the probe page (build-probe.sh): with
// the emulated phone it offers "Enter AR", tracks the device in the game's
// frame, hits the floor and not a table, and hands the frames back to the
// page when the session ends; without AR it says the device has none.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { launchBrowser } from '../fixture.mjs';

import { installPhoneAR, loseTracking, orientationFrom, setDevicePose } from './phoneAR.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const probeDir = path.resolve(here, '../../../build/web-xr-probe');
const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };

// engine/ar/ARSessionState.h
const State = { Unsupported: 1, Ready: 5, SessionInitializing: 6, SessionTracking: 7 };

let server;
let address;
let browser;

before(async () => {
    if (!existsSync(path.join(probeDir, 'webxr_probe.js')) || process.env.NORVANE_REBUILD_PROBE) {
        execFileSync(path.join(here, 'build-probe.sh'), { stdio: 'inherit' });
    }
    server = createServer((request, response) => {
        const name = new URL(request.url, 'http://probe/').pathname.replace(/^\/+/, '') || 'index.html';
        const file = path.join(probeDir, path.basename(name));
        if (!existsSync(file)) {
            response.writeHead(404);
            response.end();
            return;
        }
        response.writeHead(200, { 'content-type': TYPES[path.extname(file)] ?? 'application/octet-stream' });
        response.end(readFileSync(file));
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    address = `http://127.0.0.1:${server.address().port}/`;
    browser = await launchBrowser();
});

after(async () => {
    await browser?.close();
    await new Promise((resolve) => server?.close(resolve));
});

const probe = (page) => page.evaluate(() => window.norvaneWebXRProbe);
const waitForState = (page, state) =>
    page.waitForFunction((s) => window.norvaneWebXRProbe?.state === s, state, { timeout: 10000 });
// Two frames of the session after now, so that the probe shows a moved device.
async function settle(page) {
    const from = (await probe(page)).sessionFrames;
    await page.waitForFunction((n) => window.norvaneWebXRProbe.sessionFrames >= n + 3, from);
    return probe(page);
}
const near = (actual, expected, tolerance, what) =>
    actual.forEach((value, i) =>
        assert.ok(Math.abs(value - expected[i]) <= tolerance, `${what}: ${actual} is not near ${expected}`));

test('with a phone that has AR: Enter AR, tracking in the game frame, the floor hit, the loop handed back', async () => {
    const page = await browser.newPage({ viewport: { width: 360, height: 640 } });
    try {
        await installPhoneAR(page, { room: 'living_room', position: [-1, 1.4, 1] });
        await page.goto(address);
        await waitForState(page, State.Ready);
        const button = page.locator('#norvane-enter-ar');
        assert.equal(await button.textContent(), 'Enter AR');
        await button.click();
        await waitForState(page, State.SessionTracking);
        assert.equal(await button.isVisible(), false);

        // WebXR's (x, y, z) is the game's (x, y, -z); its -z ahead the game's +z.
        await setDevicePose(page, [-1, 1.4, 1], orientationFrom(0, -45));
        let seen = await settle(page);
        near(seen.position, [-1, 1.4, -1], 1e-4, 'position');
        near(seen.forward, [0, -Math.SQRT1_2, Math.SQRT1_2], 1e-4, 'forward');
        assert.ok(seen.fieldOfView > 0.5 && seen.fieldOfView < 2, `field of view ${seen.fieldOfView}`);
        assert.ok(seen.hits > 0, 'no floor hit looking 45 degrees down');
        near(seen.hit, [-1, 0, 0.4], 0.1, 'floor hit');

        // Turned left by 90 degrees in WebXR: looking along -x in both.
        await setDevicePose(page, [-1, 1.4, 1], orientationFrom(90, -45));
        seen = await settle(page);
        near(seen.forward, [-Math.SQRT1_2, -Math.SQRT1_2, 0], 1e-4, 'turned forward');

        // Straight down over a low table (0.45 m, the session's nearest hit):
        // once level planes are known the hit is the floor beneath it.
        await setDevicePose(page, [1, 1.4, 0], orientationFrom(0, -90));
        seen = await settle(page);
        assert.ok(seen.planes > 0, 'no plane detected');
        assert.ok(seen.hits > 0, 'no hit straight down');
        near(seen.hit, [1, 0, 0], 0.1, 'the table taken for the floor');

        // Tracking lost: initialising again, the camera where it was.
        await loseTracking(page);
        await waitForState(page, State.SessionInitializing);
        seen = await settle(page);
        near(seen.position, [1, 1.4, 0], 1e-4, 'position while lost');
        assert.equal(seen.hits, 0, 'a hit while tracking is lost');
        await loseTracking(page, false);
        await waitForState(page, State.SessionTracking);

        // While the session runs the page's own loop waits.
        const pageFrames = seen.pageFrames;
        await settle(page);
        assert.equal((await probe(page)).pageFrames, pageFrames);

        // The player leaves the session: "Enter AR" again, the page's loop back.
        await page.evaluate(() => window.__phoneAR.endSession());
        await waitForState(page, State.Ready);
        await page.waitForFunction((n) => window.norvaneWebXRProbe.pageFrames > n + 2, pageFrames);
        assert.equal(await button.isVisible(), true);
    } finally {
        await page.close();
    }
});

test("the frames draw into the session layer's own framebuffer, as on a phone", async () => {
    const page = await browser.newPage({ viewport: { width: 360, height: 640 } });
    try {
        await installPhoneAR(page, { room: 'living_room', position: [-1, 1.4, 1], opaqueFramebuffer: true });
        await page.goto(address);
        await waitForState(page, State.Ready);
        assert.deepEqual(await page.evaluate(() => window.__phoneAR.opaquePixel()), null);
        await page.locator('#norvane-enter-ar').click();
        await waitForState(page, State.SessionTracking);
        await settle(page);
        // Red until drawn; the probe clears it transparent through the GL id
        // that the library gave the layer's framebuffer.
        assert.deepEqual(await page.evaluate(() => window.__phoneAR.opaquePixel()), [0, 0, 0, 0]);
    } finally {
        await page.close();
    }
});

test('a refused session: the camera denied offers Enter AR again, a missing AR is unsupported', async () => {
    for (const [refusal, state, isOffered] of [
        ['NotAllowedError', State.Ready, true],
        ['NotSupportedError', State.Unsupported, false],
    ]) {
        const page = await browser.newPage({ viewport: { width: 360, height: 640 } });
        try {
            await installPhoneAR(page, { room: 'living_room', refuseSession: refusal });
            await page.goto(address);
            await waitForState(page, State.Ready);
            await page.locator('#norvane-enter-ar').click();
            await page.waitForFunction((s) => window.norvaneWebXRProbe.state === s && window.norvaneWebXRProbe.pageFrames > 0, state);
            // The page's loop never stopped.
            const frames = (await probe(page)).pageFrames;
            await page.waitForFunction((n) => window.norvaneWebXRProbe.pageFrames > n + 2, frames);
            assert.equal(await page.locator('#norvane-enter-ar').isVisible(), isOffered, refusal);
        } finally {
            await page.close();
        }
    }
});

test('without immersive-ar the device is unsupported and nothing is offered', async () => {
    const page = await browser.newPage({ viewport: { width: 360, height: 640 } });
    try {
        await page.goto(address);
        await waitForState(page, State.Unsupported);
        assert.equal(await page.locator('#norvane-enter-ar').count(), 0);
    } finally {
        await page.close();
    }
});
