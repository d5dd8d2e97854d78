/*
 * Holds the decisions of the online update as functions without network, storage or window access:
 * whether a check is due, what a downloaded version file says, and how its markup is made
 * displayable. SplitVersionFile turns the downloaded bytes into the lines that EvaluateVersionFile
 * reads; that one compares versions through Ver2GreaterVer1 and collects news through
 * ParseNewsLine. The HTML it builds, like that of UpdateErrorMessage, uses font tags, which
 * TranslateMakerMarkup turns into styled spans. Stored settings are read and written as text, with
 * "0" standing for no date. Results depend on the arguments alone, the current day being one of
 * them.
 */
#include "services/UpdateCheckLogic.h"

#include "platform/AppPaths.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <vector>

namespace {

// One element of a version text: a whole number (its digits without leading zeros, so that
// numbers of any length compare), or a value (0 as -200, any other token as the code of its
// first character minus 123: "a" -26 ... "z" -1).
struct VersionPart {
    QString digits; // a whole number of 1 or more; empty for a value
    int value = -200;
};

// Expects digits without leading zeros. Ten digits are compared as text, which is right because
// both sides have the same length: "2147483648" no longer fits.
bool fitsInt(const QString& digits) {
    return digits.size() < 10 || (digits.size() == 10 && digits <= QLatin1String("2147483647"));
}

// -1, 0, 1 as a is smaller than, equal to or larger than b.
int compareParts(const VersionPart& a, const VersionPart& b) {
    if (!a.digits.isEmpty() && !b.digits.isEmpty()) {
        // Without leading zeros the longer number is the larger one, so "9" is below "10"; numbers
        // of equal length compare correctly as text.
        if (a.digits.size() != b.digits.size())
            return a.digits.size() < b.digits.size() ? -1 : 1;
        return a.digits < b.digits ? -1 : (a.digits == b.digits ? 0 : 1);
    }
    // Values lie in the int range, so a number too large for int is above any of them, and toInt
    // below cannot fail.
    if (!a.digits.isEmpty() && !fitsInt(a.digits))
        return 1;
    if (!b.digits.isEmpty() && !fitsInt(b.digits))
        return -1;
    const int va = a.digits.isEmpty() ? a.value : a.digits.toInt();
    const int vb = b.digits.isEmpty() ? b.value : b.digits.toInt();
    return va < vb ? -1 : (va == vb ? 0 : 1);
}

// Needs a token that is not empty, since the fallback reads its first character; versionParts
// makes sure of that. "007" becomes 7, "beta" becomes 98 - 123 = -25, exactly like "b".
VersionPart versionPart(const QString& token) {
    VersionPart part;
    QString digits = token;
    if (digits.startsWith(QLatin1Char('+')))
        digits.remove(0, 1);
    const bool allDigits =
        !digits.isEmpty() && std::all_of(digits.cbegin(), digits.cend(), [](QChar c) {
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        });
    if (allDigits) {
        while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
            digits.remove(0, 1);
        if (digits != QLatin1String("0"))
            part.digits = digits;
        return part; // 0 keeps -200
    }
    // Reached by tokens that are not pure digits. A signed zero is treated like a plain 0.
    bool ok = false;
    const int value = token.toInt(&ok); // a signed number such as "-5"
    if (ok)
        part.value = value == 0 ? -200 : value;
    else
        part.value = int(token.at(0).unicode()) - 123;
    return part;
}

// Cuts at a "." and where a digit is followed by something else, but not where a letter is
// followed by a digit. "1.10b2" gives the tokens "1", "10" and "b2", and thus the parts 1, 10 and
// -25.
std::vector<VersionPart> versionParts(const QString& text) {
    std::vector<VersionPart> parts;
    // The added "." ends the last token; the loop looks one character ahead and so never takes the
    // final one itself.
    const QString t = text + QLatin1Char('.');
    QString token;
    auto endToken = [&] {
        const QString trimmed = token.trimmed();
        token.clear();
        // Blank tokens are dropped, so stray spaces create no part.
        if (!trimmed.isEmpty())
            parts.push_back(versionPart(trimmed));
    };
    for (qsizetype i = 0; i + 1 < t.size(); ++i) {
        const QChar c = t.at(i);
        const QChar next = t.at(i + 1);
        token += c;
        if (next == QLatin1Char('.')) {
            endToken();
            ++i; // that "." is skipped
        } else if (c.isDigit() && !next.isDigit()) {
            endToken();
        }
    }
    return parts;
}

bool startsWithCi(const QString& text, const QString& prefix) {
    return text.startsWith(prefix, Qt::CaseInsensitive);
}

// VCL colour names the maker's texts use.
QString vclColour(const QString& value) {
    static const QHash<QString, QString> colours = {
        {"clblack", "#000000"},   {"clmaroon", "#800000"}, {"clgreen", "#008000"},
        {"clolive", "#808000"},   {"clnavy", "#000080"},   {"clpurple", "#800080"},
        {"clteal", "#008080"},    {"clgray", "#808080"},   {"clgrey", "#808080"},
        {"clsilver", "#c0c0c0"},  {"clred", "#ff0000"},    {"cllime", "#00ff00"},
        {"clyellow", "#ffff00"},  {"clblue", "#0000ff"},   {"clfuchsia", "#ff00ff"},
        {"claqua", "#00ffff"},    {"clwhite", "#ffffff"},  {"clmoneygreen", "#c0dcc0"},
        {"clskyblue", "#a6caf0"}, {"clcream", "#fffbf0"},  {"clmedgray", "#a4a0a0"},
        {"clltgray", "#c0c0c0"},  {"cldkgray", "#808080"}};
    // Names are matched without regard to case, so "clRed" gives "#ff0000". Anything unknown, such
    // as "#123456" or "red", comes back trimmed but otherwise unchanged.
    const QString v = value.trimmed();
    const auto it = colours.constFind(v.toLower());
    return it != colours.cend() ? *it : v;
}

// A CSS value may not close the style attribute or start another declaration.
QString cssSafe(const QString& value) {
    // Drops single characters rather than the whole value: "red;x:1" becomes "redx1", which has
    // neither the ";" nor the ":" a further declaration needs.
    QString out;
    for (const QChar c : value)
        if (c.isLetterOrNumber() || c == QLatin1Char('#') || c == QLatin1Char(' ') ||
            c == QLatin1Char('-') || c == QLatin1Char(',') || c == QLatin1Char('.'))
            out += c;
    return out.trimmed();
}

} // namespace

