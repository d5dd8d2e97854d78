#pragma once
// TODO: stand-in for the shared font helpers of views/FontFace.h (OwnFaceFont, SetOwnFace,
// FontForCellHeight, FaceHasCharacter); delete this file and include views/FontFace.h once
// they are on main.
#include "views/FontFace.h"

#include <QFont>
#include <QFontMetrics>
#include <QRawFont>

#include <algorithm>
#include <cmath>

inline void SetOwnFace(QFont& font) {
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::NoFontMerging));
}

inline QFont OwnFaceFont(const QString& face, qreal pointSize, TFontStyles style = {}) {
    QFont font(face);
    font.setPointSizeF(pointSize);
    ApplyStyles(font, style);
    SetOwnFace(font);
    return font;
}

inline QFont FontForCellHeight(const QString& face, int cellHeightPx, TFontStyles style = {}) {
    QFont font(face);
    ApplyStyles(font, style);
    SetOwnFace(font);
    const int target = std::max(1, cellHeightPx);
    font.setPixelSize(target);
    // Sizes are tried on a raw copy of the face (no font lookup per size); the result is
    // checked with the real metrics once.
    QRawFont raw = QRawFont::fromFont(font);
    auto heightAt = [&raw](int px) {
        raw.setPixelSize(px);
        return qRound(raw.ascent()) + qRound(raw.descent());
    };
    int px = target;
    if (raw.isValid()) {
        const int h = heightAt(px);
        if (h > target)
            px = std::max(1, int(std::floor(px * double(target) / h)));
        while (px > 1 && heightAt(px) > target)
            --px;
        while (heightAt(px + 1) <= target)
            ++px;
        font.setPixelSize(px);
        if (QFontMetrics(font).height() <= target)
            return font;
    }
    auto metricsAt = [&font](int size) {
        font.setPixelSize(size);
        return QFontMetrics(font).height();
    };
    while (px > 1 && metricsAt(px) > target)
        --px;
    font.setPixelSize(px);
    return font;
}

inline bool FaceHasCharacter(const QFont& font, char32_t ucs4) {
    return QRawFont::fromFont(font).supportsCharacter(ucs4);
}
