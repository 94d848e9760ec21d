#pragma once

// The sample game's pictures come in sets, one file of imagegen each (menus, a scene, the HUD,
// a puzzle). A file enters its sets with a static ImageSetEntry, so a new set needs no change
// anywhere else; imagegen draws every set, in name order, after the start-up road's pictures.

#include "tools/imagegen/Canvas.h"

#include <string>

// Writes the set's files below the data folder ("images/...") and says whether all were
// written. The face is the font every caption of the content is rendered from.
using ImageSetWriter = bool (*)(const std::string& dataFolder, const TextFace& face);

struct ImageSetEntry {
    ImageSetEntry(const char* name, ImageSetWriter writer);
};

// Every entered set; false when any set failed (each failure is named on standard error).
bool WriteImageSets(const std::string& dataFolder, const TextFace& face);

// The canvas as a PNG file at dataFolder + "/" + path, its folders made.
bool WriteCanvasPng(const std::string& dataFolder, const std::string& path, const Canvas& canvas);
