#pragma once
// The widest of many texts in one font, without measuring each of them: the column sizing of
// the font list asks it for tens of thousands of names and paths. Widget-free; runs on any
// thread (the list measures on a pool thread so that the window does not stall).
#include <QFont>
#include <QString>

#include <atomic>
#include <vector>

// Index of the widest text by QFontMetrics::horizontalAdvance in font (of equally wide texts
// the first), -1 when texts is empty or cancel was set meanwhile. A font from another thread
// is best handed over as UnsharedFont: one font's data shared by two threads hands its resolved
// face back and forth between the threads' font caches at each measuring.
int WidestTextIndex(const std::vector<QString>& texts, const QFont& font,
                    const std::atomic<bool>* cancel = nullptr);

// The same font with data of its own (not shared with the font it was copied from).
QFont UnsharedFont(const QFont& font);
