// One solo game in the page on the emulated AR phone, against the
// development server through the bridge: the player presses "Enter AR",
// aims the phone at the living room's floor to lay the 3 m x 3 m area, walks
// its four corners and then to every flag until the group has won. Also the
// page on a browser without AR: it says so and offers the touch player.
//
// The game's world is WebXR's with z mirrored (engine/ar/WebXRConversion.h):
// a game point (x, y, z) is where the device stands at WebXR (x, y, -z).
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { GROUP_TIME, launchBrowser, needsPage, openPage, PagePlayer, PORTRAIT, ROOT, startBridge, startServer, until } from '../fixture.mjs';
import { installPhoneAR, loseTracking, orientationFrom, readDeviceFrame, setDevicePose } from './phoneAR.mjs';

const SHOTS = path.join(ROOT, 'docs/screenshots/web');
// engine/ar/ARSessionState.h
const TRACKING = 7;

let server;
let bridge;
let browser;

before(async () => {
    needsPage();
    mkdirSync(SHOTS, { recursive: true });
    server = await startServer();
    bridge = await startBridge(server.port);
    browser = await launchBrowser();
});

after(async () => {
    await browser?.close();
    await bridge?.stop();
    await server?.stop();
});

// The device at a game-world point, level and facing the game's +z.
const standAt = (page, [x, y, z]) => setDevicePose(page, [x, y, -z], orientationFrom(0, 0));

// The top of the newest flag in the log's lines: "(x, y, z), (pole scale)".
function newestFlag(lines) {
    let newest = null;
    for (const { text } of lines) {
        const match = /^\(([-0-9.]+), ([-0-9.]+), ([-0-9.]+)\), \(.*\)$/.exec(text ?? '');
        if (match) newest = match.slice(1, 4).map(Number);
    }
    return newest;
}

