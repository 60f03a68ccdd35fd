// The emulated phone: a page's immersive-ar session sees the device where a
// test puts it, and its hit tests find the room's floor.
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { readFileSync } from 'node:fs';
import { after, before, test } from 'node:test';
import { launchBrowser } from '../fixture.mjs';

import { installPhoneAR, orientationFrom, readDeviceFrame, setDevicePose, waitForDeviceFrames } from './phoneAR.mjs';

const probePage = readFileSync(new URL('./probe.html', import.meta.url));
let server;
let address;
let browser;

before(async () => {
    server = createServer((request, response) => {
        response.writeHead(200, { 'content-type': 'text/html' });
        response.end(probePage);
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    address = `http://127.0.0.1:${server.address().port}/`;
    browser = await launchBrowser();
});

after(async () => {
    await browser?.close();
    await new Promise((resolve) => server?.close(resolve));
});

async function startSession() {
    const page = await browser.newPage({ viewport: { width: 360, height: 640 } });
    await installPhoneAR(page, { room: 'living_room', position: [0, 1.4, 0] });
    await page.goto(address);
    await page.waitForFunction(() => window.probe.supported !== null);
    assert.equal(await page.evaluate(() => window.probe.supported), true);
    await page.click('#enter');
    await page.waitForFunction(() => window.probe.started || window.probe.error);
    assert.equal(await page.evaluate(() => window.probe.error), null);
    await waitForDeviceFrames(page);
    return page;
}

const near = (actual, expected, tolerance, what) =>
    actual.forEach((value, i) =>
        assert.ok(Math.abs(value - expected[i]) <= tolerance, `${what}: ${actual} is not near ${expected}`));

test('the viewer pose follows the device as it moves and turns, as one view', async () => {
    const page = await startSession();
    try {
        let seen = await readDeviceFrame(page);
        near(seen.viewer.position, [0, 1.4, 0], 1e-5, 'start');
        assert.equal(await page.evaluate(() => window.probe.views), 1);
        const cases = [
            { position: [1, 1.3, -2], yaw: 0, pitch: 0 },
            { position: [-0.5, 1.5, 0.5], yaw: 90, pitch: -30 },
            { position: [0.25, 1.2, 1], yaw: -135, pitch: 10 },
        ];
        for (const { position, yaw, pitch } of cases) {
            const orientation = orientationFrom(yaw, pitch);
            await setDevicePose(page, position, orientation);
            await waitForDeviceFrames(page);
            seen = await readDeviceFrame(page);
            near(seen.viewer.position, position, 1e-5, `position at yaw ${yaw}`);
            // q and -q are the same turn
            const sign = Math.sign(seen.viewer.orientation[3] * orientation[3]) || 1;
            near(seen.viewer.orientation.map((v) => v * sign), orientation, 1e-5, `turn at yaw ${yaw}`);
        }
    } finally {
        await page.close();
    }
});

test('a device aiming at the floor hits it below its aim, and a table above the floor', async () => {
    const page = await startSession();
    try {
        // The living room's open floor lies around x = -1, z = 1; a table
        // stands around x = 0.5, z = 0.
        const cases = [
            { position: [-1, 1.4, 1], pitch: -90, floor: [-1, 0, 1] },
            { position: [-1, 1.4, 1], pitch: -45, floor: [-1, 0, 1 - 1.4] },
            { position: [1, 1.4, 0], pitch: -90, floor: [1, 0.45, 0] },
        ];
        for (const { position, pitch, floor } of cases) {
            await setDevicePose(page, position, orientationFrom(0, pitch));
            await waitForDeviceFrames(page, 3);
            const seen = await readDeviceFrame(page);
            assert.ok(seen.hits.length > 0, `no hit looking ${pitch} degrees down`);
            near(seen.hits[0], floor, 0.1, `surface below ${position} at pitch ${pitch}`);
        }
        assert.ok((await readDeviceFrame(page)).planes > 0, 'plane detection found no plane');
    } finally {
        await page.close();
    }
});
