#pragma once
// Who the program is: the product's name and version, and the application object's identity
// (which also decides the folders QStandardPaths gives the settings and caches). The window and
// every command line call set it at start.

// The product's name and version as windows and "--version" show them.
inline constexpr char kProductName[] = "Tavelin Glyphmoor";
inline constexpr char kProductVersion[] = "4.5";

// Organization "Tavelin", application "Glyphmoor", the desktop file "de.tavelin.Glyphmoor".
void setApplicationIdentity();
