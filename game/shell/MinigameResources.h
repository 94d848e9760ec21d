#pragma once

// Everything a minigame needs loaded before it shows: its script's assets, its scene's, the
// fixed assets of its puzzle type and those of the minigames that follow it. Gathered once
// per script into the script's own preload set, then added to the caller's target at every
// call. Runs on the loading thread (scene-states embedding a minigame) and on the resource
// loader thread, never on both at once.

#include "engine/Script.h"

#include <string>
#include <vector>

// Adds the fixed assets of one puzzle type, reading its parameters from the script.
using MinigameResourceCollector = void (*)(const std::vector<ScriptCommand>& commands, size_t index,
                                           AssetTables& out);

// The puzzle classes register their collector under their type key before loading starts;
// null removes it. A type without one adds nothing.
void RegisterMinigameResourceCollector(const std::string& typeKey, MinigameResourceCollector collector);

void CollectMinigameResources(Script& script, AssetTables& target);
