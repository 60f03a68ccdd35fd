#pragma once

class ClientConnection;
class ConnectionIndicator;

// Shows the indicator while this connection is being made anew.
void LinkConnectionIndicator(ConnectionIndicator& indicator, ClientConnection& connection);
