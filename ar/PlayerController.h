#pragma once

#include "ar/IPlayer.h"
#include "engine/Component.h"
#include "engine/ObjectRef.h"

class ARPlayer;
class EditorPlayer;

// Chooses the rig's pose source when the rig is created (the AR camera on the
// phone platform, the desktop player on the desktop one) and removes the
// object of the other. Main loop only.
class PlayerController : public Engine::Component {
public:
    Engine::ObjectRef<EditorPlayer> editorPlayer; // set by the template
    Engine::ObjectRef<ARPlayer> arPlayer;         // set by the template

    // The chosen pose source; fixed from creation on. None before the
    // component is created or when the template left the source out.
    PlayerRef Player() const { return player; }

protected:
    void Awake() override;

private:
    PlayerRef player;
};