// True only when ver2 is strictly newer: "1.9" against "1.10" is true, the reverse false. An empty
// ver2 is never newer, and an empty ver1 is older than any ver2 that is not empty.
bool Ver2GreaterVer1(const QString& ver1, const QString& ver2) {
    const QString v1 = ver1.toLower();
    const QString v2 = ver2.toLower();
    if (v2.isEmpty())
        return false;
    if (v1.isEmpty())
        return true;
    if (v1 == v2)
        return false;
    std::vector<VersionPart> a = versionParts(v1);
    std::vector<VersionPart> b = versionParts(v2);
    const size_t n = std::max(a.size(), b.size());
    // Pads the shorter version with default parts of -200, the same value a 0 has. So "1.2" equals
    // "1.2.0", while "1.2a" with its -26 is newer than "1.2".
    a.resize(n);
    b.resize(n);
    for (size_t i = 0; i < n; ++i)
        if (const int c = compareParts(a[i], b[i]); c != 0)
            return c < 0;
    return false;
}

// StrToAutoUpdateInterval compares against these very names, so after renaming one, text written
// earlier would be read as the default.
QString AutoUpdateIntervalToStr(TAutoUpdateInterval interval) {
    switch (interval) {
    case TAutoUpdateInterval::aaiDisabled:
        return QStringLiteral("aaiDisabled");
    case TAutoUpdateInterval::aai4Weeks:
        return QStringLiteral("aai4Weeks");
    case TAutoUpdateInterval::aai8Weeks:
        return QStringLiteral("aai8Weeks");
    case TAutoUpdateInterval::aai1Year:
        return QStringLiteral("aai1Year");
    }
    return QStringLiteral("aai4Weeks");
}

// Tries the names without regard to case. Blanks are not trimmed, so a text with a blank in front
// gives def.
TAutoUpdateInterval StrToAutoUpdateInterval(const QString& text, TAutoUpdateInterval def) {
    for (TAutoUpdateInterval v : {TAutoUpdateInterval::aaiDisabled, TAutoUpdateInterval::aai4Weeks,
                                  TAutoUpdateInterval::aai8Weeks, TAutoUpdateInterval::aai1Year})
        if (text.compare(AutoUpdateIntervalToStr(v), Qt::CaseInsensitive) == 0)
            return v;
    return def;
}

