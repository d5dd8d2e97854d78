#pragma once

// Starts the application object and the main window and runs the event loop.
int runGui(int argc, char** argv);

class TInstanceChannel;
class TMainDlg;
// The running window takes what a later start hands over: it comes to the front and opens the
// files.
void followInstanceChannel(TInstanceChannel& channel, TMainDlg& window);
