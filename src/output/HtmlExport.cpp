#include "output/HtmlExport.h"

#include "catalogue/FontDirItem.h"
#include "catalogue/LinkedFiles.h"
#include "output/HtmlPage.h"
#include "platform/PendingFile.h"
#include "preview/FaceRenderer.h"
#include "preview/FontFace.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFuture>
#include <QGuiApplication>
#include <QHash>
#include <QLockFile>
#include <QPainter>
#include <QPromise>
#include <QScreen>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include <cerrno>
#include <cmath>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace HtmlSample {

namespace {
// What an archive copies of a font file at a time.
constexpr qsizetype kCopyChunk = qsizetype(1) << 20;
} // namespace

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

// A white image of size (at least 1×1) with the resolution the texts were measured at; null
// when it cannot be had.
QImage blankImage(QSize size) {
    QImage image(qMax(1, size.width()), qMax(1, size.height()), QImage::Format_RGB32);
    if (image.isNull())
        return image;
    image.setDotsPerMeterX(measureDevice().dotsPerMeterX());
    image.setDotsPerMeterY(measureDevice().dotsPerMeterY());
    image.fill(Qt::white);
    return image;
}

QImage render(const QFont& font, const QString& text, QSize size) {
    QImage image = blankImage(size);
    if (image.isNull())
        return image;
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QFontMetrics fm(font, &image);
    painter.drawText(0, fm.ascent(), text);
    painter.end();
    return image;
}

QImage renderShaped(const TShapedText& text, QSize size) {
    QImage image = blankImage(size);
    if (image.isNull())
        return image;
    QPainter painter(&image);
    TFaceRenderer::Draw(painter, QPointF(0, 0), text, Qt::black);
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
                  QString* error, bool sync) {
    auto fail = [&](const QString& detail) {
        if (error)
            *error = QStringLiteral("Das Archiv \"%1\" kann nicht geschrieben werden: %2")
                         .arg(QDir::toNativeSeparators(zipPath), detail);
        return false;
    };
    TPendingFile pending(zipPath);
    QString why;
    if (!pending.create(&why))
        return fail(why);
    // Unbuffered: every write reaches the system at once, so a full disk is seen where it
    // happens and not lost in a late flush. The fonts are copied piece by piece: an archive
    // of a file of gigabytes needs no more memory than one of kilobytes.
    QFile file(pending.path());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return fail(pending.probeWriteError());
    auto writeFailed = [&](const QString& what) {
        const QString probe = pending.probeWriteError();
        return fail(probe.isEmpty() ? what : probe);
    };
    {
        QuaZip zip(&file);
        zip.setUtf8Enabled(true);
        if (!zip.open(QuaZip::mdCreate))
            return writeFailed(QStringLiteral("Fehler %1 beim Anlegen").arg(zip.getZipError()));
        QByteArray chunk(kCopyChunk, Qt::Uninitialized);
        for (const QString& name : names) {
            const QString path = QDir(folder).filePath(name);
            QFile in(path);
            if (!in.open(QIODevice::ReadOnly))
                return fail(QStringLiteral("\"%1\" kann nicht gelesen werden (%2)")
                                .arg(QDir::toNativeSeparators(path), WriteErrorText(errno)));
            QuaZipFile out(&zip);
            const QString packError = QStringLiteral("Fehler beim Packen von \"%1\"").arg(name);
            if (!out.open(QIODevice::WriteOnly, QuaZipNewInfo(name, path), nullptr, 0, Z_DEFLATED,
                          Z_BEST_COMPRESSION))
                return writeFailed(packError);
            for (;;) {
                const qint64 n = in.read(chunk.data(), chunk.size());
                if (n < 0)
                    return fail(QStringLiteral("\"%1\" kann nicht gelesen werden (%2)")
                                    .arg(QDir::toNativeSeparators(path), WriteErrorText(errno)));
                if (n == 0)
                    break;
                if (out.write(chunk.constData(), n) != n)
                    return writeFailed(packError);
            }
            out.close();
            if (out.getZipError() != 0)
                return writeFailed(packError);
        }
        zip.close();
        if (zip.getZipError() != 0 || file.error() != QFileDevice::NoError)
            return writeFailed(QStringLiteral("Fehler beim Abschließen"));
    }
    file.close();
    if (!pending.commit(&why, sync))
        return fail(why);
    return true;
}