// 0 is not a length but means no checks by interval; DecideCheck relies on that.
int IntervalDays(TAutoUpdateInterval interval) {
    switch (interval) {
    case TAutoUpdateInterval::aaiDisabled:
        return 0;
    case TAutoUpdateInterval::aai4Weeks:
        return 28;
    case TAutoUpdateInterval::aai8Weeks:
        return 56;
    case TAutoUpdateInterval::aai1Year:
        return 365;
    }
    return 28;
}

// Empty text and "0" give an invalid moment, as does text that cannot be read. A text with just a
// day counts as the start of that day.
QDateTime ReadStoredDateTime(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty() || t == QLatin1String("0"))
        return {};
    QDateTime dt = QDateTime::fromString(t, Qt::ISODate);
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(t, Qt::ISODate);
        if (d.isValid())
            dt = d.startOfDay();
    }
    return dt;
}

// What does not read as a day is tried as date and time, of which the day is kept.
QDate ReadStoredDate(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty() || t == QLatin1String("0"))
        return {};
    const QDate d = QDate::fromString(t, Qt::ISODate);
    return d.isValid() ? d : ReadStoredDateTime(t).date();
}

// The counterpart of ReadStoredDateTime: an invalid moment becomes "0" and is read back as
// invalid. Fractions of a second and the time zone are not kept.
QString StoredDateTimeText(const QDateTime& moment) {
    return moment.isValid() ? moment.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))
                            : QStringLiteral("0");
}

QString StoredDateText(const QDate& day) {
    return day.isValid() ? day.toString(QStringLiteral("yyyy-MM-dd")) : QStringLiteral("0");
}

// Text that is no number or exceeds int, such as "3000000000", gives def.
int ReadStoredInt(const QString& text, int def) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : def;
}

// checkAlways outranks everything, even a disabled interval. Without a valid last check only
// firstRun is reported and check stays false, so the caller has to store a starting moment for the
// interval to begin.
TCheckDecision DecideCheck(bool checkAlways, TAutoUpdateInterval interval,
                           const QDateTime& lastCheck, const QDateTime& now) {
    TCheckDecision d;
    if (checkAlways) {
        d.check = true;
        return d;
    }
    const int days = IntervalDays(interval);
    if (days == 0)
        return d;
    if (!lastCheck.isValid()) {
        d.firstRun = true;
        return d;
    }
    // "Today" is the day's start, as a date counts against a stored moment.
    const QDateTime today = now.date().startOfDay();
    // A last check in the future, as after the clock was set back, counts as due; otherwise checks
    // would pause until that moment had passed. With 28 days, a check on 1 March at 10:00 is due
    // again from 30 March: on the 29th the day's start is still before 10:00.
    d.check = lastCheck > now || today >= lastCheck.addDays(days);
    return d;
}

// The limit itself does not count: 112 days after the first check is too early, 113 is enough.
bool WishDue(bool checking, const QDate& firstCheck, const QDate& today, bool wishShown) {
    return !checking && firstCheck.isValid() && firstCheck.daysTo(today) > 112 && !wishShown;
}

QStringList SplitVersionFile(const QByteArray& body, bool dropIncompleteLast) {
    QByteArray bytes = body;
    // Removed by hand because the Latin-1 fallback below would turn the mark into three characters
    // in front of the first line.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // Keeps everything up to the last line break, so a half-received line cannot be taken for a
    // complete one: "a\nb" leaves "a". Without any break nothing is left.
    if (dropIncompleteLast) {
        const qsizetype lastBreak = std::max(bytes.lastIndexOf('\n'), bytes.lastIndexOf('\r'));
        bytes.truncate(lastBreak < 0 ? 0 : lastBreak + 1);
    }
    // Stateless makes a character cut off at the end count as an error instead of waiting for more
    // bytes.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    // One invalid sequence switches the whole text to Latin-1, where every byte is a character and
    // decoding cannot fail.
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    QStringList lines;
    QString line;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Accepts "\n", "\r" and "\r\n", the last as a single break. Empty lines inside the text
        // are kept.
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines << line;
            line.clear();
            if (c == QLatin1Char('\r') && i + 1 < text.size() &&
                text.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else {
            line += c;
        }
    }
    // Adds a last line that has no break; a break at the very end does not produce an extra empty
    // line.
    if (!line.isEmpty())
        lines << line;
    return lines;
}

