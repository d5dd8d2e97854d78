// The online update check: version compare, interval decision, proxy list, version file reader
// and message texts as tables; then real checks against servers on 127.0.0.1 (answers, news,
// errors, redirects, time-out, size cap, line breaks, proxy) and the assistant answered by its
// hook.
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "services/OnlineUpdateDlg.h"
#include "services/UpdateCheckLogic.h"
#include "services/ZVOnlineUpdate.h"
#include "services/ZvNet.h"
#include "ui/Messages.h"

#include "common/LocalHttpServer.h"
#include "common/TestEnv.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QUrl>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using gmtest::kUpdateCheckKey;
using gmtest::THttpResponse;
using gmtest::TLocalHttpServer;

namespace {

std::string s(const QString& q) {
    return q.toStdString();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Pure logic

TEST(Ver2GreaterVer1, Table) {
    struct Case {
        const char* v1;
        const char* v2;
        bool greater;
    } cases[] = {
        {"", "", false},
        {"4.5", "", false},
        {"", "4.5", true},
        {"4.5", "4.5", false},
        {"4.5", "4.5.0", false},
        {"4.5.0", "4.5", false},
        {"4.5", "4.5a", true},
        {"4.5", "4.05", false},
        {"4.5", "4.5b", true},
        {"4.5b", "4.5.1", true},
        {"4.5.1", "4.6", true},
        {"4.6", "4.5.1", false},
        {"4.9", "4.10", true},
        {"4.10", "4.9", false},
        {"4.5", "4.4", false},
        {"4.5A", "4.5b", true},
        {"4.5B", "4.5b", false},
        {"4.5", "5", true},
        {"4.5", " 4 . 6 ", true},
        {"4.5.1", "4.5.99999999999", true},
        {"4.5z", "4.5.1", true},
        {"4.5", "4.5z", true},
        // Digit strings of any length compare as numbers.
        {"4.5", "99999999999999999999", true},
        {"99999999999999999999", "4.5", false},
        {"99999999999999999999", "100000000000000000000", true},
        {"100000000000000000000", "99999999999999999999", false},
        {"4.2147483647", "4.2147483648", true},
        {"4.00000000000000000000001", "4.1", false},
        {"4.5", "4.5.00000000000000000000", false},
        {"4.5.99999999999", "4.5a", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ver2GreaterVer1(c.v1, c.v2), c.greater) << c.v1 << " / " << c.v2;
}

TEST(UpdateInterval, NamesDaysAndDefaults) {
    for (auto v : {TAutoUpdateInterval::aaiDisabled, TAutoUpdateInterval::aai4Weeks,
                   TAutoUpdateInterval::aai8Weeks, TAutoUpdateInterval::aai1Year})
        EXPECT_EQ(StrToAutoUpdateInterval(AutoUpdateIntervalToStr(v).toUpper(),
                                          TAutoUpdateInterval::aai1Year),
                  v);
    EXPECT_EQ(StrToAutoUpdateInterval("jeden Tag", TAutoUpdateInterval::aai4Weeks),
              TAutoUpdateInterval::aai4Weeks);
    EXPECT_EQ(IntervalDays(TAutoUpdateInterval::aaiDisabled), 0);
    EXPECT_EQ(IntervalDays(TAutoUpdateInterval::aai4Weeks), 28);
    EXPECT_EQ(IntervalDays(TAutoUpdateInterval::aai8Weeks), 56);
    EXPECT_EQ(IntervalDays(TAutoUpdateInterval::aai1Year), 365);
}

TEST(UpdateStoredValues, NeverAndIsoTexts) {
    EXPECT_FALSE(ReadStoredDateTime("0").isValid());
    EXPECT_FALSE(ReadStoredDateTime("").isValid());
    EXPECT_FALSE(ReadStoredDateTime("gestern").isValid());
    EXPECT_EQ(ReadStoredDateTime("2026-12-18T10:00:00"),
              QDateTime(QDate(2026, 12, 18), QTime(10, 0)));
    EXPECT_EQ(ReadStoredDateTime("2026-12-18"), QDateTime(QDate(2026, 12, 18), QTime(0, 0)));
    EXPECT_EQ(ReadStoredDate("2026-12-18"), QDate(2026, 12, 18));
    EXPECT_FALSE(ReadStoredDate("18.12.2026").isValid());
    EXPECT_EQ(StoredDateTimeText(QDateTime(QDate(2026, 12, 18), QTime(10, 0))),
              "2026-12-18T10:00:00");
    EXPECT_EQ(StoredDateText(QDate(2026, 12, 18)), "2026-12-18");
    EXPECT_EQ(ReadStoredInt("12", 0), 12);
    EXPECT_EQ(ReadStoredInt("zwölf", 3), 3);
}

TEST(UpdateDecision, Table) {
    const QDateTime now(QDate(2026, 12, 18), QTime(10, 0));
    using I = TAutoUpdateInterval;
    struct Case {
        bool always;
        I interval;
        QDateTime last;
        bool check, firstRun;
    } cases[] = {
        {false, I::aai4Weeks, {}, false, true},    // first run: dialog, no request
        {false, I::aaiDisabled, {}, false, false}, // off: nothing, not even the dialog
        {true, I::aaiDisabled, {}, true, false},   // the button always asks
        {false, I::aai4Weeks, now.addDays(-27), false, false},
        {false, I::aai4Weeks, now.addDays(-29), true, false},
        {false, I::aai4Weeks, now.addDays(-28), false, false}, // due from tomorrow
        {false, I::aai4Weeks, QDateTime(now.date().addDays(-28), QTime(0, 0)), true, false},
        {false, I::aai8Weeks, now.addDays(-55), false, false},
        {false, I::aai8Weeks, now.addDays(-57), true, false},
        {false, I::aai1Year, now.addDays(-364), false, false},
        {false, I::aai1Year, now.addDays(-366), true, false},
        {false, I::aai4Weeks, now.addDays(3), true, false}, // the clock went back
        {false, I::aaiDisabled, now.addDays(-400), false, false},
    };
    int i = 0;
    for (const Case& c : cases) {
        const TCheckDecision d = DecideCheck(c.always, c.interval, c.last, now);
        EXPECT_EQ(d.check, c.check) << "case " << i;
        EXPECT_EQ(d.firstRun, c.firstRun) << "case " << i;
        ++i;
    }
    EXPECT_TRUE(WishDue(false, now.date().addDays(-113), now.date(), false));
    EXPECT_FALSE(WishDue(false, now.date().addDays(-112), now.date(), false));
    EXPECT_FALSE(WishDue(true, now.date().addDays(-200), now.date(), false));
    EXPECT_FALSE(WishDue(false, now.date().addDays(-200), now.date(), true));
    EXPECT_FALSE(WishDue(false, QDate(), now.date(), false));
}

TEST(ProxyList, ParseTable) {
    struct Case {
        const char* list;
        const char* server;
        int port;
    } cases[] = {
        {"http=proxy:8080;https=proxy:8443", "proxy", 8080},
        {"https=secure:8443;http=plain:3128", "plain", 3128},
        {"proxy.example:3128", "proxy.example", 3128},
        {"", "", 0},
        {"http=proxy", "", 0},
        {"http=proxy:abc", "proxy", 0},
        {"http=[::1]:3128", "[::1]", 3128},
        {"http=[::1]", "", 0},
        {"http=10.0.0.1:80;", "10.0.0.1", 80},
    };
    for (const Case& c : cases) {
        QString server = "x";
        int port = -1;
        ParseProxyList(c.list, "http", server, port);
        EXPECT_EQ(s(server), c.server) << c.list;
        EXPECT_EQ(port, c.port) << c.list;
    }
}

TEST(ProxyList, FromEnvironmentValueTable) {
    struct Case {
        const char* value;
        const char* list;
    } cases[] = {
        {"http://user:geheim@proxy.example:3128/pfad", "http=proxy.example:3128"},
        {"proxy.example:8080", "http=proxy.example:8080"},
        {"https://proxy.example:8443", "http=proxy.example:8443"},
        {"http://proxy.example", "http=proxy.example:1080"},
        {"http://[::1]:3128", "http=[::1]:3128"},
        {"", ""},
        {"   ", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s(ProxyListFromEnvValue(c.value)), c.list) << c.value;
}

TEST(ProxyList, NoProxyTable) {
    struct Case {
        const char* host;
        const char* list;
        bool match;
    } cases[] = {
        {"tavelin.example", "", false},
        {"tavelin.example", "*", true},
        {"tavelin.example", "localhost, .example", true},
        {"tavelin.example", "example", true},
        {"notexample", "example", false},
        {"127.0.0.1", "localhost,127.0.0.1", true},
        {"::1", "[::1]", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NoProxyMatches(c.host, c.list), c.match) << c.host << " / " << c.list;
}

TEST(VersionFile, LineBreaksBomAndEncoding) {
    const QStringList expected{"VKQ=4.5", "MSG", "1=2026-12-18|Hallo"};
    for (const QByteArray& body : {QByteArray("VKQ=4.5\r\nMSG\r\n1=2026-12-18|Hallo\r\n"),
                                   QByteArray("VKQ=4.5\nMSG\n1=2026-12-18|Hallo\n"),
                                   QByteArray("VKQ=4.5\rMSG\r1=2026-12-18|Hallo"),
                                   QByteArray("\xEF\xBB\xBFVKQ=4.5\r\nMSG\n1=2026-12-18|Hallo\r")})
        EXPECT_EQ(SplitVersionFile(body), expected) << body.toStdString();
    EXPECT_EQ(SplitVersionFile("a\r\n\r\nb"), QStringList({"a", "", "b"}));
    EXPECT_EQ(SplitVersionFile("1=2026-12-18|Gr\xFC\xDF"
                               "e"),
              QStringList({"1=2026-12-18|Grüße"}));
    EXPECT_EQ(SplitVersionFile("1=2026-12-18|Gr\xC3\xBC\xC3\x9F"
                               "e"),
              QStringList({"1=2026-12-18|Grüße"}));
    EXPECT_EQ(SplitVersionFile("VKQ=4.6\r\nVKQ=4.", true), QStringList({"VKQ=4.6"}));
}

TEST(VersionFile, NewsLineTable) {
    struct Case {
        const char* line;
        bool ok;
        int id;
        QDate date;
        const char* html;
    } cases[] = {
        {"7=2026-12-18|<b>Neu</b>", true, 7, QDate(2026, 12, 18), "<b>Neu</b>"},
        {"x=2026-12-18|Text", true, 0, QDate(2026, 12, 18), "Text"},
        {"7=2026/12/18|a|b", true, 7, QDate(2026, 12, 18), "a|b"},
        {"7=26-12-18|Text", false, 0, {}, ""},
        {"7=2026-12-1|Text", false, 0, {}, ""},
        {"7=2026-02-30|Text", false, 0, {}, ""},
        {"7=2026-12-18", false, 0, {}, ""},
        {"2026-12-18|Text", false, 0, {}, ""},
        {"", false, 0, {}, ""},
    };
    for (const Case& c : cases) {
        TNewsLine n;
        ASSERT_EQ(ParseNewsLine(c.line, n), c.ok) << c.line;
        if (!c.ok)
            continue;
        EXPECT_EQ(n.id, c.id) << c.line;
        EXPECT_EQ(n.date, c.date) << c.line;
        EXPECT_EQ(s(n.html), c.html) << c.line;
    }
}

namespace {

TVersionFileInput input(int lastMsgID = 0) {
    TVersionFileInput in;
    in.productCode = "VKQ";
    in.ownVersion = "4.5";
    in.lastMsgID = lastMsgID;
    in.today = QDate(2026, 12, 18);
    in.urlDownload = "https://tavelin.example/update.php?prog=vkq";
    in.urlChanges = "https://tavelin.example/vkqchg.htm";
    return in;
}

const char kNewVersion46[] =
    "<p><font size=\"12\">Die <b>neue Version 4.6</b> ist verfügbar!</font></p>"
    "<br>Download der neuen Version und Hinweise auf der <a "
    "href=\"https://tavelin.example/update.php?prog=vkq\">Update-Seite</a>."
    "<br>Was ist <a href=\"https://tavelin.example/vkqchg.htm\">neu</a>?";

} // namespace

TEST(VersionFile, ProgramLines) {
    struct Case {
        QStringList lines;
        QString message;
        bool update;
    } cases[] = {
        {{"VKQ=4.5"}, "Ihre Version ist <b>aktuell</b>.", false},
        {{"vkq 4.5|Hinweis"}, "Ihre Version ist <b>aktuell</b>.", false},
        {{"VKQ=4.6|x"}, kNewVersion46, true},
        {{"VKQ=4.5.0"}, "Ihre Version ist <b>aktuell</b>.", false},
        {{"VKQ=4.05"}, "Ihre Version ist <b>aktuell</b>.", false},
        {{"ABC=9.0", "VKQ=4.6"}, kNewVersion46, true},
        {{"VKQ=99999999999999999999"},
         QString(kNewVersion46).replace("4.6", "99999999999999999999"),
         true},
        // The last line's message wins; the newer version found before still opens the dialog.
        {{"VKQ=4.6", "VKQ=4.5"}, "Ihre Version ist <b>aktuell</b>.", true},
        {{"ABC=9.0", "Kommentar"},
         "Das Online-Update unterstützt dieses Programm zur Zeit noch nicht.",
         false},
        {{"MSG", "VKQ=4.6"},
         "Das Online-Update unterstützt dieses Programm zur Zeit noch nicht.",
         false},
    };
    for (const Case& c : cases) {
        const TVersionFileResult r = EvaluateVersionFile(c.lines, input());
        EXPECT_EQ(s(r.message), s(c.message)) << s(c.lines.join('|'));
        EXPECT_EQ(r.update, c.update) << s(c.lines.join('|'));
        EXPECT_TRUE(r.news.isEmpty());
    }
    TVersionFileInput in = input();
    in.urlDownload.clear();
    in.urlChanges.clear();
    in.urlOtherProducts = "https://tavelin.example/";
    EXPECT_EQ(s(EvaluateVersionFile({"VKQ=4.5a"}, in).message),
              "<p><font size=\"12\">Die <b>neue Version 4.5a</b> ist verfügbar!</font></p>");
    EXPECT_EQ(s(EvaluateVersionFile({"VKQ=4.5"}, in).message),
              "Ihre Version ist <b>aktuell</b>.<br>Weitere nützliche Programme finden Sie <a "
              "href=\"https://tavelin.example/\">hier</a>.");
    EXPECT_EQ(s(EvaluateVersionFile({"VKQ=<i>4.6</i>"}, input()).message).find("<i>"),
              std::string::npos);
}

TEST(VersionFile, NewsWithinAndBeyond180DaysAboveAndBelowLastMsgID) {
    const QStringList lines{"VKQ=4.5",
                            "MSG",
                            "3=2026-12-01|Drei",
                            "5=2026-06-22|Fünf",   // 179 days ago: shown
                            "9=2026-06-21|Neun",   // 180 days ago: neither shown nor counted
                            "4=kein Datum|Kaputt", // malformed: skipped
                            ""};
    TVersionFileResult r = EvaluateVersionFile(lines, input(3));
    EXPECT_TRUE(r.update); // 5 > 3
    EXPECT_EQ(r.newLastMsgID, 5);
    EXPECT_EQ(r.skippedLines, 1);
    EXPECT_EQ(s(r.message), "Ihre Version ist <b>aktuell</b>.");
    EXPECT_EQ(s(r.news), "<br><br><b><font size=\"11\">Weitere Neuigkeiten</font></b><br><ul>"
                         "<li><b>01.12.2026</b><br>Drei<br><br>"
                         "<li><b>22.06.2026</b><br>Fünf</ul>");

    r = EvaluateVersionFile(lines, input(5)); // nothing above 5: news shown, no dialog reason
    EXPECT_FALSE(r.update);
    EXPECT_EQ(r.newLastMsgID, 5);
    EXPECT_FALSE(r.news.isEmpty());

    r = EvaluateVersionFile({"VKQ=4.5", "MSG", "9=2026-01-01|Alt"}, input(0));
    EXPECT_FALSE(r.update);
    EXPECT_EQ(r.newLastMsgID, 0);
    EXPECT_TRUE(r.news.isEmpty());
}

TEST(VersionFile, AtMostTheNewestFiftyNewsInFileOrder) {
    // 120 items dated over the last 120 days, in no order of date; item 1000 is the newest of
    // one day, 999 an older number of the same day.
    QStringList lines{"VKQ=4.5", "MSG"};
    for (int i = 0; i < 120; ++i) {
        const int daysAgo = (i * 37) % 120;
        lines << QStringLiteral("%1=%2|Nr %1")
                     .arg(i + 1)
                     .arg(QDate(2026, 12, 18).addDays(-daysAgo).toString("yyyy-MM-dd"));
    }
    lines << "999=2026-12-18|Gleicher Tag, kleinere Nummer";
    const TVersionFileResult r = EvaluateVersionFile(lines, input(5000));
    EXPECT_EQ(r.news.count("<li>"), kMaxNewsShown);
    // The newest 50 days are 0..49 days ago; item 1 (0 days ago) is in, one 50 days ago is out.
    QStringList shown;
    for (int i = 0; i < 120; ++i)
        if ((i * 37) % 120 < 49)
            shown << QStringLiteral("Nr %1<").arg(i + 1);
    shown << "Gleicher Tag";
    ASSERT_EQ(shown.size(), kMaxNewsShown);
    qsizetype last = -1;
    for (const QString& item : shown) { // in the file's order
        const qsizetype at = r.news.indexOf(item);
        EXPECT_GT(at, last) << s(item);
        last = at;
    }
    for (int i = 0; i < 120; ++i)
        if ((i * 37) % 120 >= 49)
            EXPECT_FALSE(r.news.contains(QStringLiteral("Nr %1<").arg(i + 1))) << i;
    EXPECT_FALSE(r.update); // nothing above 5000
    // Only the numbers shown count.
    const TVersionFileResult low = EvaluateVersionFile(lines, input(0));
    EXPECT_TRUE(low.update);
    EXPECT_EQ(low.newLastMsgID, 999);
}

TEST(UpdateMessages, NoResourceIsLeftInTheServersHtml) {
    const struct {
        const char* html;
        const char* shown;
    } cases[] = {
        {"a<img src=\"/dev/zero\" alt=\"Logo &amp; Bild\">b", "aLogo &amp; Bildb"},
        {"a<IMG SRC=/dev/zero>b", "ab"},
        {"<img alt=\"&lt;Bild&gt;\" src='http://127.0.0.1:9/x.png'/>", "&lt;Bild&gt;"},
        {"<style>@import url(/dev/zero);</style>Text", "Text"},
        {"<link rel=\"stylesheet\" href=\"/dev/zero\">Text", "Text"},
        {"<table background=\"/dev/zero\"><tr><td>x</td></tr></table>",
         "<table><tr><td>x</td></tr></table>"},
        {"<span style=\"background-image:url(/dev/zero)\">x</span>", "<span>x</span>"},
        {"<b>fett</b> <a href=\"https://tavelin.example/\">Link</a> <font "
         "color=\"clRed\">rot</font>",
         "<b>fett</b> <a href=\"https://tavelin.example/\">Link</a> <font "
         "color=\"clRed\">rot</font>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(s(WithoutResources(c.html)), c.shown) << c.html;
}

TEST(UpdateMessages, ErrorEscapedAndDebugAddress) {
    EXPECT_EQ(s(UpdateErrorMessage("Fehler <404> & mehr", false, "http://a/b?c=1&d=2")),
              "<FONT color=\"clWhite\" bgcolor=\"clRed\"><b> Fehler </b></font> Fehler &lt;404&gt; "
              "&amp; mehr");
    EXPECT_EQ(s(UpdateErrorMessage("x", true, "http://a/b?c=1&d=2")),
              "<FONT color=\"clWhite\" bgcolor=\"clRed\"><b> Fehler </b></font> "
              "x<br>http://a/b?c=1&amp;d=2");
}

TEST(UpdateMessages, MakerMarkupTranslated) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"<FONT color=\"clWhite\" bgcolor=\"clRed\"><b> Fehler </b></font> x",
         "<span style=\"color:#ffffff;background-color:#ff0000\"><b> Fehler </b></span> x"},
        {"<font size=\"12\">Neu</font>", "<span style=\"font-size:12pt\">Neu</span>"},
        {"<font color='#123456' face=Arial>a</font>",
         "<span style=\"color:#123456;font-family:Arial\">a</span>"},
        {"<font color=\"red;x:url(y)\">a</font>", "<span style=\"color:redxurly\">a</span>"},
        {"<font>a</font>", "<span>a</span>"},
        {"<b>ohne</b>", "<b>ohne</b>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s(TranslateMakerMarkup(c.in)), c.out) << c.in;
}

TEST(UpdateMessages, DebugSwitchAndStandardAddresses) {
    struct Case {
        QStringList args;
        bool debug;
    } cases[] = {
        {{"glyphmoor"}, false},           {{"glyphmoor", "debug"}, true},
        {{"glyphmoor", "-DEBUG"}, true},  {{"glyphmoor", "/Debug"}, true},
        {{"glyphmoor", "--debug"}, true}, {{"debug"}, false},
        {{"glyphmoor", "debugx"}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HasDebugSwitch(c.args), c.debug) << s(c.args.join(' '));
    const TUpdateUrls u = StandardUpdateUrls("https://tavelin.example");
    EXPECT_EQ(s(u.versionFile), "https://tavelin.example/updates.txt");
    EXPECT_EQ(s(ReplaceProgCode(u.download, "VKQ")), "https://tavelin.example/update.php?prog=vkq");
    EXPECT_EQ(s(ReplaceProgCode(u.changes, "VKQ")), "https://tavelin.example/vkqchg.htm");
    EXPECT_TRUE(StandardUpdateUrls("  ").versionFile.isEmpty());
}

TEST(UpdateMessages, NetworkErrorTextsAreGerman) {
    EXPECT_EQ(s(NetworkErrorText(QNetworkReply::HostNotFoundError, "tavelin.example", 10)),
              "Der Server \"tavelin.example\" wurde nicht gefunden. Bitte prüfen Sie die "
              "Internetverbindung.");
    EXPECT_EQ(s(NetworkErrorText(QNetworkReply::TimeoutError, "h", 10)),
              "Der Server \"h\" hat nicht innerhalb von 10 Sekunden geantwortet.");
    EXPECT_EQ(s(NetworkErrorText(QNetworkReply::SslHandshakeFailedError, "h", 10)),
              "Die sichere Verbindung (TLS) zum Server \"h\" ist fehlgeschlagen.");
    // The usual English phrases in German, a server's own text as it came.
    EXPECT_EQ(s(HttpStatusText(404, "Not Found")),
              "Der Server meldet den HTTP-Status 404 (Nicht gefunden).");
    EXPECT_EQ(s(HttpStatusText(404, "File not found")),
              "Der Server meldet den HTTP-Status 404 (Datei nicht gefunden).");
    EXPECT_EQ(s(HttpStatusText(503, "Service Unavailable")),
              "Der Server meldet den HTTP-Status 503 (Dienst nicht verfügbar).");
    EXPECT_EQ(s(HttpStatusText(500, "Wartung bis 12 Uhr")),
              "Der Server meldet den HTTP-Status 500 (Wartung bis 12 Uhr).");
}

// ---------------------------------------------------------------------------------------------
// Real checks against servers on the loopback interface

namespace {

class OnlineUpdateCheck : public ::testing::Test {
protected:
    TLocalHttpServer server;
    TZVOnlineUpdate update{TUpdateIdentity{}};
    std::vector<std::pair<Msg::Kind, QString>> boxes;

    void SetUp() override {
        {
            // Neither an administrator's nor the user's values: the program's own defaults.
            gmtest::clearUpdateCheck();
            Registry::RegistryFile reg(regFile());
            reg.setValue(kUpdateCheckKey, "Server", QString::fromLatin1(server.baseUrl()));
            ASSERT_TRUE(reg.save());
        }
        update.timeoutMs = 2000;
        Msg::setHook([this](Msg::Kind kind, const QString& text) {
            boxes.emplace_back(kind, text);
            return false;
        });
    }
    void TearDown() override {
        Msg::setHook({});
        TOnlineUpdateDlg::setExecHook({});
        Shell::setOpenHook({});
        qunsetenv("http_proxy");
        gmtest::restoreUpdateCheckDefaults();
    }

    // The user's file: the program writes nothing else.
    static QString regFile() { return Registry::rootFile(Registry::Root::User); }
    static QString value(const char* name) {
        return Registry::RegistryFile(regFile()).readString(kUpdateCheckKey, name, "<none>");
    }
    static void setValue(const char* name, const QString& v) {
        Registry::RegistryFile reg(regFile());
        reg.setValue(kUpdateCheckKey, name, v);
        ASSERT_TRUE(reg.save());
    }
    // Values of a user who has checked before: the next automatic run asks the server.
    static void checkedLongAgo() {
        const QDateTime old = QDateTime::currentDateTime().addDays(-40);
        setValue("FirstCheck", StoredDateText(old.date()));
        setValue("LastCheck", StoredDateTimeText(old));
    }
    TShowDlg check(QString& msg, bool always = true) {
        int id = -1;
        return update.CheckForUpdates(msg, always, id);
    }
    static QByteArray newsDate(int daysAgo) {
        return QDate::currentDate().addDays(-daysAgo).toString("yyyy-MM-dd").toLatin1();
    }
    static bool recentMoment(const QString& text) {
        const QDateTime t = ReadStoredDateTime(text);
        return t.isValid() && qAbs(t.secsTo(QDateTime::currentDateTime())) < 60;
    }
};

} // namespace

TEST_F(OnlineUpdateCheck, SameVersionIsCurrentAndWritesLastCheck) {
    server.route("/updates.txt", THttpResponse::ok("VKQ=4.5\r\nABC=1.0\r\n"));
    QString msg;
    EXPECT_EQ(check(msg), TShowDlg::sdNone);
    EXPECT_EQ(s(msg), "Ihre Version ist <b>aktuell</b>.");
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].method, "GET");
    EXPECT_EQ(server.requests()[0].target, "/updates.txt");
    EXPECT_EQ(server.requests()[0].headers.value("user-agent"), "Tavelin Glyphmoor/4.5");
    EXPECT_TRUE(recentMoment(value("LastCheck")));
    EXPECT_EQ(s(value("FirstCheck")), s(StoredDateText(QDate::currentDate())));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(OnlineUpdateCheck, TheMachineFileIsReadButNeverWrittenAlsoWhenWritable) {
    // An administrator's values in the machine file (writable here, as /etc is for root): the
    // check takes its server and interval from there and writes its state into the user's file.
    gmtest::clearUpdateCheck();
    {
        Registry::RegistryFile user(regFile());
        user.deleteKey(kUpdateCheckKey);
        ASSERT_TRUE(user.save());
        Registry::RegistryFile machine(Registry::rootFile(Registry::Root::Machine));
        machine.setValue(kUpdateCheckKey, "Server", QString::fromLatin1(server.baseUrl()));
        machine.setValue(kUpdateCheckKey, "Interval", "aai8Weeks");
        ASSERT_TRUE(machine.save());
    }
    ASSERT_TRUE(Registry::isWritable(Registry::rootFile(Registry::Root::Machine)));
    const QString machineFile = Registry::rootFile(Registry::Root::Machine);
    QFile before(machineFile);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray machineBytes = before.readAll();
    before.close();

    server.route("/updates.txt", THttpResponse::ok("VKQ=4.5\r\n"));
    QString msg;
    EXPECT_EQ(check(msg), TShowDlg::sdNone);
    EXPECT_EQ(server.requests().size(), 1); // the administrator's server
    EXPECT_TRUE(recentMoment(value("LastCheck")));
    EXPECT_EQ(s(value("FirstCheck")), s(StoredDateText(QDate::currentDate())));
    EXPECT_EQ(s(value("Server")), "<none>"); // not copied into the user's file
    TOnlineUpdateDlg::setExecHook([](TOnlineUpdateDlg& dlg) {
        EXPECT_EQ(dlg.autoUpdateInterval(), TAutoUpdateInterval::aai8Weeks);
        return 0;
    });
    update.Execute(true);
    TOnlineUpdateDlg::setExecHook({});
    EXPECT_EQ(s(value("Interval")), "aai8Weeks");
    QFile after(machineFile);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), machineBytes);
}

TEST_F(OnlineUpdateCheck, NewerVersionGivesBothLinksOnTheServer) {
    server.route("/updates.txt", THttpResponse::ok("VKQ=4.6|Hinweis\n"));
    QString msg;
    EXPECT_EQ(check(msg), TShowDlg::sdUpdate);
    const QString base = QString::fromLatin1(server.baseUrl());
    EXPECT_EQ(s(msg), s("<p><font size=\"12\">Die <b>neue Version 4.6</b> ist verfügbar!</font></p>"
                        "<br>Download der neuen Version und Hinweise auf der <a href=\"" +
                        base + "update.php?prog=vkq\">Update-Seite</a>.<br>Was ist <a href=\"" +
                        base + "vkqchg.htm\">neu</a>?"));
}

TEST_F(OnlineUpdateCheck, BodiesWithCrLfCrLfAndBom) {
    const QByteArray bodies[] = {"VKQ=4.6\rMSG\r1=" + newsDate(1) + "|Eins\r",
                                 "VKQ=4.6\nMSG\n1=" + newsDate(1) + "|Eins\n",
                                 "VKQ=4.6\r\nMSG\r\n1=" + newsDate(1) + "|Eins\r\n",
                                 "\xEF\xBB\xBFVKQ=4.6\r\nMSG\r\n1=" + newsDate(1) + "|Eins"};
    for (const QByteArray& body : bodies) {
        server.route("/updates.txt", THttpResponse::ok(body));
        QString msg;
        EXPECT_EQ(check(msg), TShowDlg::sdUpdate) << body.toStdString();
        EXPECT_TRUE(msg.contains("neue Version 4.6</b>")) << s(msg);
        EXPECT_TRUE(msg.contains("<br>Eins</ul>")) << s(msg);
    }
}

TEST_F(OnlineUpdateCheck, MalformedDateLineIsSkippedAndLastCheckWritten) {
    server.route("/updates.txt", THttpResponse::ok("VKQ=4.5\nMSG\n2=18.12.2026|Falsch\n3=" +
                                                   newsDate(2) + "|Gut\n"));
    QString msg;
    int id = -1;
    EXPECT_EQ(update.CheckForUpdates(msg, true, id), TShowDlg::sdUpdate); // news 3 > 0
    EXPECT_EQ(id, 3);
    EXPECT_TRUE(msg.contains("Gut")) << s(msg);
    EXPECT_FALSE(msg.contains("Falsch"));
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(recentMoment(value("LastCheck")));
}

TEST_F(OnlineUpdateCheck, NoLineForThisProgram) {
    server.route("/updates.txt", THttpResponse::ok("ABC=1.0\nXYZ=2.0\n"));
    QString msg;
    EXPECT_EQ(check(msg), TShowDlg::sdNone);
    EXPECT_EQ(s(msg), "Das Online-Update unterstützt dieses Programm zur Zeit noch nicht.");
}

TEST_F(OnlineUpdateCheck, NotFoundIsTheRedMessageWithTheAddressInDebugMode) {
    QString msg;
    EXPECT_EQ(check(msg), TShowDlg::sdNone);
    EXPECT_EQ(s(msg), "<FONT color=\"clWhite\" bgcolor=\"clRed\"><b> Fehler </b></font> Der Server "
                      "meldet den HTTP-Status 404 (Nicht gefunden).");
    EXPECT_TRUE(recentMoment(value("LastCheck")));
    update.debug = true;
    check(msg);
    EXPECT_TRUE(msg.endsWith("<br>" + QString::fromLatin1(server.baseUrl()) + "updates.txt"))
        << s(msg);
}

TEST_F(OnlineUpdateCheck, RedirectToASecondPathIsFollowed) {
    server.route("/updates.txt", THttpResponse::redirect("/neu/updates.txt"));
    server.route("/neu/updates.txt", THttpResponse::ok("VKQ=4.5\n"));
    QString msg;
    check(msg);
    EXPECT_EQ(s(msg), "Ihre Version ist <b>aktuell</b>.");
    EXPECT_EQ(server.requests().size(), 2);
}

TEST_F(OnlineUpdateCheck, RedirectToALocalFileIsRefused) {
    server.route("/updates.txt", THttpResponse::redirect("file:///etc/passwd"));
    QString msg;
    EXPECT_EQ(check(msg), TShowDlg::sdNone);
    EXPECT_TRUE(msg.contains("Der Server hat auf eine unzulässige Adresse weitergeleitet."))
        << s(msg);
    EXPECT_FALSE(msg.contains("root"));
    EXPECT_TRUE(recentMoment(value("LastCheck")));
}

TEST_F(OnlineUpdateCheck, ServerThatNeverAnswersEndsWithTheTimeOutMessage) {
    server.route("/updates.txt", THttpResponse::silent());
    update.timeoutMs = 300;
    QElapsedTimer t;
    t.start();
    QString msg;
    EXPECT_EQ(check(msg), TShowDlg::sdNone);
    EXPECT_LT(t.elapsed(), 3000);
    EXPECT_EQ(server.connections(), 1);
    EXPECT_TRUE(
        msg.contains(QString("Der Server \"127.0.0.1\" hat nicht innerhalb von einer Sekunde "
                             "geantwortet.")
                         .toHtmlEscaped()))
        << s(msg);
    EXPECT_TRUE(recentMoment(value("LastCheck")));
}

TEST_F(OnlineUpdateCheck, HugeAnswerIsCutAtTheCap) {
    QByteArray body = "VKQ=4.6\r\n";
    body += QByteArray(10 * 1024 * 1024, 'x');
    server.route("/updates.txt", THttpResponse::ok(body));
    QString msg;
    EXPECT_EQ(check(msg), TShowDlg::sdUpdate);
    EXPECT_TRUE(update.lastAnswerTruncated());
    EXPECT_EQ(update.lastAnswerBytes(), update.maxAnswerBytes);
    EXPECT_TRUE(msg.contains("neue Version 4.6</b>")) << s(msg.left(200));
    EXPECT_FALSE(msg.contains("xxx"));
}

TEST_F(OnlineUpdateCheck, ConnectionRefusedAndBadServerAddresses) {
    struct Case {
        QString server;
        const char* text;
    } cases[] = {
        {"http://127.0.0.1:9/", "Der Server \"127.0.0.1\" hat die Verbindung abgelehnt."},
        {"file:///etc/", "Die Adresse \"file:///etc/updates.txt\" ist keine gültige http- oder "
                         "https-Adresse."},
        {"", "Versionsdatei-URL nicht angegeben. Wenden Sie sich an den Hersteller."},
    };
    for (const Case& c : cases) {
        setValue("Server", c.server);
        QString msg;
        EXPECT_EQ(check(msg), TShowDlg::sdNone);
        EXPECT_TRUE(msg.endsWith(QString::fromUtf8(c.text).toHtmlEscaped())) << s(msg);
    }
}

TEST_F(OnlineUpdateCheck, ProxyFromTheEnvironmentReceivesTheRequest) {
    TLocalHttpServer proxy;
    proxy.setHandler([](const gmtest::THttpRequest&) { return THttpResponse::ok("VKQ=4.5\n"); });
    qputenv("http_proxy", "http://nutzer:geheim@127.0.0.1:" + QByteArray::number(proxy.port()));
    QString msg;
    check(msg);
    EXPECT_EQ(s(msg), "Ihre Version ist <b>aktuell</b>.");
    ASSERT_EQ(proxy.requests().size(), 1);
    EXPECT_EQ(proxy.requests()[0].target, server.baseUrl() + "updates.txt");
    EXPECT_TRUE(server.requests().isEmpty());

    qputenv("no_proxy", "127.0.0.1");
    server.route("/updates.txt", THttpResponse::ok("VKQ=4.5\n"));
    check(msg);
    qunsetenv("no_proxy");
    EXPECT_EQ(proxy.requests().size(), 1);
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(OnlineUpdateCheck, FirstAutomaticRunOpensTheAssistantWithoutARequest) {
    QStringList shown;
    TOnlineUpdateDlg::setExecHook([&](TOnlineUpdateDlg& dlg) {
        shown << dlg.infoHtml() << dlg.windowTitle();
        return 0;
    });
    QSignalSpy done(&update, &TZVOnlineUpdate::automaticRunDone);
    update.Execute(false);
    EXPECT_TRUE(done.count() == 1 || done.wait(2000));
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(s(shown[0]), "Bitte klicken Sie auf \"Neue Version suchen\".");
    EXPECT_EQ(s(shown[1]), "Update-Assistent");
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(s(value("FirstCheck")), s(StoredDateText(QDate::currentDate())));
    EXPECT_TRUE(recentMoment(value("LastCheck")));
    EXPECT_EQ(s(value("Interval")), "aai4Weeks");
    EXPECT_EQ(s(value("LastMsgID")), "0");

    // The second start within the interval: nothing.
    shown.clear();
    update.Execute(false);
    EXPECT_TRUE(done.count() == 2 || done.wait(2000));
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(OnlineUpdateCheck, AutomaticRunDoesNotBlockAndOpensTheAssistantForNews) {
    checkedLongAgo();
    setValue("LastMsgID", "4");
    server.route("/updates.txt",
                 THttpResponse::ok("VKQ=4.5\nMSG\n4=" + newsDate(3) + "|Alt\n6=" + newsDate(2) +
                                   "|Neu\n5=" + newsDate(1) + "|Mittel\n"));
    QString shownHtml;
    int shownId = -1;
    TOnlineUpdateDlg::setExecHook([&](TOnlineUpdateDlg& dlg) {
        shownHtml = dlg.infoHtml();
        shownId = dlg.newLastMsgID();
        return 0;
    });
    QSignalSpy done(&update, &TZVOnlineUpdate::automaticRunDone);
    QElapsedTimer t;
    t.start();
    update.Execute(false);
    EXPECT_LT(t.elapsed(), 100); // the request runs in the background
    EXPECT_EQ(done.count(), 0);
    ASSERT_TRUE(done.wait(5000));
    EXPECT_EQ(done.at(0).at(0).value<TShowDlg>(), TShowDlg::sdUpdate);
    EXPECT_EQ(shownId, 6);
    EXPECT_TRUE(shownHtml.contains("Ihre Version ist <b>aktuell</b>.")) << s(shownHtml);
    EXPECT_TRUE(shownHtml.contains("Mittel"));
    EXPECT_EQ(s(value("LastMsgID")), "6");

    // Same version and nothing above LastMsgID: no assistant in automatic mode.
    checkedLongAgo();
    shownHtml.clear();
    update.Execute(false);
    ASSERT_TRUE(done.wait(5000));
    EXPECT_EQ(done.at(1).at(0).value<TShowDlg>(), TShowDlg::sdNone);
    EXPECT_TRUE(shownHtml.isEmpty());
    EXPECT_EQ(server.requests().size(), 2);
    EXPECT_TRUE(recentMoment(value("LastCheck")));
}

TEST_F(OnlineUpdateCheck, AutomaticRunWithinTheIntervalAsksNothing) {
    struct Case {
        int daysAgo;
        bool asks;
    } cases[] = {{27, false}, {29, true}};
    server.route("/updates.txt", THttpResponse::ok("VKQ=4.5\n"));
    for (const Case& c : cases) {
        const QDateTime last = QDateTime::currentDateTime().addDays(-c.daysAgo);
        setValue("FirstCheck", StoredDateText(last.date()));
        setValue("LastCheck", StoredDateTimeText(last));
        const qsizetype before = server.requests().size();
        QSignalSpy done(&update, &TZVOnlineUpdate::automaticRunDone);
        update.Execute(false);
        EXPECT_TRUE(done.count() == 1 || done.wait(5000));
        EXPECT_EQ(server.requests().size() - before, c.asks ? 1 : 0) << c.daysAgo;
    }
}

TEST_F(OnlineUpdateCheck, FeedbackInvitationOnlyWithAFeedbackForm) {
    const QDateTime now = QDateTime::currentDateTime();
    setValue("FirstCheck", StoredDateText(now.date().addDays(-200)));
    setValue("LastCheck", StoredDateTimeText(now.addDays(-1)));
    QString msg;
    EXPECT_EQ(check(msg, false), TShowDlg::sdNone);
    EXPECT_EQ(s(value("WishShown")), "<none>");
    int offered = 0;
    update.wishHandler = [&] { ++offered; };
    QSignalSpy done(&update, &TZVOnlineUpdate::automaticRunDone);
    update.Execute(false);
    EXPECT_TRUE(done.count() == 1 || done.wait(2000));
    EXPECT_EQ(offered, 1);
    EXPECT_EQ(s(value("WishShown")), "1");
    EXPECT_EQ(check(msg, false), TShowDlg::sdNone); // offered once only
}

TEST_F(OnlineUpdateCheck, AssistantButtonChecksAndKeepsTheInterval) {
    setValue("Interval", "aaiDisabled");
    server.route("/updates.txt",
                 THttpResponse::ok("VKQ=4.6\nMSG\n8=" + newsDate(1) + "|<a href=\"x\">y</a>\n"));
    QString before, after, combo;
    bool comboHidden = false, comboShown = false;
    TOnlineUpdateDlg::setExecHook([&](TOnlineUpdateDlg& dlg) {
        auto* cb = dlg.findChild<QComboBox*>("cbAutoUpdate");
        combo = cb->currentText();
        comboHidden = cb->isHidden();
        dlg.lSettingsClick();
        comboShown = !cb->isHidden() && dlg.findChild<QLabel*>("lSettings")->isHidden();
        before = dlg.infoHtml();
        QSignalSpy finished(&dlg, &TOnlineUpdateDlg::checkFinished);
        dlg.btnUpdateClick();
        EXPECT_TRUE(dlg.checking());
        EXPECT_TRUE(finished.wait(5000));
        after = dlg.infoHtml();
        return 0;
    });
    update.Execute(true);
    // The check that is off shows as "Nie" and stays off.
    EXPECT_EQ(s(combo), "Nie");
    EXPECT_TRUE(comboHidden);
    EXPECT_TRUE(comboShown);
    EXPECT_EQ(s(before), "Bitte klicken Sie auf \"Neue Version suchen\".");
    EXPECT_TRUE(after.contains("<span style=\"font-size:12pt\">Die <b>neue Version 4.6</b>"))
        << s(after);
    EXPECT_FALSE(after.contains("<font"));
    EXPECT_EQ(s(value("Interval")), "aaiDisabled");
    EXPECT_EQ(s(value("LastMsgID")), "8");
}

namespace {

// Notices whether anyone opens a FIFO for reading: a writer opened without blocking succeeds
// only while a reader holds it (and then lets that reader finish).
class FifoReadWatch {
public:
    explicit FifoReadWatch(const QString& path) : FPath(QFile::encodeName(path)) {
        ::mkfifo(FPath.constData(), 0600);
        FThread = std::thread([this] {
            while (!FStop) {
                const int fd = ::open(FPath.constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    FRead = true;
                    ::close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    ~FifoReadWatch() {
        FStop = true;
        FThread.join();
        ::unlink(FPath.constData());
    }
    bool read() const { return FRead; }

private:
    QByteArray FPath;
    std::atomic<bool> FStop{false}, FRead{false};
    std::thread FThread;
};

} // namespace

TEST_F(OnlineUpdateCheck, NewsLoadsNoResourceAndShowsAltText) {
    setValue("Interval", "aaiDisabled");
    const QString fifo = gmtest::makeTempDir("news-fifo") + "/bild";
    FifoReadWatch watch(fifo);
    const QByteArray f = fifo.toUtf8();
    server.route("/updates.txt",
                 THttpResponse::ok("VKQ=4.5\nMSG\n8=" + newsDate(1) + "|Vorher <img src=\"" + f +
                                   "\" alt=\"Das Logo\"> nachher <img src=\"file://" + f +
                                   "\"><span style=\"background-image:url(" + f +
                                   ")\">x</span><style>@import url(" + f +
                                   ");</style><link rel=\"stylesheet\" href=\"" + f + "\">\n"));
    QString after;
    TOnlineUpdateDlg::setExecHook([&](TOnlineUpdateDlg& dlg) {
        QSignalSpy finished(&dlg, &TOnlineUpdateDlg::checkFinished);
        dlg.btnUpdateClick();
        EXPECT_TRUE(finished.wait(5000));
        dlg.resize(800, 600);
        dlg.show();
        dlg.grab(); // lays out and paints the label
        QCoreApplication::processEvents();
        dlg.findChild<QLabel*>("lInfo")->grab();
        after = dlg.infoHtml();
        return 0;
    });
    update.Execute(true);
    EXPECT_FALSE(watch.read());
    EXPECT_TRUE(after.contains("Vorher Das Logo nachher")) << s(after);
    EXPECT_FALSE(after.contains("<img", Qt::CaseInsensitive)) << s(after);
    EXPECT_FALSE(after.contains(fifo)) << s(after);
}

TEST_F(OnlineUpdateCheck, AHundredThousandNewsLinesShowTheNewestFifty) {
    setValue("Interval", "aaiDisabled");
    update.maxAnswerBytes = 4 * 1024 * 1024;
    QByteArray body = "VKQ=4.5\nMSG\n";
    for (int i = 1; i <= 100000; ++i)
        body += QByteArray::number(i) + "=" + newsDate(1 + (i % 150)) + "|Meldung " +
                QByteArray::number(i) + "\n";
    server.route("/updates.txt", THttpResponse::ok(body));
    QString after;
    TOnlineUpdateDlg::setExecHook([&](TOnlineUpdateDlg& dlg) {
        QSignalSpy finished(&dlg, &TOnlineUpdateDlg::checkFinished);
        dlg.btnUpdateClick();
        EXPECT_TRUE(finished.wait(20000));
        after = dlg.infoHtml();
        return 0;
    });
    update.Execute(true);
    EXPECT_EQ(after.count("<li>"), kMaxNewsShown) << s(after.left(500));
    // The newest by date (one day ago: every 150th), then by number: 92550 ... 99900.
    EXPECT_TRUE(after.contains("Meldung 99900<")) << s(after.left(500));
    EXPECT_TRUE(after.contains("Meldung 92550<"));
    EXPECT_FALSE(after.contains("Meldung 92400<"));
    EXPECT_FALSE(after.contains("Meldung 1<"));
    EXPECT_EQ(s(value("LastMsgID")), "99900");
}

// Every entry of the list is stored under its interval's name, "Nie" as the check that is off.
TEST_F(OnlineUpdateCheck, EveryIntervalOfTheListIsStoredIncludingNie) {
    const std::pair<const char*, const char*> entries[] = {{"Alle 4 Wochen", "aai4Weeks"},
                                                           {"Alle 8 Wochen", "aai8Weeks"},
                                                           {"Einmal im Jahr", "aai1Year"},
                                                           {"Nie", "aaiDisabled"}};
    for (const auto& [caption, stored] : entries) {
        setValue("Interval", "aai8Weeks");
        QStringList shown;
        TOnlineUpdateDlg::setExecHook([&, caption = caption](TOnlineUpdateDlg& dlg) {
            auto* cb = dlg.findChild<QComboBox*>("cbAutoUpdate");
            for (int i = 0; i < cb->count(); ++i)
                shown << cb->itemText(i);
            cb->setCurrentIndex(cb->findText(QString::fromUtf8(caption)));
            return 0;
        });
        update.Execute(true);
        EXPECT_EQ(shown, QStringList({"Alle 4 Wochen", "Alle 8 Wochen", "Einmal im Jahr", "Nie"}));
        EXPECT_EQ(s(value("Interval")), stored) << caption;
    }
}

TEST_F(OnlineUpdateCheck, AssistantErrorIsShownInRedAndEscaped) {
    server.route("/updates.txt", THttpResponse::failure(500, "<Kaputt>"));
    QString after;
    TOnlineUpdateDlg::setExecHook([&](TOnlineUpdateDlg& dlg) {
        QSignalSpy finished(&dlg, &TOnlineUpdateDlg::checkFinished);
        dlg.btnUpdateClick();
        EXPECT_TRUE(finished.wait(5000));
        after = dlg.infoHtml();
        return 0;
    });
    update.Execute(true);
    EXPECT_TRUE(after.contains("<span style=\"color:#ffffff;background-color:#ff0000\"><b> Fehler "
                               "</b></span>"))
        << s(after);
    EXPECT_TRUE(after.contains("HTTP-Status 500 (&lt;Kaputt&gt;)")) << s(after);
}

TEST_F(OnlineUpdateCheck, OnlyWebLinksAreOpened) {
    QList<QUrl> opened;
    Shell::setOpenHook([&](const QUrl& url) {
        opened << url;
        return true;
    });
    TOnlineUpdateDlg dlg(update);
    EXPECT_TRUE(dlg.openLink(QUrl("https://tavelin.example/update.php?prog=vkq")));
    EXPECT_TRUE(dlg.openLink(QUrl("http://tavelin.example/vkqchg.htm")));
    for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "ftp://tavelin.example/",
                            "relativ.htm", "mailto:a@b.example"})
        EXPECT_FALSE(dlg.openLink(QUrl(bad))) << bad;
    EXPECT_EQ(opened.size(), 2);
}
