#pragma once

#include "platform/win32/WinTypes.h"

// The system wave-out volume (0..65535) through the multimedia mixer: mixer 0, its
// wave-out source line, that line's volume control, read or written as one channel. False
// when any step fails.
bool ReadWaveOutVolume(DWORD* value);
bool WriteWaveOutVolume(DWORD value);
