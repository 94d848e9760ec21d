#pragma once

// The game as a program: the one road from a command line to the game's end that the shipped
// program and the tools that drive the game share.

class GameDriver;

// Makes the game's application for the command line, initialises and runs it until it ends,
// and deletes it. The driver, when given, is called by the application (see GameDriver); it
// stays the caller's. Returns 0 when the game ran to its end.
int RunGameProgram(int argc, char** argv, GameDriver* driver);
