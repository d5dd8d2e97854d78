/*
 * Carries the commands' text to standard output and standard error and takes their arguments
 * apart. Text from writeOut and writeErr passes through terminalSafe, while the writeOutUtf8 pair
 * takes bytes that were made safe beforehand and hands them straight to the system. The help text
 * is shared state: it must be set before usageError can print it. splitArgs sorts arguments
 * without judging them, and parseJsonCommand builds on it with the checks for commands that know
 * just "--json".
 */
#include "cli/CliOutput.h"

#include "fontfiles/SafeText.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>

#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace Cli {

namespace {
// A static inside a function is constructed at the first call, so no other static object can reach
// it too early. Until setHelpText runs it is empty.
QString& help() {
    static QString text;
    return text;
}
} // namespace

// Every text reaches the terminal through this: line breaks, TAB and the carriage return of a
// progress line stay, every other control character (ESC above all) is written escaped, as
// escapeLine writes it. Fields that must stay on one line are escaped by escapeLine before.
QString terminalSafe(const QString& text) {
    // The usual text has nothing to escape and is returned as it is, without building a copy
    // character by character.
    bool plain = true;
    for (const QChar c : text)
        if (IsControlCharacter(c.unicode()) && c != QLatin1Char('\n') && c != QLatin1Char('\t') &&
            c != QLatin1Char('\r'))
            plain = false;
    if (plain)
        return text;
    QString out;
    out.reserve(text.size() + 8);
    // Neighbouring controls are gathered here and escaped together. EscapeControls also doubles
    // backslashes, so ordinary text must stay out of it: a field that escapeLine has already
    // turned into "\n" would otherwise come out as "\\n".
    QString run;
    auto flush = [&] {
        if (!run.isEmpty()) {
            // The run holds only controls: escaping adds no backslash of its own to the text.
            out += EscapeControls(run);
            run.clear();
        }
    };
    for (const QChar c : text) {
        if (IsControlCharacter(c.unicode()) && c != QLatin1Char('\n') && c != QLatin1Char('\t') &&
            c != QLatin1Char('\r')) {
            run += c;
        } else {
            flush();
            out += c;
        }
    }
    flush();
    return out;
}

// The bytes stay in the buffer of stdout until it is flushed, so they can appear later than a
// message sent to standard error after them.
void writeOut(const QString& text) {
    const QByteArray utf8 = terminalSafe(text).toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stdout);
}

QByteArray terminalSafeUtf8(const QString& text) {
    return terminalSafe(text).toUtf8();
}

// Nothing is escaped from here on; the bytes must come from terminalSafeUtf8.
void writeOutUtf8(const QByteArray& safeUtf8) {
    writeOutUtf8(std::vector<QByteArray>{safeUtf8});
}

void writeOutUtf8(const std::vector<QByteArray>& safeUtf8Pieces) {
    // Straight to the system after what standard output holds: one write for all pieces (a pipe
    // may take them in parts; the rest follows).
    std::fflush(stdout);
    // The entries point into the caller's byte arrays, which must live until the call returns.
    // writev only reads them; the cast is needed because iov_base is not const. Empty pieces are
    // dropped, so a write that makes progress takes at least one byte.
    std::vector<iovec> left;
    left.reserve(safeUtf8Pieces.size());
    for (const QByteArray& piece : safeUtf8Pieces)
        if (!piece.isEmpty())
            left.push_back({const_cast<char*>(piece.constData()), std::size_t(piece.size())});
    std::size_t first = 0;
    while (first < left.size()) {
        // The system refuses more than IOV_MAX entries in a call, so longer lists go out in
        // several rounds.
        const int count = int(std::min<std::size_t>(left.size() - first, IOV_MAX));
        const ssize_t n = ::writev(STDOUT_FILENO, left.data() + first, count);
        // A signal came before anything was written: the same entries are tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // the reader is gone or the disk is full: nothing more can go out
        // Past what was written.
        std::size_t done = std::size_t(n);
        // Steps over the pieces that went out whole and shortens the one cut in the middle. With
        // pieces of 5 and 7 bytes and 8 written, the first is passed, done falls to 3, and the
        // second goes on from its byte 3 with 4 left.
        while (first < left.size() && done >= left[first].iov_len)
            done -= left[first++].iov_len;
        if (first < left.size()) {
            left[first].iov_base = static_cast<char*>(left[first].iov_base) + done;
            left[first].iov_len -= done;
        }
    }
}

void writeErr(const QString& text) {
    const QByteArray utf8 = terminalSafe(text).toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stderr);
}

QString notAFontFileReason(const QString& path) {
    // U+FFFD is what decoding puts in place of invalid bytes. The original bytes are lost by then,
    // so the path could not be encoded back to the same file.
    if (path.contains(QChar(0xFFFD)))
        return QStringLiteral("Der Dateiname ist kein gültiges UTF-8; solche Dateien kann das "
                              "Programm nicht bearbeiten.");
    const QByteArray encoded = QFile::encodeName(path);
    struct stat st {};
    if (::stat(encoded.constData(), &st) != 0) {
        // Kept before lstat, which may overwrite errno.
        const int err = errno;
        struct stat link {};
        // stat follows links and lstat does not. Where stat finds nothing but lstat finds a link,
        // the link exists and its target is missing.
        const bool isLink = ::lstat(encoded.constData(), &link) == 0 && S_ISLNK(link.st_mode);
        switch (err) {
        case ELOOP:
            return QStringLiteral("Die symbolische Verknüpfung führt im Kreis.");
        case ENOENT:
            return isLink ? QStringLiteral("Die symbolische Verknüpfung führt ins Leere.")
                          : QStringLiteral("Die Datei wurde nicht gefunden.");
        case ENOTDIR:
            return QStringLiteral("Die Datei wurde nicht gefunden: Ein Teil des Pfades ist kein "
                                  "Ordner.");
        case EACCES:
        case EPERM:
            return QStringLiteral("Zugriff verweigert.");
        case ENAMETOOLONG:
            return QStringLiteral("Der Dateiname ist zu lang.");
        default:
            return QStringLiteral("Die Datei kann nicht geöffnet werden (Systemfehler %1).")
                .arg(err);
        }
    }
    if (S_ISREG(st.st_mode))
        return QString();
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("Das ist ein Ordner, keine Datei.");
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("Das ist eine benannte Pipe (FIFO), keine Datei.");
    if (S_ISSOCK(st.st_mode))
        return QStringLiteral("Das ist ein Socket, keine Datei.");
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return QStringLiteral("Das ist ein Gerät, keine Datei.");
    return QStringLiteral("Das ist keine reguläre Datei.");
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

// Only the first "--" is dropped. "--json a.ttf -- --b.ttf" gives the option --json and the
// operands a.ttf and --b.ttf. An argument with a single dash counts as an operand.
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
    // Options are checked before operands, so a call with both mistakes reports the unknown
    // option.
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
