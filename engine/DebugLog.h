#pragma once

// The debug log: a plain-text file "<product>.log" on the user's desktop, appended to in every
// run while logging is on. Lines are 8-bit text ended by "\r\n"; a stamped line starts with
// the local date and time as "[MM/DD/YY HH:MM:SS] ".
//
// The first write comes from the loading thread, later ones from the main thread. Each write
// opens, appends one whole line and closes the file, so a crash loses at most the line being
// written. Failures are ignored: the log never stops the game.

#include <ctime>
#include <string>

// Whether "constants.xml" asks for the log: the integer constant "logging" is above 0.
bool DebugLogWanted();

// Switches the log on or off. When on, the file is the desktop folder + the product name +
// ".log"; a product name that is not a plain file name (empty, "." or "..", or holding a
// folder separator) leaves the log off.
void OpenDebugLog(bool loggingEnabled, const std::string& productName);
void CloseDebugLog();

// Appends text and "\r\n"; stamped lines get the date and time in front. Nothing when off.
void WriteDebugLog(const std::string& text, bool stamped);

// A line about something the engine noticed in its data: to the debugger output, and stamped
// into the log while it is on.
void DebugLogLine(const std::string& text);

// The file written to; empty while the log is off.
std::string GetDebugLogPath();

// Where stamps take the local time from: the system clock, unless a test puts its own here
// (null restores the system clock).
using DebugLogClock = std::tm (*)();
void SetDebugLogClock(DebugLogClock clock);