// Reads "id=date|html", for example "12=2024-03-05|Text". out is written only after every check
// that can fail, so it is untouched when the result is false.
bool ParseNewsLine(const QString& line, TNewsLine& out) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return false;
    const qsizetype bar = line.indexOf(QLatin1Char('|'), eq + 1);
    if (bar < 0)
        return false;
    const QString date = line.mid(eq + 1, bar - eq - 1).trimmed();
    if (date.size() != 10)
        return false;
    // Only the digit positions are tested; whatever stands between year, month and day is
    // accepted. Days that do not exist, such as 30 February, are refused by isValid below.
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (date.at(i) < QLatin1Char('0') || date.at(i) > QLatin1Char('9'))
            return false;
    const QDate d(date.left(4).toInt(), date.mid(5, 2).toInt(), date.mid(8, 2).toInt());
    if (!d.isValid())
        return false;
    // An unreadable id does not reject the line; it becomes 0.
    bool ok = false;
    out.id = line.left(eq).trimmed().toInt(&ok);
    if (!ok)
        out.id = 0;
    out.date = d;
    out.html = line.mid(bar + 1);
    return true;
}

// Reads the lines in two phases: program lines up to the first line starting with "MSG", then news
// until the end. The order of the lines therefore matters, and a program line after "MSG" is taken
// for a news line.
TVersionFileResult EvaluateVersionFile(const QStringList& lines, const TVersionFileInput& in) {
    TVersionFileResult r;
    // Starts from the known id, so the result never falls below it, even when there is no news.
    r.newLastMsgID = in.lastMsgID;
    struct Shown {
        TNewsLine line;
        qsizetype order;
    };
    std::vector<Shown> shown;
    bool inNews = false;
    for (const QString& line : lines) {
        if (inNews) {
            TNewsLine n;
            if (!ParseNewsLine(line, n)) {
                // A news line that cannot be read is counted and passed over, so it does not hide
                // the items after it; blank lines are not counted.
                if (!line.trimmed().isEmpty())
                    ++r.skippedLines;
                continue;
            }
            // Items exactly 180 days old are already out: on 30 June 2024 one of 2 January is
            // skipped, one of 3 January is kept.
            if (in.today.addDays(-180) >= n.date)
                continue;
            shown.push_back({std::move(n), qsizetype(shown.size())});
            continue;
        }
        if (startsWithCi(line, QStringLiteral("MSG"))) {
            inNews = true;
            continue;
        }
        if (line.size() < 3 || !startsWithCi(line, in.productCode))
            continue;
        r.programFound = true;
        // Relies on a three-character product code followed by one separator: "ABC=1.2|x" gives
        // "1.2|x", and cutting at the bar leaves "1.2".
        QString version = line.mid(4);
        const qsizetype bar = version.indexOf(QLatin1Char('|'));
        if (bar >= 0)
            version.truncate(bar);
        version = version.trimmed();
        // An equal or older version in the file leads to the "aktuell" message. The version text
        // is escaped because it becomes part of HTML.
        if (Ver2GreaterVer1(in.ownVersion, version)) {
            r.message = QStringLiteral("<p><font size=\"12\">Die <b>neue Version ") +
                        version.toHtmlEscaped() + QStringLiteral("</b> ist verfügbar!</font></p>");
            if (!in.urlDownload.isEmpty())
                r.message += QStringLiteral("<br>Download der neuen Version und Hinweise auf der "
                                            "<a href=\"") +
                             in.urlDownload.toHtmlEscaped() +
                             QStringLiteral("\">Update-Seite</a>.");
            if (!in.urlChanges.isEmpty())
                r.message += QStringLiteral("<br>Was ist <a href=\"") +
                             in.urlChanges.toHtmlEscaped() + QStringLiteral("\">neu</a>?");
            r.update = true;
        } else {
            r.message = QStringLiteral("Ihre Version ist <b>aktuell</b>.");
            if (!in.urlOtherProducts.isEmpty())
                r.message +=
                    QStringLiteral("<br>Weitere nützliche Programme finden Sie <a href=\"") +
                    in.urlOtherProducts.toHtmlEscaped() + QStringLiteral("\">hier</a>.");
        }
    }
    if (!r.programFound)
        r.message +=
            QStringLiteral("Das Online-Update unterstützt dieses Programm zur Zeit noch nicht.");
    // The newest items, shown in the file's order.
    auto newer = [](const Shown& a, const Shown& b) {
        // Newest date first, then the higher id, then the later line. The last step separates
        // items equal in both, so the selection is unambiguous.
        if (a.line.date != b.line.date)
            return a.line.date > b.line.date;
        if (a.line.id != b.line.id)
            return a.line.id > b.line.id;
        return a.order > b.order;
    };
    if (shown.size() > size_t(kMaxNewsShown)) {
        // Only moves the newest kMaxNewsShown items to the front, in no particular order; the sort
        // afterwards restores the order of the file.
        std::nth_element(shown.begin(), shown.begin() + kMaxNewsShown, shown.end(), newer);
        shown.resize(kMaxNewsShown);
        std::sort(shown.begin(), shown.end(),
                  [](const Shown& a, const Shown& b) { return a.order < b.order; });
    }
    QString news;
    for (const Shown& item : shown) {
        const TNewsLine& n = item.line;
        // An unseen item sets update even when the program itself is current. With a last id of
        // 10, shown items 12 and 11 give a new last id of 12; items dropped above have no
        // influence on it.
        if (in.lastMsgID < n.id)
            r.update = true;
        news += QStringLiteral("<li><b>") + n.date.toString(QStringLiteral("dd.MM.yyyy")) +
                QStringLiteral("</b><br>") + n.html + QStringLiteral("<br><br>");
        r.newLastMsgID = std::max(r.newLastMsgID, n.id);
    }
    if (!news.isEmpty()) {
        news.chop(8); // the last "<br><br>"
        r.news =
            QStringLiteral("<br><br><b><font size=\"11\">Weitere Neuigkeiten</font></b><br><ul>") +
            news + QStringLiteral("</ul>");
    }
    return r;
}

