#include "util/ProcessFormats.h"
#include "views/InfoPage.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

// Whatever the system's locale (the C locale of an unset LANG, or an English one), the program
// formats numbers and dates the German way once the start-up formats are fixed.
TEST(ProcessFormats, GermanWhateverTheSystemLocale) {
    QLocale::setDefault(QLocale::c());
    ASSERT_EQ(FileSizeText(162216), QStringLiteral("158.4 KB (162216 Bytes)"));
    fixProcessFormats();
    EXPECT_EQ(FileSizeText(162216), QStringLiteral("158,4 KB (162.216 Bytes)"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ASSERT_EQ(FileSizeText(162216), QStringLiteral("158.4 KB (162,216 Bytes)"));
    fixProcessFormats();
    EXPECT_EQ(QLocale().language(), QLocale::German);
    EXPECT_EQ(FileSizeText(162216), QStringLiteral("158,4 KB (162.216 Bytes)"));
    EXPECT_EQ(FileSizeText(512), QStringLiteral("512 Bytes (512 Bytes)"));
    EXPECT_EQ(QLocale().toString(1234567.5, 'f', 1), QStringLiteral("1.234.567,5"));
    EXPECT_EQ(processFormats().decimalSeparator, QLatin1Char(','));
    EXPECT_EQ(processFormats().thousandSeparator, QLatin1Char('.'));
    EXPECT_EQ(formatShortDate(QDate(2014, 12, 31)), QStringLiteral("31.12.2014"));
}

} // namespace
