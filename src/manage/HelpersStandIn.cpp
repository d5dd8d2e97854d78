// TODO(issue 9): see HelpersStandIn.h.
#include "manage/HelpersStandIn.h"

#include "fontfiles/FontRegistry.h"
#include "ui/Messages.h"

#include <QFile>
#include <QFileInfo>

namespace FontRegistry {
// registerFont(p) stands before "&& ok" so that it runs for every path: if the second of three
// fails, the third is still tried and the result is false. An empty list gives true, and error is
// written only on failure.
bool registerFonts(const QStringList& fullPaths, bool refresh, QString* error) {
    (void)refresh;
    bool ok = true;
    for (const QString& p : fullPaths)
        ok = registerFont(p) && ok;
    if (!ok && error)
        *error = QStringLiteral("Die fontconfig-Datei konnte nicht geschrieben werden.");
    return ok;
}
// Works like registerFonts: each path is tried even after a failure.
bool deregisterFonts(const QStringList& fullPaths, bool refresh, QString* error) {
    (void)refresh;
    bool ok = true;
    for (const QString& p : fullPaths)
        ok = deregisterFont(p) && ok;
    if (!ok && error)
        *error = QStringLiteral("Die fontconfig-Datei konnte nicht geschrieben werden.");
    return ok;
}
} // namespace FontRegistry

namespace Msg {
namespace {
// The static inside the function is created on first use and starts empty, which means no hook.
AnswerHook& answerHook() {
    static AnswerHook h;
    return h;
}
} // namespace
// A hook answers in place of the dialog. confirm() knows only yes and no, so the other answers can
// come only from a hook.
Answer askReplace(const QString& text, bool several, QWidget* parent) {
    if (answerHook())
        return answerHook()(text, several);
    return confirm(text, parent) ? Answer::Yes : Answer::No;
}
// Passing an empty function removes the hook.
void setAnswerHook(AnswerHook hook) {
    answerHook() = std::move(hook);
}
} // namespace Msg

namespace FileOps {
namespace {
std::function<bool(const Transfer&)>& failureHook() {
    static std::function<bool(const Transfer&)> h;
    return h;
}
} // namespace
// Earlier answers come first: after a cancel it is always false, after an answer for all that
// answer is repeated without asking.
bool TReplaceQuestion::shouldReplace(const QString& existingTarget) {
    if (m_cancelled)
        return false;
    if (m_all)
        return m_allReplace;
    switch (Msg::askReplace(
        QStringLiteral("Die Datei \"%1\" ist bereits vorhanden. Ersetzen?").arg(existingTarget),
        m_several, m_parent)) {
    case Msg::Answer::Yes:
        return true;
    case Msg::Answer::No:
        return false;
    case Msg::Answer::YesToAll:
        m_all = m_allReplace = true;
        return true;
    case Msg::Answer::NoToAll:
        // m_allReplace is still false here, so later calls return false.
        m_all = true;
        return false;
    case Msg::Answer::Cancel:
        m_cancelled = true;
        return false;
    }
    return false;
}
// Asks only if the target exists. False from shouldReplace can mean "no" or "cancel", hence the
// second check of cancelled().
Outcome transferFile(const Transfer& t, bool move, TReplaceQuestion& question, QWidget* parent) {
    if (question.cancelled())
        return Outcome::Cancelled;
    bool replace = false;
    if (QFileInfo::exists(t.target)) {
        replace = question.shouldReplace(t.target);
        if (question.cancelled())
            return Outcome::Cancelled;
    }
    return transferFileAsked(t, move, replace, parent);
}
Outcome transferFileAsked(const Transfer& t, bool move, bool replaceExisting, QWidget* parent) {
    // The hook is consulted before the disk is touched, so a failure it forces leaves source and
    // target as they were.
    if (failureHook() && failureHook()(t)) {
        Msg::error(QStringLiteral("Die Datei \"%1\" konnte nicht kopiert werden.").arg(t.source),
                   parent);
        return Outcome::Failed;
    }
    if (QFileInfo::exists(t.target)) {
        if (!replaceExisting)
            return Outcome::Skipped;
        QFile::remove(t.target);
    }
    return transferFile(t, move, parent);
}
void setFailureHook(std::function<bool(const Transfer&)> hook) {
    failureHook() = std::move(hook);
}
} // namespace FileOps
