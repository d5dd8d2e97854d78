#include "output/OutputFonts.h"

#include "catalogue/FontDirItem.h"
#include "platform/TemporaryFonts.h"
#include "util/ZVUtil.h"
#include "views/FontFace.h"

namespace OutputFonts {

QFont ownFaceFont(const QString& face, qreal pointSize, TFontStyles style) {
    QFont font(face);
    font.setPointSizeF(pointSize);
    font.setStyleStrategy(QFont::NoFontMerging);
    ApplyStyles(font, style);
    return font;
}

namespace {
QString resourceOf(const TFontFileItem& item) {
    return FontResCmd(item.FFontType == ftType1, item.FullFileName());
}
} // namespace

bool loadTemporary(const std::vector<const TFontFileItem*>& items) {
    bool all = true;
    for (const TFontFileItem* item : items)
        if (item && !item->Installed())
            all = TemporaryFonts::addFont(resourceOf(*item)) && all;
    TFaceList::instance().invalidate();
    return all;
}

void unloadTemporary(const std::vector<const TFontFileItem*>& items) {
    for (const TFontFileItem* item : items)
        if (item && !item->Installed())
            TemporaryFonts::removeFont(resourceOf(*item));
    TFaceList::instance().invalidate();
}

} // namespace OutputFonts
