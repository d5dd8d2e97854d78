#pragma once

// Starts the application object and the main window and runs the event loop.
int runGui(int argc, char** argv);
