#include "cli/CliOutput.h"

#include "fontfiles/SafeText.h"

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
    return EscapeControls(value);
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

bool parseJsonCommand(const QStringList& args, const QString& missingOperand, TArgs& parsed,
                      bool& json, int* status) {
    parsed = splitArgs(args);
    json = false;
    for (const QString& option : std::as_const(parsed.options)) {
        if (option == QLatin1String("--json")) {
            json = true;
        } else {
            *status = usageError(QStringLiteral("Unbekannte Option \"%1\".").arg(option));
            return false;
        }
    }
    if (parsed.operands.isEmpty()) {
        *status = usageError(missingOperand);
        return false;
    }
    return true;
}

} // namespace Cli
