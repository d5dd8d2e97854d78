#pragma once
// TODO: temporary copies of OwnFaceFont and FontForCellHeight (views/FontFace.h of the font
// helpers); the compare and list tabs switch to those and this file goes once they are merged.
#include "fontfiles/FontStyles.h"
#include "views/FontFace.h"

#include <QFont>
#include <QFontMetrics>
#include <QString>

namespace standin {

// The face at a point size with the styles applied, without font merging: a font shown in its
// own face never borrows missing characters from another font.
inline QFont OwnFaceFont(const QString& face, qreal pointSize, TFontStyles style = {}) {
    QFont font(face);
    font.setPointSizeF(pointSize > 0 ? pointSize : 1);
    ApplyStyles(font, style);
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

// A font whose line height (ascent plus descent) is cellHeightPx pixels on the screen, never
// more and as close as possible, in its own face.
inline QFont FontForCellHeight(const QString& face, int cellHeightPx, TFontStyles style = {}) {
    QFont font(face);
    ApplyStyles(font, style);
    font.setStyleStrategy(QFont::NoFontMerging);
    int lo = 1, hi = std::max(1, cellHeightPx);
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        font.setPixelSize(mid);
        if (QFontMetrics(font).height() <= cellHeightPx)
            lo = mid;
        else
            hi = mid - 1;
    }
    font.setPixelSize(lo);
    return font;
}

} // namespace standin
