#pragma once
// The details of a face (axes, named instances, 'STAT' names, features: ReadFontDetails) as the
// tabs show them. Info and the variation panel of "Einzelansicht" ask for the face shown at every
// selection change, and going back and forth between fonts asks for the same faces again: the
// last faces read are kept while their file stays the same (device, inode, size, modification
// and status change times); a file rewritten or replaced is read again at the next question.
// For the GUI thread.
#include "fontfiles/FontTables.h"

#include <QString>

// As ReadFontDetails: false with a German text in error when the file or face cannot be read.
bool FaceDetails(const QString& fullPath, int faceIndex, TFontDetails* details, QString* error);
