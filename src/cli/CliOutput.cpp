#include "cli/CliOutput.h"

#include <cstdio>

namespace Cli {

namespace {
QString& help() {
    static QString text;
    return text;
}
} // namespace

void writeOut(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stdout);
}

void writeErr(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stderr);
}

QString escapeLine(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else
            out += c;
    }
    return out;
}

void setHelpText(const QString& text) {
    help() = text;
}

QString helpText() {
    return help();
}

int usageError(const QString& message) {
    writeErr(message + QLatin1String("\n\n") + help());
    return 2;
}

TArgs splitArgs(const QStringList& args) {
    TArgs out;
    bool optionsEnd = false;
    for (const QString& arg : args) {
        if (!optionsEnd && arg == QLatin1String("--"))
            optionsEnd = true;
        else if (!optionsEnd && arg.startsWith(QLatin1String("--")))
            out.options << arg;
        else
            out.operands << arg;
    }
    return out;
}

} // namespace Cli