bool writePng(const QImage& image, const QString& pngPath, QString* error, bool sync) {
    auto fail = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("Das Bild \"%1\" kann nicht geschrieben werden: %2")
                         .arg(QDir::toNativeSeparators(pngPath), why);
        return false;
    };
    // Black on white: eight bits of grey hold the whole sample and encode faster.
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!grey.save(&buffer, "PNG"))
            return fail(QStringLiteral("Das Bild kann nicht erzeugt werden"));
    }
    TPendingFile pending(pngPath);
    QString why;
    if (!pending.create(&why) || !WriteAllBytes(pending.path(), png, &why) ||
        !pending.commit(&why, sync))
        return fail(why);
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

namespace {

constexpr char kStagingPrefix[] = ".glyphmoor-export-";

// Folders of earlier runs that were killed: no process holds their lock any more.
void removeLeftStaging(const QString& folder) {
    const QDir dir(folder);
    const QStringList left =
        dir.entryList({QLatin1String(kStagingPrefix) + QLatin1Char('*')},
                      QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString& name : left) {
        const QString path = dir.filePath(name);
        QLockFile lock(QDir(path).filePath(QStringLiteral(".lock")));
        lock.setStaleLockTime(0); // stale only when its process is gone
        if (!lock.tryLock(0))
            continue;
        lock.unlock();
        QDir(path).removeRecursively();
    }
}

// The images and archives of a run wait in a folder of their own beside img/ and zip/ until the
// page is complete; then they take their places, the page is replaced, and the files they
// replaced are removed with the folder. A run that fails or is killed before that leaves the
// older page and everything it refers to as they were.
class TStaging {
public:
    explicit TStaging(const QString& folder)
        : m_folder(folder),
          m_dir(QDir(folder).filePath(QLatin1String(kStagingPrefix) + QStringLiteral("XXXXXX"))) {
        if (!m_dir.isValid()) {
            m_error = WriteErrorText(errno);
            return;
        }
        m_lock = std::make_unique<QLockFile>(QDir(m_dir.path()).filePath(QStringLiteral(".lock")));
        m_ok = m_lock->tryLock(0);
        for (const char* sub : {"img", "zip", "old", "old/img", "old/zip"})
            m_ok =
                m_ok && ::mkdir(QFile::encodeName(path(QLatin1String(sub))).constData(), 0700) == 0;
        if (!m_ok)
            m_error = WriteErrorText(errno);
    }
    ~TStaging() {
        if (m_lock)
            m_lock->unlock();
    }
    bool ok() const { return m_ok; }
    // Why the folder could not be made (from the system's error), for the message.
    QString error() const { return m_error.isEmpty() ? m_dir.errorString() : m_error; }
    QString path(const QString& sub) const { return QDir(m_dir.path()).filePath(sub); }

