#pragma once

class GameState;

// Leaves the group for the home screen: the group connection stops, the
// lobby state starts and the server is told that the player has left. For
// the results' Home button and wherever a player cannot go on in the group.
// Main loop only.
void LeaveGroupForHome(GameState& from);
