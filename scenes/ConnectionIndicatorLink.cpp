/*
 * Gives the indicator a function to ask whether the connection is reconnecting. It holds an
 * ObjectRef and checks it on each call, so a connection that is gone counts as not reconnecting.
 */
#include "scenes/ConnectionIndicatorLink.h"

#include "connection/ClientConnection.h"
#include "engine/ObjectRef.h"
#include "screens/ConnectionIndicator.h"

void LinkConnectionIndicator(ConnectionIndicator& indicator, ClientConnection& connection) {
    indicator.isReconnecting = [live = Engine::ObjectRef<ClientConnection>(connection)] {
        ClientConnection* current = live.Get();
        return current != nullptr && current->IsReconnecting();
    };
}
