#pragma once
// One character drawn large in a face (the character map's single preview). Kept apart from
// the names library, which needs QtCore only.
#include <QFont>
#include <QImage>
#include <QSize>
#include <QString>

// A Size by Size image, white, with the character drawn in FontName (empty: "Arial Unicode MS")
// at a cell height of Size pixels, centred horizontally, at the top. Extent receives the drawn
// character's advance and line height. Characters the face lacks show the face's own .notdef.
QImage GetUnicodeBitmap(char32_t Code, int Size, QSize& Extent, const QString& FontName = {});
// The same with the font already made (a cell height of Size pixels).
QImage GetUnicodeBitmap(char32_t Code, int Size, QSize& Extent, const QFont& font);
