// The page's side of the game's AR (engine/web/PageBridge.h): a WebXR
// immersive-ar session over the game's WebGL2 context. Sections:
//   state      NorvaneXR: the session, its spaces, the hit-test source
//   offer      the "Enter AR" button, the user gesture requestSession needs
//   session    start (local-floor, hit-test; plane-detection where offered), end
//   frames     each of the session's animation frames: report, bind, draw
//   taps       screen taps of the session, handed to the canvas as pointer events
// Poses go to C++ as WebXR gives them (right-handed, -z forward); the C++
// side converts them in one place (engine/ar/WebXRConversion.h).

var LibraryNorvaneWebXR = {
    $NorvaneXR__deps: ['norvane_on_webxr_scratch', 'norvane_on_webxr_status', 'norvane_on_webxr_frame_begin',
        'norvane_on_webxr_hit', 'norvane_on_webxr_plane', 'norvane_on_webxr_frame_end',
        'norvane_on_webxr_target', 'emscripten_pause_main_loop', 'emscripten_resume_main_loop'],
    $NorvaneXR: {
        // WebXRStatus in engine/ar/WebXRFeed.h
        UNKNOWN: 0, CHECKING: 1, NOT_SUPPORTED: 2, AVAILABLE: 3, STARTING: 4, RUNNING: 5,
        ENDED: 6, FAILED: 7,
        MAX_HITS: 32,
        MAX_PLANES: 256,
        MAX_OUTLINE_POINTS: 512,

        status: 0,
        isSupported: false, // asked before main
        session: null,
        floorSpace: null,
        viewerSpace: null,
        hitSource: null,
        button: null,
        isOffered: false,
        frameCallback: 0,
        frameUser: 0,
        framebuffer: null, // the layer's, registered in GL.framebuffers
        framebufferId: 0,
        viewport: null,
        projection: null, // of the latest view, for taps
        planeIds: null, // XRPlane -> id, never reused within a page
        nextPlaneId: 1,

        setStatus: function(status) {
            NorvaneXR.status = status;
            _norvane_on_webxr_status(status);
            NorvaneXR.showOffer();
        },

        // A float buffer in the module's memory (it may move when memory grows).
        floats: function(count) {
            return _norvane_on_webxr_scratch(count);
        },

        // A pose (XRRigidTransform) into 7 floats at `pointer`.
        writePose: function(pointer, transform) {
            var p = transform.position;
            var q = transform.orientation;
            var at = pointer >> 2;
            HEAPF32[at] = p.x; HEAPF32[at + 1] = p.y; HEAPF32[at + 2] = p.z;
            HEAPF32[at + 3] = q.x; HEAPF32[at + 4] = q.y; HEAPF32[at + 5] = q.z;
            HEAPF32[at + 6] = q.w;
        },

        // --- offer
        showOffer: function() {
            var wanted = NorvaneXR.isOffered && NorvaneXR.session === null &&
                NorvaneXR.status !== NorvaneXR.STARTING &&
                NorvaneXR.status !== NorvaneXR.NOT_SUPPORTED;
            if (wanted && NorvaneXR.button === null) {
                var button = document.createElement('button');
                button.id = 'norvane-enter-ar';
                button.type = 'button';
                button.textContent = 'Enter AR';
                button.style.cssText = 'position:fixed;left:50%;bottom:12%;transform:translateX(-50%);' +
                    'z-index:10;min-width:12em;min-height:3em;padding:0.8em 1.6em;border:none;' +
                    'border-radius:1.6em;background:#1f8fff;color:#fff;font:600 1.1rem sans-serif;' +
                    'box-shadow:0 2px 10px rgba(0,0,0,0.35);touch-action:manipulation;';
                // The press is the user gesture: requestSession runs inside it.
                button.addEventListener('click', function() { NorvaneXR.start(); });
                document.body.appendChild(button);
                NorvaneXR.button = button;
            }
            if (NorvaneXR.button !== null) {
                NorvaneXR.button.style.display = wanted ? '' : 'none';
            }
        },

        // --- session
        start: function() {
            if (NorvaneXR.session !== null || NorvaneXR.status === NorvaneXR.STARTING) return;
            if (!navigator.xr) {
                NorvaneXR.setStatus(NorvaneXR.NOT_SUPPORTED);
                return;
            }
            NorvaneXR.setStatus(NorvaneXR.STARTING);
            // Called before any await, so that it runs inside the gesture.
            navigator.xr.requestSession('immersive-ar', {
                requiredFeatures: ['local-floor', 'hit-test'],
                optionalFeatures: ['plane-detection'],
            }).then(function(session) {
                NorvaneXR.session = session;
                session.addEventListener('end', NorvaneXR.onEnd);
                session.addEventListener('selectstart', NorvaneXR.onTap);
                session.addEventListener('selectend', NorvaneXR.onTap);
                return Promise.resolve(GLctx.makeXRCompatible ? GLctx.makeXRCompatible() : undefined)
                    .then(function() {
                        // alpha: the camera image shows wherever the game
                        // clears to transparent.
                        var layer = new XRWebGLLayer(session, GLctx,
                            { alpha: true, antialias: false, depth: true, stencil: false });
                        return session.updateRenderState({ baseLayer: layer });
                    })
                    .then(function() { return session.requestReferenceSpace('local-floor'); })
                    .then(function(space) {
                        NorvaneXR.floorSpace = space;
                        return session.requestReferenceSpace('viewer');
                    })
                    .then(function(space) {
                        NorvaneXR.viewerSpace = space;
                        // The screen-centre ray: the viewer's own forward.
                        return session.requestHitTestSource({ space: space });
                    })
                    .then(function(source) {
                        NorvaneXR.hitSource = source;
                        NorvaneXR.planeIds = new Map();
                        // The session's frames take over from the page's loop.
                        _emscripten_pause_main_loop();
                        NorvaneXR.setStatus(NorvaneXR.RUNNING);
                        session.requestAnimationFrame(NorvaneXR.onFrame);
                    });
            }).catch(function(error) {
                console.warn('AR session did not start: ' + error);
                var session = NorvaneXR.session;
                NorvaneXR.clear();
                if (session !== null) {
                    session.removeEventListener('end', NorvaneXR.onEnd);
                    session.end().catch(function() {});
                }
                NorvaneXR.setStatus(error && error.name === 'NotSupportedError'
                    ? NorvaneXR.NOT_SUPPORTED : NorvaneXR.FAILED);
            });
        },

        clear: function() {
            if (NorvaneXR.hitSource !== null) NorvaneXR.hitSource.cancel();
            if (NorvaneXR.framebufferId !== 0) GL.framebuffers[NorvaneXR.framebufferId] = null;
            NorvaneXR.session = null;
            NorvaneXR.floorSpace = null;
            NorvaneXR.viewerSpace = null;
            NorvaneXR.hitSource = null;
            NorvaneXR.framebuffer = null;
            NorvaneXR.framebufferId = 0;
            NorvaneXR.viewport = null;
            NorvaneXR.projection = null;
            NorvaneXR.planeIds = null;
            _norvane_on_webxr_target(0, 0, 0, 0, 0);
        },

        onEnd: function() {
            var wasRunning = NorvaneXR.status === NorvaneXR.RUNNING;
            NorvaneXR.clear();
            GLctx.bindFramebuffer(GLctx.FRAMEBUFFER, null);
            if (wasRunning) _emscripten_resume_main_loop();
            NorvaneXR.setStatus(NorvaneXR.ENDED);
        },

        // --- frames
        onFrame: function(time, frame) {
            var session = frame.session;
            if (session !== NorvaneXR.session) return;
            session.requestAnimationFrame(NorvaneXR.onFrame);
            var layer = session.renderState.baseLayer;
            var pose = frame.getViewerPose(NorvaneXR.floorSpace);
            // A phone shows one view; a headset's first eye stands in.
            var view = pose && pose.views.length > 0 ? pose.views[0] : null;
            var viewport = view ? layer.getViewport(view)
                : { x: 0, y: 0, width: layer.framebufferWidth, height: layer.framebufferHeight };
            var buffer = NorvaneXR.floats(7 + 16 + 2 * NorvaneXR.MAX_OUTLINE_POINTS);
            var posePointer = buffer;
            var projectionPointer = buffer + 7 * 4;
            if (pose) NorvaneXR.writePose(posePointer, pose.transform);
            if (view) {
                HEAPF32.set(view.projectionMatrix, projectionPointer >> 2);
                NorvaneXR.projection = view.projectionMatrix;
            }
            NorvaneXR.viewport = viewport;
            _norvane_on_webxr_frame_begin(pose ? 1 : 0, pose && pose.emulatedPosition ? 1 : 0,
                posePointer, projectionPointer, viewport.width, viewport.height);
            if (pose) {
                var hits = frame.getHitTestResults(NorvaneXR.hitSource);
                for (var i = 0; i < hits.length && i < NorvaneXR.MAX_HITS; ++i) {
                    var hitPose = hits[i].getPose(NorvaneXR.floorSpace);
                    if (!hitPose) continue;
                    NorvaneXR.writePose(posePointer, hitPose.transform);
                    _norvane_on_webxr_hit(posePointer);
                }
            }
            NorvaneXR.reportPlanes(frame, posePointer, projectionPointer);
            _norvane_on_webxr_frame_end();

            if (layer.framebuffer !== NorvaneXR.framebuffer) {
                if (NorvaneXR.framebufferId !== 0) GL.framebuffers[NorvaneXR.framebufferId] = null;
                NorvaneXR.framebuffer = layer.framebuffer;
                NorvaneXR.framebufferId = layer.framebuffer ? GL.getNewId(GL.framebuffers) : 0;
                if (NorvaneXR.framebufferId !== 0) {
                    GL.framebuffers[NorvaneXR.framebufferId] = layer.framebuffer;
                    layer.framebuffer.name = NorvaneXR.framebufferId;
                }
            }
            _norvane_on_webxr_target(NorvaneXR.framebufferId, viewport.x, viewport.y,
                viewport.width, viewport.height);
            GLctx.bindFramebuffer(GLctx.FRAMEBUFFER, layer.framebuffer);
            GLctx.viewport(viewport.x, viewport.y, viewport.width, viewport.height);
            if (NorvaneXR.frameCallback) {
                {{{ makeDynCall('vi', 'NorvaneXR.frameCallback') }}}(NorvaneXR.frameUser);
            }
        },

        reportPlanes: function(frame, posePointer, outlinePointer) {
            var planes = frame.detectedPlanes;
            if (!planes) return; // plane detection not granted
            var seen = new Map();
            var count = 0;
            planes.forEach(function(plane) {
                if (count >= NorvaneXR.MAX_PLANES) return;
                var planePose = frame.getPose(plane.planeSpace, NorvaneXR.floorSpace);
                var polygon = plane.polygon;
                if (!planePose || !polygon || polygon.length > NorvaneXR.MAX_OUTLINE_POINTS) return;
                var id = NorvaneXR.planeIds.get(plane);
                if (id === undefined) id = NorvaneXR.nextPlaneId++;
                seen.set(plane, id);
                NorvaneXR.writePose(posePointer, planePose.transform);
                var at = outlinePointer >> 2;
                for (var i = 0; i < polygon.length; ++i) {
                    HEAPF32[at + 2 * i] = polygon[i].x;
                    HEAPF32[at + 2 * i + 1] = polygon[i].z;
                }
                _norvane_on_webxr_plane(id, plane.orientation === 'horizontal' ? 1 : 0, posePointer,
                    outlinePointer, polygon.length);
                ++count;
            });
            NorvaneXR.planeIds = seen;
        },

        // --- taps
        // A tap on a phone's screen during the session is an input source
        // with targetRayMode "screen" (the page gets no touch events then):
        // its ray, projected through the view, gives the point on the
        // canvas, where the page's own pointer handling takes it.
        onTap: function(event) {
            var source = event.inputSource;
            if (!source || source.targetRayMode !== 'screen' || !NorvaneXR.projection ||
                !NorvaneXR.viewport) return;
            var rayPose = event.frame.getPose(source.targetRaySpace, NorvaneXR.viewerSpace);
            if (!rayPose) return;
            var m = rayPose.transform.matrix;
            // A point 1 m along the ray (-z of the ray space), in viewer space.
            var point = [m[12] - m[8], m[13] - m[9], m[14] - m[10], 1];
            var p = NorvaneXR.projection;
            var clip = [0, 0, 0, 0];
            for (var row = 0; row < 4; ++row) {
                for (var column = 0; column < 4; ++column) clip[row] += p[column * 4 + row] * point[column];
            }
            if (clip[3] <= 0) return;
            var canvas = Module['canvas'];
            var rect = canvas.getBoundingClientRect();
            var x = rect.left + (clip[0] / clip[3] + 1) * 0.5 * rect.width;
            var y = rect.top + (1 - clip[1] / clip[3]) * 0.5 * rect.height;
            var type = event.type === 'selectstart' ? 'pointerdown' : 'pointerup';
            canvas.dispatchEvent(new PointerEvent(type, {
                bubbles: true, cancelable: true, clientX: x, clientY: y, pointerId: 1,
                pointerType: 'touch', isPrimary: true, button: 0, buttons: type === 'pointerdown' ? 1 : 0,
            }));
        },
    },

    // Whether the browser offers immersive-ar, asked before main runs, so
    // that the game picks its AR camera or its touch player at start-up.
    norvane_page_webxr_is_supported__deps: ['$NorvaneXR'],
    norvane_page_webxr_is_supported__postset:
        'addOnPreRun(function() {' +
        '  if (!navigator.xr || !window.isSecureContext) return;' +
        '  addRunDependency("norvane-webxr");' +
        '  navigator.xr.isSessionSupported("immersive-ar").then(function(isSupported) {' +
        '    NorvaneXR.isSupported = isSupported;' +
        '  }, function() {}).then(function() { removeRunDependency("norvane-webxr"); });' +
        '});',
    norvane_page_webxr_is_supported: function() {
        return NorvaneXR.isSupported ? 1 : 0;
    },

    // Tells the player that this browser has no AR and how the touch player
    // walks; it goes at the first touch or after a while.
    norvane_page_webxr_show_no_ar__deps: ['$NorvaneXR'],
    norvane_page_webxr_show_no_ar: function() {
        var notice = document.createElement('div');
        notice.id = 'norvane-no-ar';
        notice.setAttribute('role', 'status');
        notice.textContent = 'This browser has no AR. Walk with the arrows or by dragging, ' +
            'and hold the phone higher or lower with the height slider.';
        notice.style.cssText = 'position:fixed;left:50%;top:1.2em;transform:translateX(-50%);' +
            'z-index:10;max-width:80vw;padding:0.7em 1.1em;border-radius:0.8em;' +
            'background:rgba(20,22,28,0.88);color:#fff;font:500 0.95rem sans-serif;' +
            'text-align:center;pointer-events:none;';
        document.body.appendChild(notice);
        var hide = function() {
            if (notice.parentNode) notice.parentNode.removeChild(notice);
            window.removeEventListener('pointerdown', hide);
        };
        window.addEventListener('pointerdown', hide);
        setTimeout(hide, 8000);
    },

    norvane_page_webxr_check_support__deps: ['$NorvaneXR'],
    norvane_page_webxr_check_support: function() {
        if (!navigator.xr || !window.isSecureContext) {
            NorvaneXR.setStatus(NorvaneXR.NOT_SUPPORTED);
            return;
        }
        NorvaneXR.setStatus(NorvaneXR.CHECKING);
        navigator.xr.isSessionSupported('immersive-ar').then(function(isSupported) {
            NorvaneXR.setStatus(isSupported ? NorvaneXR.AVAILABLE : NorvaneXR.NOT_SUPPORTED);
        }, function() {
            NorvaneXR.setStatus(NorvaneXR.NOT_SUPPORTED);
        });
    },

    norvane_page_webxr_offer_session__deps: ['$NorvaneXR'],
    norvane_page_webxr_offer_session: function(isOffered) {
        NorvaneXR.isOffered = isOffered !== 0;
        NorvaneXR.showOffer();
    },

    norvane_page_webxr_end_session__deps: ['$NorvaneXR'],
    norvane_page_webxr_end_session: function() {
        if (NorvaneXR.session !== null) NorvaneXR.session.end().catch(function() {});
    },

    norvane_page_webxr_set_frame_callback__deps: ['$NorvaneXR'],
    norvane_page_webxr_set_frame_callback: function(runFrame, user) {
        NorvaneXR.frameCallback = runFrame;
        NorvaneXR.frameUser = user;
    },
};

mergeInto(LibraryManager.library, LibraryNorvaneWebXR);
