#include "output/HtmlExport.h"

#include "catalogue/FontDirItem.h"
#include "catalogue/LinkedFiles.h"
#include "output/HtmlPage.h"
#include "preview/FontFace.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFuture>
#include <QGuiApplication>
#include <QPainter>
#include <QPromise>
#include <QSaveFile>
#include <QScreen>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include <deque>

namespace HtmlSample {

int screenDpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? qRound(screen->logicalDotsPerInchY()) : 96;
}

namespace {
// A 1 × 1 image at the screen's resolution: the paint device the samples are measured on.
const QImage& measureDevice() {
    static const QImage device = [] {
        QImage img(1, 1, QImage::Format_RGB32);
        const int dpm = qRound(screenDpi() / 0.0254);
        img.setDotsPerMeterX(dpm);
        img.setDotsPerMeterY(dpm);
        return img;
    }();
    return device;
}
} // namespace

QFont sampleFont(const TFontFileItem& item, int pointSize) {
    QString face;
    if (!GetFontName(item, face))
        face = QStringLiteral("Arial");
    return OwnFaceFont(face, pointSize, item.FFontStyle);
}

QSize imageSize(const QFont& font, const QString& text) {
    const QFontMetrics fm(font, &measureDevice());
    int width = fm.horizontalAdvance(text);
    if (font.italic())
        width += fm.horizontalAdvance(QLatin1Char('I'));
    return {width, fm.height()};
}

QImage render(const QFont& font, const QString& text, QSize size) {
    QImage image(qMax(1, size.width()), qMax(1, size.height()), QImage::Format_RGB32);
    if (image.isNull())
        return image;
    image.setDotsPerMeterX(measureDevice().dotsPerMeterX());
    image.setDotsPerMeterY(measureDevice().dotsPerMeterY());
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QFontMetrics fm(font, &image);
    painter.drawText(0, fm.ascent(), text);
    painter.end();
    return image;
}

QStringList archiveFiles(const TFontFileItem& item) {
    if (item.FFontType != ftType1)
        return {item.FFileName};
    static const QStringList kinds = {QStringLiteral("pfm"), QStringLiteral("pfb"),
                                      QStringLiteral("afm"), QStringLiteral("inf")};
    QStringList names;
    for (const QString& name : SearchLinkedFiles(item))
        if (kinds.contains(QFileInfo(name).suffix(), Qt::CaseInsensitive))
            names << name;
    if (!names.contains(item.FFileName))
        names.prepend(item.FFileName);
    return names;
}

bool writeArchive(const QString& zipPath, const QString& folder, const QStringList& names,
                  QString* error) {
    auto fail = [&](const QString& detail) {
        if (error)
            *error = QStringLiteral("Das Archiv \"%1\" kann nicht geschrieben werden: %2")
                         .arg(QDir::toNativeSeparators(zipPath), detail);
        return false;
    };
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QuaZip zip(&buffer);
        zip.setUtf8Enabled(true);
        if (!zip.open(QuaZip::mdCreate))
            return fail(QStringLiteral("Fehler %1 beim Anlegen").arg(zip.getZipError()));
        for (const QString& name : names) {
            const QString path = QDir(folder).filePath(name);
            QFile in(path);
            if (!in.open(QIODevice::ReadOnly))
                return fail(QStringLiteral("\"%1\" kann nicht gelesen werden (%2)")
                                .arg(QDir::toNativeSeparators(path), in.errorString()));
            const QByteArray data = in.readAll();
            QuaZipFile out(&zip);
            if (!out.open(QIODevice::WriteOnly, QuaZipNewInfo(name, path), nullptr, 0, Z_DEFLATED,
                          Z_BEST_COMPRESSION) ||
                out.write(data) != data.size()) {
                return fail(QStringLiteral("Fehler %1 beim Packen von \"%2\"")
                                .arg(out.getZipError())
                                .arg(name));
            }
            out.close();
            if (out.getZipError() != 0)
                return fail(QStringLiteral("Fehler %1 beim Packen von \"%2\"")
                                .arg(out.getZipError())
                                .arg(name));
        }
        zip.close();
        if (zip.getZipError() != 0)
            return fail(QStringLiteral("Fehler %1 beim Abschließen").arg(zip.getZipError()));
    }
    QSaveFile file(zipPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(buffer.data()) != buffer.data().size() ||
        !file.commit())
        return fail(file.errorString());
    return true;
}

bool writePng(const QImage& image, const QString& pngPath, QString* error) {
    QSaveFile file(pngPath);
    // Black on white: eight bits of grey hold the whole sample and encode faster.
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    if (!file.open(QIODevice::WriteOnly) || !grey.save(&file, "PNG") || !file.commit()) {
        if (error)
            *error = QStringLiteral("Das Bild \"%1\" kann nicht geschrieben werden: %2")
                         .arg(QDir::toNativeSeparators(pngPath), file.errorString());
        return false;
    }
    return true;
}

} // namespace HtmlSample

namespace {

struct TPending {
    QByteArray block;
    QFuture<QString> task; // empty error text: written
};

QString ioError(const QString& path, const QString& detail) {
    return QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden: %2")
        .arg(QDir::toNativeSeparators(path), detail);
}

} // namespace