// The colour names are VCL ones, so the text has to go through TranslateMakerMarkup before it is
// displayed. The error text is escaped, as it may contain "<" or "&".
QString UpdateErrorMessage(const QString& errorText, bool debug, const QString& versionFileUrl) {
    QString msg =
        QStringLiteral("<FONT color=\"clWhite\" bgcolor=\"clRed\"><b> Fehler </b></font> ") +
        errorText.toHtmlEscaped();
    if (debug)
        msg += QStringLiteral("<br>") + versionFileUrl.toHtmlEscaped();
    return msg;
}

// Rewrites font tags only and copies all other text as it is. <font size="12" color="clRed">
// becomes <span style="font-size:12pt;color:#ff0000">.
QString TranslateMakerMarkup(const QString& html) {
    static const QRegularExpression fontTag(QStringLiteral("<\\s*(/?)\\s*font\\b([^>]*)>"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression attr(
        QStringLiteral("([a-zA-Z-]+)\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s\"'>]+))"));
    QString out;
    qsizetype pos = 0;
    auto it = fontTag.globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // Copies the text between the previous font tag and this one; pos then marks where the
        // next copy starts.
        out += html.mid(pos, m.capturedStart() - pos);
        pos = m.capturedEnd();
        if (!m.captured(1).isEmpty()) {
            out += QStringLiteral("</span>");
            continue;
        }
        QStringList style;
        auto a = attr.globalMatch(m.captured(2));
        while (a.hasNext()) {
            const QRegularExpressionMatch am = a.next();
            const QString name = am.captured(1).toLower();
            // The pattern has one group each for double-quoted, single-quoted and bare values; the
            // first one that is not empty is the value.
            QString value = am.captured(2);
            if (value.isEmpty())
                value = am.captured(3);
            if (value.isEmpty())
                value = am.captured(4);
            // Sizes and font names skip the colour lookup, but every value passes the character
            // filter before it enters the style attribute.
            value = cssSafe(name == QLatin1String("size") || name == QLatin1String("face")
                                ? value
                                : vclColour(value));
            if (value.isEmpty())
                continue;
            if (name == QLatin1String("color"))
                style << QStringLiteral("color:") + value;
            else if (name == QLatin1String("bgcolor"))
                style << QStringLiteral("background-color:") + value;
            else if (name == QLatin1String("face"))
                style << QStringLiteral("font-family:") + value;
            else if (name == QLatin1String("size")) {
                bool ok = false;
                const int pt = value.toInt(&ok);
                if (ok && pt > 0 && pt < 100)
                    style << QStringLiteral("font-size:%1pt").arg(pt);
            }
        }
        // A tag without usable attributes still becomes a span, because its closing tag is turned
        // into </span> regardless and needs a partner.
        out += style.isEmpty() ? QStringLiteral("<span>")
                               : QStringLiteral("<span style=\"") + style.join(QLatin1Char(';')) +
                                     QStringLiteral("\">");
    }
    out += html.mid(pos);
    return out;
}

// Starts at 1, as the first argument is the program itself. "--" is tested before "-", since
// otherwise "--debug" would be left as "-debug" and not match.
bool HasDebugSwitch(const QStringList& arguments) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        QString a = arguments.at(i);
        if (a.startsWith(QLatin1String("--")))
            a = a.mid(2);
        else if (a.startsWith(QLatin1Char('-')) || a.startsWith(QLatin1Char('/')))
            a = a.mid(1);
        if (a.compare(QLatin1String("debug"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The ##PROG## placeholder remains in the URLs until ReplaceProgCode fills it in. An empty base
// gives empty URLs.
TUpdateUrls StandardUpdateUrls(const QString& serverBase) {
    const QString base = AppPaths::withTrailingSlash(serverBase.trimmed());
    if (base.isEmpty())
        return {};
    return {base + QStringLiteral("updates.txt"), base + QStringLiteral("update.php?prog=##PROG##"),
            base + QStringLiteral("##PROG##chg.htm")};
}

// The code is inserted in lower case, so "ABC" yields "prog=abc"; a URL without the placeholder is
// returned unchanged.
QString ReplaceProgCode(const QString& url, const QString& productCode) {
    QString u = url;
    return u.replace(QStringLiteral("##PROG##"), productCode.toLower());
}

// Style blocks go first, including their content; one that is never closed is removed up to the
// end of the text. Then each opening tag is rebuilt from the attributes that may stay, while
// closing tags do not match the pattern and are copied like text.
QString WithoutResources(const QString& html) {
    static const QRegularExpression styleBlock(
        QStringLiteral("<\\s*style\\b.*?(<\\s*/\\s*style\\s*>|$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression tag(QStringLiteral("<\\s*([a-zA-Z][a-zA-Z0-9]*)\\b([^>]*)>"));
    static const QRegularExpression attr(
        QStringLiteral("([a-zA-Z-]+)\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s\"'>]+))"));
    const QString text = QString(html).remove(styleBlock);
    QString out;
    qsizetype pos = 0;
    auto it = tag.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += text.mid(pos, m.capturedStart() - pos);
        pos = m.capturedEnd();
        const QString name = m.captured(1).toLower();
        // Only the tag itself is dropped; text between it and its closing tag stays.
        if (name == QLatin1String("link") || name == QLatin1String("object") ||
            name == QLatin1String("embed") || name == QLatin1String("iframe"))
            continue;
        // Attributes that load nothing are kept; src, background and styles naming an address
        // are dropped. An image is replaced by its alt text.
        QString kept;
        QString alt;
        auto a = attr.globalMatch(m.captured(2));
        while (a.hasNext()) {
            const QRegularExpressionMatch am = a.next();
            const QString attrName = am.captured(1).toLower();
            // At most one of the three groups has matched and the others are empty, so joining
            // them gives the value.
            const QString value = am.captured(2) + am.captured(3) + am.captured(4);
            if (attrName == QLatin1String("alt"))
                alt = value;
            if (attrName == QLatin1String("src") || attrName == QLatin1String("background") ||
                (attrName == QLatin1String("style") &&
                 value.contains(QLatin1String("url"), Qt::CaseInsensitive)))
                continue;
            kept += QLatin1Char(' ') + am.captured(0);
        }
        if (name == QLatin1String("img")) {
            // Entities are resolved before the text is escaped again, or "&amp;" would end up as
            // "&amp;amp;". "&amp;" comes last, so that "&amp;lt;" becomes "&lt;" and not "<".
            alt.replace(QLatin1String("&lt;"), QLatin1String("<"))
                .replace(QLatin1String("&gt;"), QLatin1String(">"))
                .replace(QLatin1String("&quot;"), QLatin1String("\""))
                .replace(QLatin1String("&#39;"), QLatin1String("'"))
                .replace(QLatin1String("&amp;"), QLatin1String("&"));
            out += alt.toHtmlEscaped();
            continue;
        }
        // Attributes without a value and a closing slash are not matched above and so disappear:
        // "<br/>" becomes "<br>".
        out += QLatin1Char('<') + m.captured(1) + kept + QLatin1Char('>');
    }
    out += text.mid(pos);
    return out;
}
