/*
 * Two handlers that each write one fixed line to the log and change no state.
 */
#include "ar/TesmarGameManager.h"

#include "engine/Debug.h"

void TesmarGameManager::OnScanningCompleted() {
    Engine::Debug::Log("Scanning completed! Start running?");
}

void TesmarGameManager::OnChallengeCompleted() {
    Engine::Debug::Log("First target reached. It took me ? seconds");
}
