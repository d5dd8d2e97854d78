/*
 * Prepares text for display or search. EscapeControls() and ShowControls() share
 * IsControlCharacter() as their test and return text that needs no change as it is.
 * NameBytesText() settles only whether bytes decode, so control characters in a valid name are
 * still in its result. FoldForSearch() stands apart and yields a key to compare, not a text to
 * show.
 */
#include "fontfiles/SafeText.h"

#include <QList>
#include <QStringDecoder>

bool IsControlCharacter(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x2069) || c == 0xFEFF;
}

namespace {

QString hexCode(const char* prefix, uint value, int width) {
    return QLatin1String(prefix) +
           QString::number(value, 16).toUpper().rightJustified(width, QLatin1Char('0'));
}

// Walks whole code points, so a character outside the BMP is copied as one and never split into
// its surrogates.
template <typename Replace> QString mapControls(const QString& text, Replace replace) {
    QString out;
    out.reserve(text.size());
    const auto ucs4 = text.toUcs4();
    for (const char32_t c : ucs4) {
        if (IsControlCharacter(c))
            out += replace(c);
        else
            out += QString::fromUcs4(&c, 1);
    }
    return out;
}

} // namespace

QString EscapeControls(const QString& text) {
    bool plain = true;
    // Looking at UTF-16 units is enough: the control characters tested for all lie below U+10000,
    // and surrogates are not among them.
    for (const QChar ch : text)
        if (ch == QLatin1Char('\\') || IsControlCharacter(ch.unicode()))
            plain = false;
    if (plain)
        return text;
    QString out;
    out.reserve(text.size() + 8);
    for (const char32_t c : text.toUcs4()) {
        // Doubling the backslash keeps a typed \n, which comes out as \\n, apart from a real line
        // feed, which comes out as \n.
        if (c == U'\\')
            out += QLatin1String("\\\\");
        else if (c == U'\n')
            out += QLatin1String("\\n");
        else if (c == U'\r')
            out += QLatin1String("\\r");
        else if (c == U'\t')
            out += QLatin1String("\\t");
        else if (IsControlCharacter(c) && c < 0x100)
            out += hexCode("\\x", uint(c), 2);
        else if (IsControlCharacter(c))
            out += hexCode("\\u", uint(c), 4);
        else
            out += QString::fromUcs4(&c, 1);
    }
    return out;
}

QString ShowControls(const QString& text) {
    bool plain = true;
    for (const QChar ch : text)
        if (IsControlCharacter(ch.unicode()))
            plain = false;
    if (plain)
        return text;
    return mapControls(text, [](char32_t c) {
        // The control pictures follow the order of the C0 codes: a line feed, 0x0A, becomes
        // U+240A.
        if (c < 0x20)
            return QString(QChar(char16_t(0x2400 + c)));
        if (c == 0x7F)
            return QString(QChar(char16_t(0x2421)));
        return QString(QChar(char16_t(0xFFFD)));
    });
}

bool IsValidUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion to QString is what runs the decoder, so hasError() must come after it.
    // Stateless makes a sequence cut off at the end an error instead of keeping it for a next
    // call.
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

QString NameBytesText(const QByteArray& name) {
    if (IsValidUtf8(name))
        return QString::fromUtf8(name);
    // Longest valid runs stay readable; each byte that starts no valid sequence is shown as \xHH.
    QString out;
    qsizetype i = 0;
    while (i < name.size()) {
        const auto b = static_cast<unsigned char>(name[i]);
        int len = b < 0x80             ? 1
                  : (b & 0xE0) == 0xC0 ? 2
                  : (b & 0xF0) == 0xE0 ? 3
                  : (b & 0xF8) == 0xF0 ? 4
                                       : 0;
        // The lead byte only suggests a length; the bytes after it must fit too. A refusal passes
        // just one byte, so the next ones get their own try: E2 82 41 gives \xE2, \x82, then A.
        if (len > 0 && i + len <= name.size() && IsValidUtf8(name.mid(i, len))) {
            out += QString::fromUtf8(name.mid(i, len));
            i += len;
        } else {
            out += hexCode("\\x", uint(b), 2);
            ++i;
        }
    }
    return out;
}

QString FoldForSearch(const QString& text) {
    bool ascii = true;
    for (const QChar c : text)
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii)
        return text.toLower();
    // Splits É into E and U+0301, so the loop can drop the accent, and turns compatibility forms
    // such as the fi ligature into plain letters.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing || c.category() == QChar::Mark_Enclosing ||
            c.category() == QChar::Mark_SpacingCombining)
            continue;
        switch (c.unicode()) {
        case 0x0141: // Ł
        case 0x0142:
            out += QLatin1Char('l');
            break;
        case 0x00D8: // Ø
        case 0x00F8:
            out += QLatin1Char('o');
            break;
        case 0x0110: // Đ
        case 0x0111:
            out += QLatin1Char('d');
            break;
        case 0x00DF: // ß
            out += QLatin1String("ss");
            break;
        default:
            out += c;
        }
    }
    // Folding comes last, so it also covers capitals that the decomposition brought out.
    return out.toCaseFolded();
}
