#pragma once
// TODO(issue 9): temporary stand-ins for the shared helpers (batch registration, the replace
// question with "Ja, alle", the asked transfer, the copy-failure hook). Deleted once they are on
// main.
#include "ui/FileOps.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace FontRegistry {
bool registerFonts(const QStringList& fullPaths, bool refresh = true, QString* error = nullptr);
bool deregisterFonts(const QStringList& fullPaths, bool refresh = true, QString* error = nullptr);
} // namespace FontRegistry

namespace Msg {
enum class Answer { Yes, No, YesToAll, NoToAll, Cancel };
Answer askReplace(const QString& text, bool several, QWidget* parent = nullptr);
using AnswerHook = std::function<Answer(const QString& text, bool several)>;
void setAnswerHook(AnswerHook hook);
} // namespace Msg

namespace FileOps {
class TReplaceQuestion {
public:
    explicit TReplaceQuestion(bool several, QWidget* parent = nullptr)
        : m_several(several), m_parent(parent) {}
    bool shouldReplace(const QString& existingTarget);
    bool cancelled() const { return m_cancelled; }

private:
    bool m_several;
    QWidget* m_parent;
    bool m_all = false;
    bool m_allReplace = false;
    bool m_cancelled = false;
};
Outcome transferFile(const Transfer& t, bool move, TReplaceQuestion& question,
                     QWidget* parent = nullptr);
Outcome transferFileAsked(const Transfer& t, bool move, bool replaceExisting,
                          QWidget* parent = nullptr);
void setFailureHook(std::function<bool(const Transfer&)> hook);
} // namespace FileOps
