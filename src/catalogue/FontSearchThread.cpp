#include "catalogue/FontSearchThread.h"

TFontSearchThread::TFontSearchThread(TFontDirList& list, bool update, const QString& fontExt,
                                     FoundHandler onFound, QObject* parent)
    : QThread(parent), m_list(list), m_update(update), m_fontExt(fontExt),
      m_onFound(std::move(onFound)) {
}

TFontSearchThread::~TFontSearchThread() {
    Terminate();
    while (isRunning())
        waitServing();
}

void TFontSearchThread::Terminate() {
    m_terminated.store(true);
}

bool TFontSearchThread::serveHandOver() {
    return false;
}

void TFontSearchThread::waitServing() {
    wait();
}

void TFontSearchThread::run() {
}
