#pragma once

// The picture a widget draws as itself, for the layout check's rules that measure what a player
// sees: a button's, an animated widget's cel, a plain widget's first cel. The HUD's panel draws
// the find list's picture while a hidden-object screen has the panel, and nothing of its own
// over the bar. Main thread.

#include "graphics/Rect.h"

class Image;
class Widget;

// Null for none; the cel's rectangle in the image goes to cel.
Image* WidgetPicture(const Widget* widget, Rect* cel);
// Whether that picture is opaque (past the game's opacity threshold) at the widget's own point.
bool WidgetPictureOpaqueAt(const Widget* widget, float x, float y);
