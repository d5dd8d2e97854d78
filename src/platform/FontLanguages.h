#pragma once
// The languages fontconfig knows and the characters each one's orthography needs (its language
// table: FcGetLangs, FcLangGetCharSet), with German names for the list of languages.
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace FontLanguages {

// Code point ranges, sorted and disjoint (first, last).
using TRanges = std::vector<std::pair<char32_t, char32_t>>;

// Every language code of fontconfig's table ("de", "el", "zh-cn", ...), sorted.
QStringList languages();
// The characters the language's orthography needs; false for a code fontconfig does not know.
// The code is compared as fontconfig does (case-insensitive, "_" and "-" alike).
bool orthography(const QString& code, TRanges* ranges);
// German name of a language ("Ungarisch"); the code itself for a language without one.
QString germanName(const QString& code);
// The code for a German or English name or a code ("ungarisch", "Hungarian", "HU"); empty
// when none matches.
QString codeFor(const QString& nameOrCode);

} // namespace FontLanguages
