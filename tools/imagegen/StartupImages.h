#pragma once

#include <string>

// Draws the pictures of the start-up road into the data folder: the company logo's letters,
// ball, trail and captions, the two splash screens, the title screen with its game logo and
// loading bar, the buttons, the dialog panel and the five cursors. Text is rendered from the
// font file. False when a file cannot be written or the font cannot be read.
bool WriteStartupImages(const std::string& dataFolder, const std::string& fontFile);
