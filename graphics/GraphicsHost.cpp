/*
 * Defines the process-wide host pointer, null until an application registers itself.
 */
#include "graphics/GraphicsHost.h"

GraphicsHost* gGraphicsHost = nullptr;
