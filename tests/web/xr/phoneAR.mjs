// The emulated phone AR device of the real-browser suite: the WebXR
// emulation runtime (iwer) in place of Chromium's own navigator.xr, a phone
// profile (immersive-ar, hit-test, local-floor, plane-detection, a camera
// image behind the page, screen taps, one view), and a room of real floors
// and furniture with planes (@iwer/sem, from the rooms the package ships, so
// nothing is fetched). A test moves and turns the device with setDevicePose
// and reads what the page's session saw with readDeviceFrame.
//
// Coordinates here are WebXR's: metres, y up, right-handed, a device with no
// turn looks along -z. The room's floor is at y = 0 of the local-floor space.

import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';

const require = createRequire(import.meta.url);

// The rooms that @iwer/sem ships, by name.
export const ROOMS = ['office_small', 'office_large', 'meeting_room', 'living_room', 'music_room'];

function packageFile(packageName, relative) {
    const manifest = require.resolve(`${packageName}/package.json`);
    return path.join(path.dirname(manifest), relative);
}

// Runs in the page before any of its scripts, on every navigation.
function setUpDevice({ roomJson, profile, options }) {
    const { XRDevice } = window.IWER;
    const device = new XRDevice(profile, {
        stereoEnabled: false,
        fovy: options.fovy,
    });
    // Chromium has its own navigator.xr (without an AR device here): replace it.
    device.installRuntime({ forceInstall: true });
    device.installSEM(window.IWER_SEM.SyntheticEnvironmentModule);
    device.sem.loadEnvironment(JSON.parse(roomJson));
    device.controlMode = 'programmatic';
    // A session refused with this error's name (a device whose AR turns out
    // to be missing: NotSupportedError; the camera denied: NotAllowedError).
    if (options.refuseSession) {
        navigator.xr.requestSession = () => Promise.reject(new DOMException('refused by the test', options.refuseSession));
    }
    device.position.set(...options.position);

    // A phone shows one view: the runtime hands immersive sessions a pair
    // (the second one zero-wide when not in stereo), so the page gets the
    // first only. Every viewer pose the page asks for is also kept, with
    // the hits of its hit-test sources in the same reference space, for
    // the test to read.
    const seen = { frames: 0, viewer: null, hits: [], planes: 0, isLost: false };
    let pageSpace = null;
    const frameClass = window.XRFrame;
    const getViewerPose = frameClass.prototype.getViewerPose;
    frameClass.prototype.getViewerPose = function (space) {
        // A phone that has lost tracking gives no viewer pose.
        const pose = seen.isLost ? null : getViewerPose.call(this, space);
        pageSpace = space;
        seen.frames += 1;
        seen.planes = this.detectedPlanes ? this.detectedPlanes.size : 0;
        if (!pose) {
            seen.viewer = null;
            return pose;
        }
        const { position: p, orientation: q } = pose.transform;
        seen.viewer = { position: [p.x, p.y, p.z], orientation: [q.x, q.y, q.z, q.w], emulatedPosition: pose.emulatedPosition };
        return new window.IWER.XRViewerPose(pose.transform, [pose.views[0]], pose.emulatedPosition);
    };
    const getHitTestResults = frameClass.prototype.getHitTestResults;
    frameClass.prototype.getHitTestResults = function (source) {
        const results = getHitTestResults.call(this, source);
        seen.hits = results
            .map((result) => (pageSpace ? result.getPose(pageSpace) : null))
            .filter((pose) => pose)
            .map(({ transform: { position: p } }) => [p.x, p.y, p.z]);
        return results;
    };

    // A phone's session hands the page an opaque framebuffer of its own
    // (the runtime here draws into the canvas, framebuffer null): with
    // opaqueFramebuffer the layer gets one, filled opaque red, so a test can
    // read whether the page drew into it.
    let opaque = null;
    if (options.opaqueFramebuffer) {
        Object.defineProperty(window.XRWebGLLayer.prototype, 'framebuffer', {
            configurable: true,
            get() {
                if (opaque === null || opaque.gl !== this.context) {
                    const gl = this.context;
                    const framebuffer = gl.createFramebuffer();
                    const colour = gl.createRenderbuffer();
                    gl.bindRenderbuffer(gl.RENDERBUFFER, colour);
                    gl.renderbufferStorage(gl.RENDERBUFFER, gl.RGBA8, gl.drawingBufferWidth, gl.drawingBufferHeight);
                    gl.bindFramebuffer(gl.FRAMEBUFFER, framebuffer);
                    gl.framebufferRenderbuffer(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.RENDERBUFFER, colour);
                    gl.clearColor(1, 0, 0, 1);
                    gl.clear(gl.COLOR_BUFFER_BIT);
                    gl.bindFramebuffer(gl.FRAMEBUFFER, null);
                    opaque = { gl, framebuffer };
                }
                return opaque.framebuffer;
            },
        });
    }

    window.__phoneAR = {
        // The centre pixel (r, g, b, a; 0 … 255) of the layer's own
        // framebuffer; none without opaqueFramebuffer.
        opaquePixel() {
            if (opaque === null) return null;
            const { gl, framebuffer } = opaque;
            const pixel = new Uint8Array(4);
            gl.bindFramebuffer(gl.FRAMEBUFFER, framebuffer);
            gl.readPixels(gl.drawingBufferWidth >> 1, gl.drawingBufferHeight >> 1, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
            return Array.from(pixel);
        },
        device,
        seen,
        setPose(position, orientation) {
            device.position.set(...position);
            device.quaternion.set(...orientation);
            device.notifyStateChange();
        },
        loseTracking(isLost) {
            seen.isLost = isLost;
        },
        hasSession() {
            return device.activeSession !== undefined;
        },
        endSession() {
            return device.activeSession?.end();
        },
    };
}

// A phone that runs AR through the browser: no controllers, taps on the
// screen as its input, one view, the camera image behind the page.
export const PHONE_AR_PROFILE = {
    name: 'Emulated AR phone',
    controllerConfig: undefined,
    supportedSessionModes: ['inline', 'immersive-ar'],
    supportedFeatures: ['viewer', 'local', 'local-floor', 'hit-test', 'plane-detection', 'anchors', 'dom-overlay'],
    supportedFrameRates: [60],
    isSystemKeyboardSupported: false,
    internalNominalFrameRate: 60,
    environmentBlendModes: { 'immersive-ar': 'alpha-blend' },
    interactionMode: 'screen-space',
    userAgent:
        'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/126.0.0.0 Mobile Safari/537.36',
};

// Installs the emulated phone into `page` (a playwright Page, before it is
// navigated). `room` is one of ROOMS; the device starts at `position`
// (local-floor metres) with no turn; `fovy` is the camera's vertical field
// of view in radians; `opaqueFramebuffer` gives the session's layer a
// framebuffer of its own, as a phone's has (read with opaquePixel);
// `refuseSession` (an error name) makes every requestSession fail so.
export async function installPhoneAR(
    page,
    { room = 'office_small', position = [0, 1.4, 0], fovy = 1.1, opaqueFramebuffer = false, refuseSession = null } = {},
) {
    if (!ROOMS.includes(room)) {
        throw new Error(`unknown room "${room}"; the package ships ${ROOMS.join(', ')}`);
    }
    const roomJson = readFileSync(packageFile('@iwer/sem', `captures/${room}.json`), 'utf8');
    await page.addInitScript({ path: packageFile('iwer', 'build/iwer.min.js') });
    await page.addInitScript({ path: packageFile('@iwer/sem', 'build/iwer-sem.min.js') });
    await page.addInitScript(setUpDevice, { roomJson, profile: PHONE_AR_PROFILE, options: { position, fovy, opaqueFramebuffer, refuseSession } });
}

// The rotation (x, y, z, w) of a device turned by `yawDegrees` to the left
// about +y and then tilted by `pitchDegrees` up (negative: looking down),
// WebXR's convention.
export function orientationFrom(yawDegrees, pitchDegrees = 0) {
    const yaw = (yawDegrees * Math.PI) / 180;
    const pitch = (pitchDegrees * Math.PI) / 180;
    const qy = [0, Math.sin(yaw / 2), 0, Math.cos(yaw / 2)];
    const qx = [Math.sin(pitch / 2), 0, 0, Math.cos(pitch / 2)];
    // qy * qx
    return [
        qy[3] * qx[0] + qy[0] * qx[3] + qy[1] * qx[2] - qy[2] * qx[1],
        qy[3] * qx[1] - qy[0] * qx[2] + qy[1] * qx[3] + qy[2] * qx[0],
        qy[3] * qx[2] + qy[0] * qx[1] - qy[1] * qx[0] + qy[2] * qx[3],
        qy[3] * qx[3] - qy[0] * qx[0] - qy[1] * qx[1] - qy[2] * qx[2],
    ];
}

// Moves the emulated device to `position` (local-floor metres) with
// `orientation` (x, y, z, w); the page's session sees it from its next frame.
export async function setDevicePose(page, position, orientation = [0, 0, 0, 1]) {
    await page.evaluate(([p, q]) => window.__phoneAR.setPose(p, q), [position, orientation]);
}

// What the page's session saw in its latest frame: { frames, viewer:
// {position, orientation, emulatedPosition} | null, hits: [[x,y,z]] nearest
// first, planes } in the page's reference space.
export async function readDeviceFrame(page) {
    return page.evaluate(() => {
        const { frames, viewer, hits, planes } = window.__phoneAR.seen;
        return { frames, viewer, hits, planes };
    });
}

// The device loses its tracking (no viewer pose, as a phone's session has
// none then) until called again with false.
export async function loseTracking(page, isLost = true) {
    await page.evaluate((lost) => window.__phoneAR.loseTracking(lost), isLost);
}

// Waits until the page's session has drawn `count` more frames.
export async function waitForDeviceFrames(page, count = 2) {
    const start = (await readDeviceFrame(page)).frames;
    await page.waitForFunction(([from, n]) => window.__phoneAR.seen.frames >= from + n, [start, count]);
}