QString CheckHtmlExport(const std::vector<const TFontFileItem*>& items,
                        const THtmlExportOptions& options) {
    if (!options.useFontName && options.text.isEmpty())
        return QStringLiteral("Bitte geben Sie unter \"Beispieltext\" einen Text ein.");
    QString longest = options.text;
    if (options.useFontName) {
        longest.clear();
        for (const TFontFileItem* item : items)
            if (item->FNiceName.size() > longest.size())
                longest = item->FNiceName;
    }
    QFont probe(QStringLiteral("Arial"));
    probe.setPointSize(options.pointSize);
    const QSize size = HtmlSample::imageSize(probe, longest);
    return HtmlPage::checkImageSize(size.width(), size.height());
}

THtmlExportResult THtmlExport::run(const std::vector<const TFontFileItem*>& items,
                                   const THtmlExportOptions& options) {
    THtmlExportResult result;
    const QDir dir(options.folder);
    const QString imgDir = dir.filePath(QStringLiteral("img"));
    const QString zipDir = dir.filePath(QStringLiteral("zip"));
    for (const QString& sub : {imgDir, zipDir}) {
        if (!QDir().mkpath(sub)) {
            result.error = QStringLiteral("Der Ordner \"%1\" kann nicht angelegt werden.")
                               .arg(QDir::toNativeSeparators(sub));
            return result;
        }
    }
    QSaveFile page(options.pagePath);
    if (!page.open(QIODevice::WriteOnly)) {
        result.error = ioError(options.pagePath, page.errorString());
        return result;
    }
    page.write(HtmlPage::head());

    QThreadPool pool;
    const int threads = options.threads < 0 ? QThread::idealThreadCount() : options.threads;
    if (threads > 0)
        pool.setMaxThreadCount(threads);
    // Images waiting for their encoder hold memory: a few per thread are enough to keep every
    // thread busy.
    const size_t maxInFlight = size_t(qMax(1, threads) * 2);
    std::deque<TPending> pending;
    QString error;
    auto finishFront = [&] {
        TPending p = std::move(pending.front());
        pending.pop_front();
        const QString taskError = p.task.result();
        if (!taskError.isEmpty()) {
            if (error.isEmpty())
                error = taskError;
        } else if (error.isEmpty()) {
            page.write(p.block);
            ++result.exported;
        }
    };

    QElapsedTimer gap;
    gap.start();
    int n = 0;
    for (const TFontFileItem* item : items) {
        ++n;
        if (onFontStart)
            onFontStart(QStringLiteral("Verarbeite Schrift \"%1\"").arg(item->FNiceName));
        const QString text = options.useFontName ? item->FNiceName : options.text;
        const QFont font = HtmlSample::sampleFont(*item, options.pointSize);
        const QSize size = HtmlSample::imageSize(font, text);
        const QString tooLarge = HtmlPage::checkImageSize(size.width(), size.height());
        if (!tooLarge.isEmpty()) {
            error = QStringLiteral("Schrift \"%1\": %2").arg(item->FNiceName, tooLarge);
            break;
        }
        QImage image = HtmlSample::render(font, text, size);
        if (image.isNull()) {
            error = QStringLiteral("Für die Schrift \"%1\" reicht der Speicher nicht.")
                        .arg(item->FNiceName);
            break;
        }
        const int width = image.width();
        const int height = image.height();
        const QString png = QDir(imgDir).filePath(HtmlPage::imageFileName(n));
        const QString zip = QDir(zipDir).filePath(HtmlPage::zipFileName(n));
        const QString folder = item->FFilePath;
        const QStringList names =
            options.createZip ? HtmlSample::archiveFiles(*item) : QStringList();
        const bool withZip = options.createZip;
        auto work = [image = std::move(image), png, zip, folder, names, withZip]() -> QString {
            QString e;
            if (!HtmlSample::writePng(image, png, &e))
                return e;
            if (withZip && !HtmlSample::writeArchive(zip, folder, names, &e))
                return e;
            return {};
        };
        TPending p;
        p.block = HtmlPage::block(n, width, height, item->FNiceName, withZip);
        if (threads > 0) {
            p.task = QtConcurrent::run(&pool, std::move(work));
        } else {
            QPromise<QString> promise;
            p.task = promise.future();
            promise.start();
            promise.addResult(work());
            promise.finish();
        }
        pending.push_back(std::move(p));
        // Blocks go into the page in font order, as soon as their files are written.
        while (!pending.empty() &&
               (pending.size() > maxInFlight || pending.front().task.isFinished()))
            finishFront();
        if (!error.isEmpty())
            break;
        bool cancel = false;
        if (afterFont)
            cancel = afterFont();
        result.longestGapMs = qMax(result.longestGapMs, gap.restart());
        if (cancel) {
            result.cancelled = true;
            break;
        }
    }
    while (!pending.empty())
        finishFront();
    if (!error.isEmpty()) {
        page.cancelWriting();
        result.error = error;
        return result;
    }
    page.write(HtmlPage::foot());
    if (!page.commit()) {
        result.error = ioError(options.pagePath, page.errorString());
        return result;
    }
    result.ok = true;
    return result;
}
