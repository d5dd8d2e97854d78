/*
 * Draws a single character into a square white image, centred by its advance width, and reports
 * the measured text size through Extent.
 */
#include "views/UnicodeBitmap.h"

#include "preview/FontFace.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

QImage GetUnicodeBitmap(char32_t Code, int Size, QSize& Extent, const QString& FontName) {
    const QString face = FontName.isEmpty() ? QStringLiteral("Arial Unicode MS") : FontName;
    return GetUnicodeBitmap(Code, Size, Extent, FontForCellHeight(face, std::max(1, Size)));
}

QImage GetUnicodeBitmap(char32_t Code, int Size, QSize& Extent, const QFont& font) {
    // A size of zero or less becomes 1, so the image is never empty.
    const int side = std::max(1, Size);
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    // Beyond U+FFFF as a surrogate pair; a lone surrogate as its one code unit.
    const QString text =
        Code > 0xFFFF ? QString::fromUcs4(&Code, 1) : QString(QChar(char16_t(Code)));
    const QFontMetrics metrics(font);
    Extent = QSize(metrics.horizontalAdvance(text), metrics.height());
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(QGuiApplication::palette().color(QPalette::WindowText));
    // The y value is the baseline, so the ascent puts the top of the line at 0. With side 32, an
    // advance of 20 starts at x = 6; an advance of 40 starts at -4 and is cut at both edges.
    painter.drawText((side - Extent.width()) / 2, metrics.ascent(), text);
    return image;
}
