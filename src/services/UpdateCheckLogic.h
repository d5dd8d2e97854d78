#pragma once
// The widget-free logic of the online update check: the version compare, the check interval and
// its stored values, the decision whether a check is due, the reading of the maker's version
// file and the HTML message built from it, and the translation of the maker's markup into what
// Qt's rich text shows.
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

// Whether ver2 names a later version than ver1 ("4.5" < "4.5b" < "4.5.1" < "4.6"; "4.5.0" equals
// "4.5"; "4.10" is later than "4.9"). Letters count below numbers; a number too large for an int
// counts as a letter.
bool Ver2GreaterVer1(const QString& ver1, const QString& ver2);

enum class TAutoUpdateInterval { aaiDisabled, aai4Weeks, aai8Weeks, aai1Year };
enum class TShowDlg { sdNone, sdUpdate, sdWish };

// "aai4Weeks" ...
QString AutoUpdateIntervalToStr(TAutoUpdateInterval interval);
// The value whose name equals text without regard to case, else def.
TAutoUpdateInterval StrToAutoUpdateInterval(const QString& text, TAutoUpdateInterval def);
// 0, 28, 56 or 365.
int IntervalDays(TAutoUpdateInterval interval);

// Stored moments of the update-check key: ISO 8601 text, local time ("2026-12-18T10:00:00",
// a day as "2026-12-18"). "0", an empty or unreadable text means never (an invalid value).
QDateTime ReadStoredDateTime(const QString& text);
QDate ReadStoredDate(const QString& text);
QString StoredDateTimeText(const QDateTime& moment);
QString StoredDateText(const QDate& day);
// A stored integer; anything unreadable gives def.
int ReadStoredInt(const QString& text, int def);

// Whether an automatic (or forced) run asks the server, and whether it opens the dialog without
// asking (the very first automatic run).
struct TCheckDecision {
    bool check = false;
    bool firstRun = false; // LastCheck was never written and the interval is on
};
// lastCheck invalid = never. A lastCheck in the future (the clock went back) counts as due.
TCheckDecision DecideCheck(bool checkAlways, TAutoUpdateInterval interval,
                           const QDateTime& lastCheck, const QDateTime& now);
// The feedback invitation is due: not checking, FirstCheck known and more than 112 days ago,
// not offered yet.
bool WishDue(bool checking, const QDate& firstCheck, const QDate& today, bool wishShown);

// The answer body as lines: UTF-8 (a leading BOM dropped; a body that is not valid UTF-8 is read
// as Latin-1), split at CR LF, LF or CR. A last line without its line break is kept unless
// dropIncompleteLast (an answer cut at the size cap).
QStringList SplitVersionFile(const QByteArray& body, bool dropIncompleteLast = false);

// A news line "number=YYYY-MM-DD|html". False for a line whose date is not of that form (or no
// real day); a number that is not an integer counts as 0.
struct TNewsLine {
    int id = 0;
    QDate date;
    QString html;
};
bool ParseNewsLine(const QString& line, TNewsLine& out);

// What the check needs beside the lines.
struct TVersionFileInput {
    QString productCode; // "VKQ"
    QString ownVersion;  // "4.5"
    int lastMsgID = 0;   // the stored LastMsgID
    QDate today;
    QString urlDownload, urlChanges, urlOtherProducts; // "##PROG##" already replaced
};
struct TVersionFileResult {
    QString message;      // the version part of the HTML message
    QString news;         // the wrapped news part (empty when there is none)
    bool update = false;  // a newer version, or news above lastMsgID
    int newLastMsgID = 0; // the larger of lastMsgID and every news number shown
    bool programFound = false;
    int skippedLines = 0; // malformed news lines, skipped
};
// At most kMaxNewsShown news items are shown: the newest by date (then number), in the file's
// order. An answer of many thousand lines would otherwise make a page the label cannot lay out.
inline constexpr int kMaxNewsShown = 50;
TVersionFileResult EvaluateVersionFile(const QStringList& lines, const TVersionFileInput& in);

// The red error message: the error text (escaped) and, in debug mode, a line break and the
// version file address.
QString UpdateErrorMessage(const QString& errorText, bool debug, const QString& versionFileUrl);

// The maker's markup that Qt's rich text does not know, translated: <font> with VCL colour names
// ("clWhite"), bgcolor and a point size ("12") becomes a <span> with a style.
QString TranslateMakerMarkup(const QString& html);

// The server's HTML without anything that would make the rich-text view load a resource (a file,
// a device such as /dev/zero, an address): an image becomes its alt text (escaped) or nothing;
// style sheets, links to them and background images are dropped.
QString WithoutResources(const QString& html);

// The switch "debug" in any letter case, with or without a leading "-", "--" or "/" (the first
// argument, the program, is not looked at).
bool HasDebugSwitch(const QStringList& arguments);

// The maker's standard addresses below a server base address (a missing final "/" is added).
struct TUpdateUrls {
    QString versionFile, download, changes;
};
TUpdateUrls StandardUpdateUrls(const QString& serverBase);
// Replaces every "##PROG##" by the product code in lower case.
QString ReplaceProgCode(const QString& url, const QString& productCode);
