// The page text: escaping, ISO-8859-1 bytes, the path rule and the image size limit.
#include "output/HtmlPage.h"

#include <QLocale>
#include <gtest/gtest.h>

// The input is plain text, never markup, so an existing "&amp;" is escaped again. U+00FF is the
// last character kept as it is and U+0100 the first written as a reference. Tabs and line breaks
// become spaces.
TEST(HtmlPage, EscapesNames) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"a&b<c>\"d", "a&amp;b&lt;c&gt;&quot;d"},
        {"&amp;", "&amp;amp;"},
        {"Grüße", "Grüße"},
        {"東京", "&#26481;&#20140;"},
        {"x\xF0\x9F\x98\x80y", "x&#128512;y"},
        {"tab\there\nline", "tab here line"},
        {"\xC3\xBF\xC4\x80", "\xC3\xBF&#256;"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HtmlPage::escapeName(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(HtmlPage, BlockIsLatin1Bytes) {
    const QByteArray block = HtmlPage::block(2, 120, 47, QStringLiteral("Grüße a&b"), true);
    const QByteArray expected =
        "<div class=\"FontEx\">\r\n"
        "<img class=\"FontEx\" src=\"img/font2.png\" width=\"120\" height=\"47\" border=\"0\" "
        "alt=\"Gr\xFC\xDF"
        "e a&amp;b\">\r\n"
        "<p class=\"FontName\">Gr\xFC\xDF"
        "e a&amp;b&nbsp;&nbsp;&nbsp;<a "
        "href=\"zip/font2.zip\">Download</a></p>\r\n"
        "</div>\r\n";
    EXPECT_EQ(block, expected);
    EXPECT_TRUE(block.contains('\xFC'));
    // Without an archive both the link and the three hard spaces before it disappear, so the name
    // is followed directly by the closing tag.
    const QByteArray noZip = HtmlPage::block(1, 1, 2, QStringLiteral("x\U0001F600"), false);
    EXPECT_TRUE(noZip.contains("alt=\"x&#128512;\""));
    EXPECT_TRUE(noZip.contains("<p class=\"FontName\">x&#128512;</p>"));
    EXPECT_FALSE(noZip.contains("Download"));
}

TEST(HtmlPage, HeadAndFoot) {
    const QByteArray head = HtmlPage::head();
    EXPECT_TRUE(
        head.startsWith("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\r\n"
                        "<html>\r\n<head>\r\n<title>Schriften</title>\r\n"));
    EXPECT_TRUE(head.contains("charset=ISO-8859-1"));
    EXPECT_TRUE(head.endsWith("</style>\r\n</head>\r\n<body>\r\n"));
    // Counts the line ends of the whole head, so a line added to or dropped from the part not
    // compared above is noticed.
    EXPECT_EQ(head.count("\r\n"), 15);
    EXPECT_EQ(HtmlPage::foot(), QByteArray("</body>\r\n</html>\r\n"));
}

// ".htm" is added unless the name already ends in .htm or .html in any case. Other extensions are
// kept, so x.txt becomes x.txt.htm.
TEST(HtmlPage, PagePath) {
    const struct {
        const char* folder;
        const char* name;
        const char* path;
    } cases[] = {
        {"/d", "fonts", "/d/fonts.htm"},       {"/d/", "fonts.htm", "/d/fonts.htm"},
        {"/d", "Seite.HTML", "/d/Seite.HTML"}, {"/d", "x.HtM", "/d/x.HtM"},
        {"/d", "x.txt", "/d/x.txt.htm"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HtmlPage::pagePath(QString::fromUtf8(c.folder), QString::fromUtf8(c.name)),
                  QString::fromUtf8(c.path));
}

TEST(HtmlPage, ImageSizeLimit) {
    // The program formats numbers in German whatever LANG says.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // An empty string means the size is accepted. 32767 is the longest side allowed.
    EXPECT_TRUE(HtmlPage::checkImageSize(32767, 100).isEmpty());
    EXPECT_TRUE(HtmlPage::checkImageSize(8192, 8192).isEmpty()); // exactly 256 MB
    EXPECT_FALSE(HtmlPage::checkImageSize(32768, 10).isEmpty());
    // At four bytes per pixel, 8192 x 8192 is 268,435,456 bytes; one more row adds 32,768 and goes
    // over.
    EXPECT_FALSE(HtmlPage::checkImageSize(8192, 8193).isEmpty());
    const QString msg = HtmlPage::checkImageSize(335843, 1551);
    EXPECT_TRUE(msg.contains(QStringLiteral("kleinere Schriftgröße"))) << msg.toStdString();
    EXPECT_TRUE(msg.contains(QStringLiteral("335.843"))) << msg.toStdString();
}