    // Puts every waiting file in its place (the replaced ones go into old/), then runs
    // commitPage; when anything fails, every file goes back and the older ones return.
    bool switchIn(const std::function<bool(QString*)>& commitPage, QString* why) {
        // One sync for all files of the run instead of one per file.
        const int fd =
            ::open(QFile::encodeName(m_dir.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const bool synced = fd >= 0 && ::syncfs(fd) == 0;
        const int syncError = errno;
        if (fd >= 0)
            ::close(fd);
        if (!synced) {
            *why = WriteErrorText(syncError);
            return false;
        }
        struct TMove {
            QByteArray from, to, backup;
            bool replaced;
        };
        std::vector<TMove> moves;
        auto rollBack = [&] {
            for (auto it = moves.rbegin(); it != moves.rend(); ++it) {
                ::rename(it->to.constData(), it->from.constData());
                if (it->replaced)
                    ::rename(it->backup.constData(), it->to.constData());
            }
        };
        for (const char* sub : {"img", "zip"}) {
            const QString waiting = path(QLatin1String(sub));
            for (const QString& name : QDir(waiting).entryList(QDir::Files | QDir::Hidden)) {
                TMove m;
                m.from = QFile::encodeName(QDir(waiting).filePath(name));
                m.to = QFile::encodeName(
                    QDir(QDir(m_folder).filePath(QLatin1String(sub))).filePath(name));
                m.backup = QFile::encodeName(
                    QDir(path(QStringLiteral("old/") + QLatin1String(sub))).filePath(name));
                struct stat st {};
                m.replaced = ::lstat(m.to.constData(), &st) == 0;
                if (m.replaced && ::rename(m.to.constData(), m.backup.constData()) != 0) {
                    *why = WriteErrorText(errno);
                    rollBack();
                    return false;
                }
                if (::rename(m.from.constData(), m.to.constData()) != 0) {
                    *why = WriteErrorText(errno);
                    if (m.replaced)
                        ::rename(m.backup.constData(), m.to.constData());
                    rollBack();
                    return false;
                }
                moves.push_back(std::move(m));
            }
        }
        if (!commitPage(why)) {
            rollBack();
            return false;
        }
        return true;
    }

private:
    QString m_folder;
    QTemporaryDir m_dir;
    std::unique_ptr<QLockFile> m_lock;
    QString m_error;
    bool m_ok = false;
};

} // namespace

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
    removeLeftStaging(options.folder);
    QString why;
    TStaging staging(options.folder);
    if (!staging.ok()) {
        result.error = ioError(options.pagePath, staging.error());
        return result;
    }
    // The page is small (a few hundred bytes per font): it is put together here and written
    // whole once every file it refers to is there.
    QByteArray pageText = HtmlPage::head();
    const QString stagedImg = staging.path(QStringLiteral("img"));
    const QString stagedZip = staging.path(QStringLiteral("zip"));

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
            pageText += p.block;
            ++result.exported;
        }
    };
    QElapsedTimer gap;
    gap.start();
    int n = 0;
    QHash<QString, int> archiveOfFile; // collection file -> number of its archive
    for (const TFontFileItem* item : items) {
        ++n;
        if (onFontStart)
            onFontStart(QStringLiteral("Verarbeite Schrift \"%1\"").arg(item->FNiceName));
        const QString text = options.useFontName ? item->FNiceName : options.text;
        const QFont font = HtmlSample::sampleFont(*item, options.pointSize);
        // A font with variation or feature settings of its own: the shaping renderer's picture.
        const TFaceSettings settings =
            options.faceSettings ? options.faceSettings(item) : TFaceSettings();
        std::shared_ptr<TFaceRenderer> renderer;
        if (!settings.isDefault())
            renderer = TFaceRenderer::ForItem(*item);
        std::optional<TShapedText> shaped;
        if (renderer)
            shaped = renderer->Layout(
                text, PixelSizeOfPoints(options.pointSize, HtmlSample::screenDpi()), settings);
        const QSize size = shaped ? QSize(int(std::ceil(shaped->size().width())),
                                          int(std::ceil(shaped->size().height())))
                                  : HtmlSample::imageSize(font, text);
        const QString tooLarge = HtmlPage::checkImageSize(size.width(), size.height());
        if (!tooLarge.isEmpty()) {
            error = QStringLiteral("Schrift \"%1\": %2").arg(item->FNiceName, tooLarge);
            break;
        }
        QImage image =
            shaped ? HtmlSample::renderShaped(*shaped, size) : HtmlSample::render(font, text, size);
        if (image.isNull()) {
            error = QStringLiteral("Für die Schrift \"%1\" reicht der Speicher nicht.")
                        .arg(item->FNiceName);
            break;
        }
        const int width = image.width();
        const int height = image.height();
        const QString png = QDir(stagedImg).filePath(HtmlPage::imageFileName(n));
        const QString zip = QDir(stagedZip).filePath(HtmlPage::zipFileName(n));
        const QString folder = item->FFilePath;
        // A collection's file is packed once: its later faces link to the first face's archive.
        int zipNumber = n;
        if (options.createZip && item->FFaceCount > 1) {
            const auto known = archiveOfFile.constFind(item->FFullFileName);
            if (known != archiveOfFile.constEnd())
                zipNumber = *known;
            else
                archiveOfFile.insert(item->FFullFileName, n);
        }
        const bool withZip = options.createZip && zipNumber == n;
        if (options.createZip && !withZip)
            ++result.sharedArchives;
        const QStringList names = withZip ? HtmlSample::archiveFiles(*item) : QStringList();
        auto work = [image = std::move(image), png, zip, folder, names, withZip]() -> QString {
            QString e;
            // Synced once for the whole run, before the files take their places.
            if (!HtmlSample::writePng(image, png, &e, false))
                return e;
            if (withZip && !HtmlSample::writeArchive(zip, folder, names, &e, false))
                return e;
            return {};
        };
        TPending p;
        p.block = HtmlPage::block(n, width, height, item->FNiceName, options.createZip, zipNumber);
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
        result.error = error;
        return result;
    }
    pageText += HtmlPage::foot();
    // Created only now, so a run killed before leaves nothing beside the page.
    TPendingFile page(options.pagePath);
    if (!page.create(&why)) {
        result.error = ioError(options.pagePath, why);
        return result;
    }
    const bool switched = staging.switchIn(
        [&](QString* reason) {
            return WriteAllBytes(page.path(), pageText, reason) && page.commit(reason);
        },
        &why);
    if (!switched) {
        result.error = ioError(options.pagePath, why);
        return result;
    }
    result.ok = true;
    return result;
}
