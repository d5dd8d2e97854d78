#pragma once
// `glyphmoor --version`: prints the product name and version.
#include <QStringList>

int runVersionCommand(const QStringList& args);
