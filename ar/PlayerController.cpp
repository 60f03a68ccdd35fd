/*
 * Picks the pose source by platform and keeps a weak handle to it; a source left unset gives an
 * empty handle, and the other's object is destroyed either way.
 */
#include "ar/PlayerController.h"

#include "ar/ARPlatform.h"
#include "ar/ARPlayer.h"
#include "ar/EditorPlayer.h"
#include "engine/Scene.h"

void PlayerController::Awake() {
    if (ARPlatform::IsDesktop()) {
        player = editorPlayer.Get();
        if (ARPlayer* unused = arPlayer.Get()) {
            scene().Destroy(unused->gameObject());
        }
        return;
    }
    player = arPlayer.Get();
    if (EditorPlayer* unused = editorPlayer.Get()) {
        scene().Destroy(unused->gameObject());
    }
}
