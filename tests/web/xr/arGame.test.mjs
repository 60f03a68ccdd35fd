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

import { launchBrowser, needsPage, PageAutomation, PORTRAIT, ROOT, startBridge, startServer, until } from '../fixture.mjs';
import { installPhoneAR, orientationFrom, readDeviceFrame, setDevicePose } from './phoneAR.mjs';

const SHOTS = path.join(ROOT, 'docs/screenshots/web');
const GAME_TIME = /^\d\d:\d\d$/;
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

async function openGame({ withAR }) {
    const context = await browser.newContext({ viewport: PORTRAIT, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
    const page = await context.newPage();
    const log = [];
    page.on('console', (message) => log.push(message.text()));
    page.on('pageerror', (error) => log.push(`page error: ${error.message}`));
    if (withAR) {
        // Where the player stands when the session starts: 1.4 m above open floor.
        await installPhoneAR(page, { room: 'living_room', position: [0.5, 1.4, 0.9] });
    }
    await page.goto(`${bridge.url}?automation=1`);
    await until('the page automation', () => page.evaluate(() => typeof window.norvaneAutomation === 'function'), 60000);
    return { context, page, log, automation: new PageAutomation(page) };
}

function driver(automation) {
    const value = async (body) => (await automation.request(body)).value;
    return {
        value,
        get: (p, property = 'text') => value({ cmd: 'get', path: p, property }),
        click: (p) => automation.request({ cmd: 'click', path: p }),
        type: (p, text) => automation.request({ cmd: 'type', path: p, text }),
        screen: () => value({ cmd: 'screen' }),
        state: () => value({ cmd: 'state' }),
        waitFor: (what, read, expected, ms = 30000) =>
            until(`${what} to be ${JSON.stringify(expected)}`, async () => (await read()) === expected || undefined, ms),
    };
}

// From the name to the waiting room of a new group for the demo event (12
// flags, 4 a run, 3 m x 3 m), as a player does it.
async function toWaitingRoom(game, playerName, groupName) {
    await game.type('Canvas/SettingsScreen/NameInput', playerName);
    await game.click('Canvas/SettingsScreen/ConfirmButton');
    await game.waitFor('the lobby', game.state, 'GroupConnectionState');
    await game.click('Canvas/HomeScreen/CreateGroupButton');
    await until('the events', async () => (await game.get('Canvas/CreateGroupScreen/EventDropdown', 'options')).length > 0);
    await game.type('Canvas/CreateGroupScreen/GroupNameInput', groupName);
    await game.click('Canvas/CreateGroupScreen/CreateButton');
    await game.waitFor('the group', game.screen, 'GameInfoScreen');
    await game.click('Canvas/GameInfoScreen/ContinueButton');
    await game.waitFor('the waiting room', game.screen, 'WaitingScreen');
}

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
    const { context, page, log, automation } = await openGame({ withAR: true });
    const game = driver(automation);
    try {
        await toWaitingRoom(game, 'Ada', 'Phones');
        await game.click('Canvas/WaitingScreen/PrepareButton');
        await game.waitFor('the AR warning', game.screen, 'ARWarningScreen');
        await game.click('Canvas/ARWarningScreen/AgreeButton');
        await game.waitFor('the area screen', game.screen, 'SelectAreaScreen');

        // The session needs the player's press on the page's button.
        const enter = page.locator('#norvane-enter-ar');
        await enter.waitFor({ state: 'visible', timeout: 15000 });
        await page.screenshot({ path: path.join(SHOTS, 'ar-enter.png') });
        await enter.click();
        await until('the AR session', () => page.evaluate(() => window.__phoneAR.hasSession()) || undefined, 15000);

        // Aim 45 degrees down at the floor 1.4 m ahead: WebXR (0.5, 0, -0.5),
        // the game's (0.5, 0, 0.5). The area follows the aim until confirmed.
        await setDevicePose(page, [0.5, 1.4, 0.9], orientationFrom(0, -45));
        await until('the area placed', async () => (await game.get('Canvas/SelectAreaScreen/ConfirmButton', 'active')) === true || undefined, 30000);
        await until('the floor under the aim', async () => {
            const seen = await readDeviceFrame(page);
            return seen.hits.length > 0 && Math.abs(seen.hits[0][1]) < 0.1 ? seen : undefined;
        });
        await page.waitForTimeout(300);
        await page.screenshot({ path: path.join(SHOTS, 'ar-area.png') });
        await game.click('Canvas/SelectAreaScreen/ConfirmButton');
        await game.waitFor('the corner walk', game.screen, 'CheckCornerScreen');

        // The corners of the 3 m square around (0.5, 0, 0.5), turned away from
        // the player (+z), each reached within 1 m of its post's top.
        const corners = [[-1, 0.5, -1], [-1, 0.5, 2], [2, 0.5, -1], [2, 0.5, 2]];
        for (const [i, corner] of corners.entries()) {
            await standAt(page, corner);
            await page.waitForTimeout(200);
            if (i === 1) await page.screenshot({ path: path.join(SHOTS, 'ar-corners.png') });
        }
        await game.waitFor('the area confirmation', game.screen, 'ConfirmAreaScreen', 15000);
        await game.click('Canvas/ConfirmAreaScreen/ConfirmButton');
        await game.waitFor('the countdown', game.state, 'WaitForGameStartState');

        // Runs of 4 flags until the group's 12 are gone: the phone held at
        // each flag's top until the next one shows.
        let runs = 0;
        let flagShot = false;
        while (runs < 5) {
            const state = await until('the next run', async () => {
                const now = await game.state();
                return now !== 'WaitForGameStartState' ? now : undefined;
            }, 30000);
            if (state !== 'GameplayState') break;
            ++runs;
            const deadline = Date.now() + 120000;
            while ((await game.state()) === 'GameplayState') {
                assert.ok(Date.now() < deadline, `run ${runs} did not end`);
                const flag = newestFlag((await automation.request({ cmd: 'log' })).lines);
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
        assert.equal(await game.state(), 'ChallengeFinishedState');
        assert.equal(await game.screen(), 'ChallengeFinishedScreen');
        assert.equal(await game.get('Canvas/ChallengeFinishedScreen/Success', 'active'), true);
        assert.match(await game.get('Canvas/ChallengeFinishedScreen/Success/SuccessText'), GAME_TIME);
        assert.equal(await game.get('Canvas/ChallengeFinishedScreen/Highscores/GroupResultWidget1/GroupNameText'), 'Phones');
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

test('a browser without AR says so and plays with the touch player', async () => {
    const { context, page, automation } = await openGame({ withAR: false });
    const game = driver(automation);
    try {
        const notice = page.locator('#norvane-no-ar');
        assert.match(await notice.textContent(), /This browser has no AR\./);
        await page.screenshot({ path: path.join(SHOTS, 'no-ar.png') });
        await toWaitingRoom(game, 'Bo', 'Walkers');
        await game.click('Canvas/WaitingScreen/PrepareButton');
        await game.waitFor('the AR warning', game.screen, 'ARWarningScreen');
        await game.click('Canvas/ARWarningScreen/AgreeButton');
        // The desktop's player lays the area at once: no session, no offer.
        await until('the area placed', async () => (await game.get('Canvas/SelectAreaScreen/ConfirmButton', 'active')) === true || undefined, 30000);
        assert.equal(await page.locator('#norvane-enter-ar').count(), 0);
    } finally {
        await context.close();
    }
});
