#pragma once

// The choice of what the player has to find in a hidden-object screen, made on the screen's
// first visit and kept in the universe's progress for the instance, so that the same list
// comes back on every later visit and after a reload.
//
// Every value-2 and value-3 object is listed. Of the candidates (value 1), those whose names
// another screen of the same picture has already listed are set aside; the others are taken
// by key, in a shuffled order, until the target number of keys is reached: for a list-based
// instance the constant "hog-items" (below 0 counts as 0), otherwise every fresh candidate.
// When a list-based instance falls short, keys drawn from the set-aside candidates make up the
// shortfall. A group is one key, however many of its objects are listed. The listed names are
// shuffled last; that is the order of the find list. The shuffles draw from the shuffle
// generator (ShuffleGenerator.h) in this order: the shortfall's keys (only when it runs), the
// fresh keys, the listed names.
//
// Main thread only.

struct HiddenObjectInstance;
class Universe;

// False, drawing nothing, when the universe already holds progress for the instance (a later
// visit) or the instance has no picture.
bool PickHiddenObjects(const HiddenObjectInstance& instance, Universe& universe);
