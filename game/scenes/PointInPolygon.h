#pragma once

// The integer polygon hit test of triggers, trigger-flagged scene objects, hidden-object
// items and minigame objects: a crossing-number test with one fixed rule for points on an
// edge, so a polygon's clickable area is the same wherever it is tested. For an axis-aligned
// rectangle (y growing downward) the left and top edges are outside, the right and bottom
// edges inside, the bottom-right corner included.

// Vertices are IntPoints in the data files' integer coordinates.
#include "graphics/ImageInterface.h"

#include <vector>

// Fewer than three vertices never contain a point.
bool PointInPolygon(const std::vector<IntPoint>& polygon, int x, int y);
// The name the hit tests call.
bool PointInPolygonForward(const std::vector<IntPoint>& polygon, int x, int y);