test('a solo game on the emulated AR phone: Enter AR, the area on the floor, the corners, every flag, the won results', async () => {
    // The player stands 1.4 m above open floor when the session starts.
    const opened = await openPage(browser, `${bridge.url}?automation=1`, PORTRAIT, (page) =>
        installPhoneAR(page, { room: 'living_room', position: [0.5, 1.4, 0.9] }));
    const { context, page, log } = opened;
    const player = new PagePlayer(opened);
    const click = (p) => player.request({ cmd: 'click', path: p });
    const screen = { cmd: 'screen' };
    const state = { cmd: 'state' };
    try {
        await player.createGroup('Ada', 'Phones');
        await player.tap('Canvas/WaitingScreen/PrepareButton');
        await player.waitFor('the AR warning', screen, 'ARWarningScreen');
        await player.tap('Canvas/ARWarningScreen/AgreeButton');
        await player.waitFor('the area screen', screen, 'SelectAreaScreen');

        // The session needs the player's press on the page's button.
        const enter = page.locator('#norvane-enter-ar');
        await enter.waitFor({ state: 'visible', timeout: 15000 });
        await page.screenshot({ path: path.join(SHOTS, 'ar-enter.png') });
        await enter.click();
        await until('the AR session', () => page.evaluate(() => window.__phoneAR.hasSession()) || undefined, 15000);

        // Aim 45 degrees down at the floor 1.4 m ahead: WebXR (0.5, 0, -0.5),
        // the game's (0.5, 0, 0.5). The area follows the aim until confirmed.
        await setDevicePose(page, [0.5, 1.4, 0.9], orientationFrom(0, -45));
        await player.waitFor('the area placed', { cmd: 'get', path: 'Canvas/SelectAreaScreen/ConfirmButton', property: 'active' }, true);
        await until('the floor under the aim', async () => {
            const seen = await readDeviceFrame(page);
            return seen.hits.length > 0 && Math.abs(seen.hits[0][1]) < 0.1 ? seen : undefined;
        });
        await page.waitForTimeout(300);
        await page.screenshot({ path: path.join(SHOTS, 'ar-area.png') });
        // On the phone the session's screen taps reach the game as pointer
        // events; the emulator has none, so the automation presses.
        await click('Canvas/SelectAreaScreen/ConfirmButton');
        await player.waitFor('the corner walk', screen, 'CheckCornerScreen');

        // The corners of the 3 m square around (0.5, 0, 0.5), turned away from
        // the player (+z), each reached within 1 m of its post's top.
        const corners = [[-1, 0.5, -1], [-1, 0.5, 2], [2, 0.5, -1], [2, 0.5, 2]];
        // Tracking lost on the way: the game's hint, gone when it is back.
        const trackingHint = { cmd: 'get', path: 'Canvas/GuidanceOverlay/TrackingPanel', property: 'active' };
        await loseTracking(page);
        await player.waitFor('the tracking hint', trackingHint, true, 10000);
        await page.screenshot({ path: path.join(SHOTS, 'ar-tracking-lost.png') });
        await loseTracking(page, false);
        await player.waitFor('the hint gone', trackingHint, false, 10000);
        for (const [i, corner] of corners.entries()) {
            await standAt(page, corner);
            await page.waitForTimeout(200);
            if (i === 1) await page.screenshot({ path: path.join(SHOTS, 'ar-corners.png') });
        }
        await player.waitFor('the area confirmation', screen, 'ConfirmAreaScreen', 15000);
        await click('Canvas/ConfirmAreaScreen/ConfirmButton');
        await player.waitFor('the countdown', state, 'WaitForGameStartState');

        // Runs of 4 flags until the group's 12 are gone: the phone held at
        // each flag's top until the next one shows.
        let runs = 0;
        let flagShot = false;
        let lastFlag = null;
        while (runs < 5) {
            const now = await player.waitForChange(state, 'WaitForGameStartState', 60000);
            if (now !== 'GameplayState') break;
            ++runs;
            const deadline = Date.now() + 120000;
            while ((await player.value(state)) === 'GameplayState') {
                assert.ok(Date.now() < deadline, `run ${runs} did not end`);
                const flag = newestFlag((await player.request({ cmd: 'log' })).lines ?? []) ?? lastFlag;
                lastFlag = flag;
                if (flag) {
                    if (!flagShot) {
                        // From a step back, so that the flag stands in view.
                        await setDevicePose(page, [flag[0], 1.4, -(flag[2] - 1.5)], orientationFrom(0, -20));
                        await page.waitForTimeout(300);
                        await page.screenshot({ path: path.join(SHOTS, 'ar-run.png') });
                        flagShot = true;
                    }
                    await standAt(page, flag);
                }
                await page.waitForTimeout(150);
            }
        }
        assert.equal(runs, 3);
        const results = await player.results();
        assert.equal(results.isWon, true);
        assert.match(results.time, GROUP_TIME);
        assert.equal(results.firstGroup, 'Phones');
        // Tracked all along, in the session's own frames.
        assert.ok((await readDeviceFrame(page)).frames > 100);
        await page.screenshot({ path: path.join(SHOTS, 'ar-results.png') });
    } catch (error) {
        error.message += `\nthe page said:\n${log.slice(-40).join('\n')}`;
        throw error;
    } finally {
        await context.close();
    }
});

test("on a phone's own layer framebuffer the game draws the AR screens there", async () => {
    const opened = await openPage(browser, `${bridge.url}?automation=1`, PORTRAIT, (page) =>
        installPhoneAR(page, { room: 'living_room', position: [0.5, 1.4, 0.9], opaqueFramebuffer: true }));
    const { context, page } = opened;
    const player = new PagePlayer(opened);
    try {
        await player.createGroup('Cy', 'Layers');
        await player.tap('Canvas/WaitingScreen/PrepareButton');
        await player.waitFor('the AR warning', { cmd: 'screen' }, 'ARWarningScreen');
        await player.tap('Canvas/ARWarningScreen/AgreeButton');
        await page.locator('#norvane-enter-ar').click();
        await setDevicePose(page, [0.5, 1.4, 0.9], orientationFrom(0, -45));
        await player.waitFor('the area placed', { cmd: 'get', path: 'Canvas/SelectAreaScreen/ConfirmButton', property: 'active' }, true);
        // The layer's framebuffer starts opaque red; the game's frame, drawn
        // into it, leaves the camera image (transparent) or its own pixels.
        await until('a frame in the layer', async () => {
            const [r, g, b, a] = await page.evaluate(() => window.__phoneAR.opaquePixel());
            return !(r === 255 && g === 0 && b === 0 && a === 255) || undefined;
        }, 10000);
    } finally {
        await context.close();
    }
});

test('a phone whose AR turns out missing is offered the way home', async () => {
    const opened = await openPage(browser, `${bridge.url}?automation=1`, PORTRAIT, (page) =>
        installPhoneAR(page, { room: 'living_room', refuseSession: 'NotSupportedError' }));
    const { context, page } = opened;
    const player = new PagePlayer(opened);
    try {
        await player.createGroup('Di', 'Refused');
        await player.tap('Canvas/WaitingScreen/PrepareButton');
        await player.waitFor('the AR warning', { cmd: 'screen' }, 'ARWarningScreen');
        await player.tap('Canvas/ARWarningScreen/AgreeButton');
        await page.locator('#norvane-enter-ar').click();
        await player.waitFor('the AR unavailable notice', { cmd: 'get', path: 'Canvas/SelectAreaScreen/ARUnavailable', property: 'active' }, true, 15000);
        await player.tap('Canvas/SelectAreaScreen/ARUnavailable/BackButton');
        await player.waitFor('home', { cmd: 'screen' }, 'HomeScreen', 15000);
    } finally {
        await context.close();
    }
});

test('a browser without AR says so and offers the touch player over the view', async () => {
    const opened = await openPage(browser, `${bridge.url}?automation=1`);
    const { context, page } = opened;
    const player = new PagePlayer(opened);
    try {
        assert.match(await page.locator('#norvane-no-ar').textContent(), /This browser has no AR\./);
        await page.screenshot({ path: path.join(SHOTS, 'no-ar.png') });
        // The controls stay off the screens that cover the view.
        assert.equal(await page.locator('#norvane-touch-player').isVisible(), false);
        await player.createGroup('Bo', 'Walkers');
        await player.tap('Canvas/WaitingScreen/PrepareButton');
        await player.waitFor('the AR warning', { cmd: 'screen' }, 'ARWarningScreen');
        await player.tap('Canvas/ARWarningScreen/AgreeButton');
        await player.waitFor('the area placed', { cmd: 'get', path: 'Canvas/SelectAreaScreen/ConfirmButton', property: 'active' }, true);
        assert.equal(await page.locator('#norvane-enter-ar').count(), 0);
        const controls = page.locator('#norvane-touch-player');
        await controls.waitFor({ state: 'visible' });
        await page.screenshot({ path: path.join(SHOTS, 'touch-player.png') });
        for (const name of ['Walk forward', 'Walk back', 'Walk left', 'Walk right']) {
            assert.equal(await page.getByRole('button', { name }).isVisible(), true, name);
        }
        // The height slider pushed up holds the phone higher: the keyboard
        // player's own height, shown on screen as it changes.
        const heightText = 'Canvas/GuidanceOverlay/HeightPanel/HeightText';
        await page.evaluate(() => {
            const slider = document.getElementById('norvane-touch-height');
            slider.value = '1';
            slider.dispatchEvent(new Event('input', { bubbles: true }));
        });
        await player.waitFor('the height shown', { cmd: 'get', path: heightText, property: 'active' }, true, 10000);
        await page.waitForTimeout(500);
        const raised = await player.get(heightText);
        await page.evaluate(() => document.getElementById('norvane-touch-height').dispatchEvent(new Event('change', { bubbles: true })));
        const metres = Number((/([0-9]+[.,][0-9]+)/.exec(raised) ?? [])[1]?.replace(',', '.'));
        assert.ok(metres > 1.45, `the phone's height after raising it: ${raised}`);
    } finally {
        await context.close();
    }
});
