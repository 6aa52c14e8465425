/*
 * Decides from a WAV header whether a file must be turned into a 16-bit PCM copy before it plays,
 * makes that copy with libsndfile, and keeps the copies in a cache folder held to a size limit.
 * readWavHeader and wavNeedsDecoding pick the files, decodeToPcm16Wav writes under a temporary
 * name and renames it over the target, and pruneWavCache trims the folder newest first. WavRepair
 * ties these together: whenPlayable hands a playable path to its callback either at once or after
 * a decode on a private one-thread pool. Callers waiting on the same copy are held in m_waiting
 * until finishDecode serves them all.
 */
#include "wavrepair.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QThreadPool>

#include <cstdio>
#include <vector>

#include <sndfile.h>

namespace corvane {

namespace {

// Only critical messages are on by default, so the info and warning lines about decoding and
// pruning appear only when the category is enabled.
Q_LOGGING_CATEGORY(lcWavRepair, "corvane.player.wav", QtCriticalMsg)

constexpr quint16 kPcm = 0x0001;
constexpr quint16 kIeeeFloat = 0x0003;
constexpr quint16 kALaw = 0x0006;
constexpr quint16 kMuLaw = 0x0007;
// The two MPEG codes count as playable, like PCM, so such WAVs are handed on as they are.
constexpr quint16 kMpeg = 0x0050;
constexpr quint16 kMpegLayer3 = 0x0055;

// Part of the cache key: a change of what the copies hold makes new ones.
constexpr char kCopyVersion[] = "pcm16-1";

// Renews a copy's time of change, which orders the cache from the most
// recently played.
void touch(const QString &path)
{
    QFile file(path);
    // setFileTime needs the file open; read-write opening leaves the content as it is, and a file
    // that cannot be opened keeps its old time.
    if (file.open(QIODevice::ReadWrite))
        file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
}

// Gives the path in the file system's 8-bit encoding for sf_open and std::rename, which both take
// char paths.
QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(path);
}

} // namespace

std::optional<WavHeader> readWavHeader(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    std::optional<WavHeader> header = readWavHeader(file);
    // RF64 headers are turned away, so callers treat such a file as not a WAV and hand it on as it
    // is.
    if (header && header->rf64)
        return std::nullopt;
    return header;
}

bool wavNeedsDecoding(const WavHeader &header)
{
    // An odd data size needs a copy whatever the coding, for example 1001 bytes of 8-bit mono, and
    // so does an extensible header with one channel.
    if (header.dataSize % 2 != 0)
        return true;
    if (header.extensible && header.channels == 1)
        return true;
    // Otherwise the coding decides: the six listed codes play as they are, and any other code,
    // such as 0x11, needs a copy.
    switch (header.format) {
    case kPcm:
    case kIeeeFloat:
    case kALaw:
    case kMuLaw:
    case kMpeg:
    case kMpegLayer3:
        return false;
    default:
        return true;
    }
}

bool decodeToPcm16Wav(const QString &source, const QString &target, QString *error,
                      const std::atomic<bool> *cancel)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };

    SF_INFO inInfo{};
    SNDFILE *in = sf_open(nativePath(source).constData(), SFM_READ, &inInfo);
    if (!in)
        return fail(QStringLiteral("cannot read %1: %2").arg(source, QString::fromLocal8Bit(sf_strerror(nullptr))));
    const auto closeIn = qScopeGuard([in] { sf_close(in); });
    // A file that libsndfile opens but that reports no channels or no rate is refused before any
    // folder or file is made.
    if (inInfo.channels <= 0 || inInfo.samplerate <= 0)
        return fail(QStringLiteral("%1 has no audio").arg(source));

    const QString folder = QFileInfo(target).absolutePath();
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("cannot make the folder %1").arg(folder));
    // A unique name beside the target, renamed over it once complete.
    QString partial;
    {
        // The QTemporaryFile only reserves a unique name and is closed at the end of this block,
        // before libsndfile reopens that name for writing.
        QTemporaryFile reserve(folder + QStringLiteral("/.decoding-XXXXXX.wav"));
        reserve.setAutoRemove(false);
        if (!reserve.open())
            return fail(QStringLiteral("cannot write in %1: %2").arg(folder, reserve.errorString()));
        partial = reserve.fileName();
    }
    // From here on every failure path deletes the partial file; only a successful rename dismisses
    // this guard.
    auto removePartial = qScopeGuard([&partial] { QFile::remove(partial); });

    SF_INFO outInfo{};
    outInfo.samplerate = inInfo.samplerate;
    outInfo.channels = inInfo.channels;
    outInfo.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE *out = sf_open(nativePath(partial).constData(), SFM_WRITE, &outInfo);
    if (!out)
        return fail(QStringLiteral("cannot write %1: %2").arg(partial, QString::fromLocal8Bit(sf_strerror(nullptr))));
    // Samples beyond full scale (float sources) are clipped, not wrapped.
    sf_command(out, SFC_SET_CLIPPING, nullptr, SF_TRUE);

    constexpr sf_count_t blockFrames = 4096;
    // The buffer holds 4096 frames of interleaved floats, so it is 4096 times the channel count
    // long, for example 8192 floats for stereo.
    std::vector<float> block(size_t(blockFrames) * size_t(inInfo.channels));
    sf_count_t written = 0;
    QString failure;
    for (;;) {
        // The flag is checked before each block, so a cancel takes effect within one block.
        if (cancel && cancel->load()) {
            failure = QStringLiteral("cancelled");
            break;
        }
        const sf_count_t frames = sf_readf_float(in, block.data(), blockFrames);
        // Zero frames means either the end or a read error, and sf_error below tells the two
        // apart.
        if (frames <= 0)
            break;
        if (sf_writef_float(out, block.data(), frames) != frames) {
            failure = QStringLiteral("cannot write %1: %2").arg(partial, QString::fromLocal8Bit(sf_strerror(out)));
            break;
        }
        written += frames;
    }
    if (failure.isEmpty() && sf_error(in) != SF_ERR_NO_ERROR)
        failure = QStringLiteral("cannot read %1: %2").arg(source, QString::fromLocal8Bit(sf_strerror(in)));
    // A file that decoded to no frames at all counts as a failure, so an empty copy is never
    // cached.
    if (failure.isEmpty() && written == 0)
        failure = QStringLiteral("%1 holds no audio").arg(source);
    if (failure.isEmpty())
        sf_write_sync(out);
    const int closed = sf_close(out);
    // A failed close counts only when nothing failed earlier, so the first error is the one
    // reported.
    if (failure.isEmpty() && closed != 0)
        failure = QStringLiteral("cannot write %1: %2").arg(partial, QString::fromLocal8Bit(sf_error_number(closed)));
    if (!failure.isEmpty())
        return fail(failure);

    // rename() replaces an existing copy in one step.
    if (std::rename(nativePath(partial).constData(), nativePath(target).constData()) != 0)
        return fail(QStringLiteral("cannot rename %1 to %2").arg(partial, target));
    removePartial.dismiss();
    return true;
}

void pruneWavCache(const QString &folder, qint64 limit, const QString &keep)
{
    const QDir dir(folder);
    // QDir::Time lists newest first, so the total grows from the most recently touched copy and
    // older ones are removed once it passes limit.
    const QFileInfoList files = dir.entryInfoList({QStringLiteral("*.wav")}, QDir::Files | QDir::Hidden, QDir::Time);
    const QDateTime staleBefore = QDateTime::currentDateTimeUtc().addSecs(-3600);
    qint64 total = 0;
    for (const QFileInfo &file : files) {
        if (file.fileName().startsWith(QLatin1String(".decoding-"))) {
            // A decode that a crash interrupted; one under way is recent.
            if (file.lastModified() < staleBefore)
                QFile::remove(file.absoluteFilePath());
            continue;
        }
        total += file.size();
        // keep is never removed, even when the total is over, but it stays counted, so every later
        // non-temporary file is removed.
        if (total > limit && file.absoluteFilePath() != keep) {
            qCInfo(lcWavRepair) << "cache full: removing" << file.absoluteFilePath();
            QFile::remove(file.absoluteFilePath());
            total -= file.size();
        }
    }
}

WavRepair::WavRepair(const QString &cacheFolder, QObject *parent)
    : QObject(parent)
    , m_cacheFolder(QDir(cacheFolder).absolutePath())
    , m_pool(std::make_unique<QThreadPool>())
    , m_cancel(std::make_shared<std::atomic<bool>>(false))
{
    // One decode at a time: the machine's other core belongs to the clock.
    m_pool->setMaxThreadCount(1);
}

WavRepair::~WavRepair()
{
    // The flag is set before the wait so that a running decode stops at its next block instead of
    // finishing the whole file.
    m_cancel->store(true);
    m_pool->waitForDone();
}

QString WavRepair::defaultCacheFolder()
{
    // Falls back to the temporary folder when the platform gives no cache location.
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    return base + QStringLiteral("/corvane/wav");
}

QString WavRepair::cachedCopyPath(const QString &path) const
{
    const QFileInfo info(path);
    // A missing source gives an empty path, and whenPlayable then plays the file as it is.
    if (!info.exists())
        return {};
    QCryptographicHash key(QCryptographicHash::Sha1);
    key.addData(QByteArrayView(kCopyVersion));
    key.addData(info.absoluteFilePath().toUtf8());
    key.addData(QByteArray::number(info.size()));
    // The version, path, size and time of change together form the key, so rewriting or touching
    // the source gives a different copy name.
    key.addData(QByteArray::number(info.lastModified().toMSecsSinceEpoch()));
    return m_cacheFolder + u'/' + QString::fromLatin1(key.result().toHex()) + QStringLiteral(".wav");
}

void WavRepair::whenPlayable(const QString &path, std::function<void(const QString &)> ready)
{
    const std::optional<WavHeader> header = readWavHeader(path);
    // Files that are not WAV, or that play as they are, go to the callback at once, on the
    // caller's stack.
    if (!header || !wavNeedsDecoding(*header)) {
        ready(path);
        return;
    }
    const QString copy = cachedCopyPath(path);
    if (copy.isEmpty()) {
        ready(path);
        return;
    }
    // A copy under this name appears only through the rename of a finished decode, so one that
    // exists is served at once and its time renewed; a missing one has size 0 and goes on to
    // decoding.
    if (QFileInfo(copy).size() > 44) {
        touch(copy);
        qCInfo(lcWavRepair) << "playing the decoded copy" << copy << "of" << path;
        ready(copy);
        return;
    }

    // m_waiting is keyed by copy path, so requests for the same unchanged source join one list and
    // only the first starts a job.
    QList<std::function<void(const QString &)>> &waiting = m_waiting[copy];
    waiting.append(std::move(ready));
    if (waiting.size() > 1)
        return; // already being decoded
    qCInfo(lcWavRepair).noquote() << "decoding" << path
                                  << QStringLiteral("(format 0x%1, %2 data bytes)")
                                         .arg(header->format, 4, 16, QLatin1Char('0'))
                                         .arg(header->dataSize);
    // The job takes the cancel flag, folder and limit by value, so it reads no member and uses
    // this only to post its result back.
    m_pool->start([this, path, copy, cancel = m_cancel, folder = m_cacheFolder, limit = m_cacheLimit] {
        QString error;
        const bool ok = decodeToPcm16Wav(path, copy, &error, cancel.get());
        if (ok)
            pruneWavCache(folder, limit, copy);
        // Queued to this object's thread; dropped if the object is gone by
        // then (the destructor waits for this job first).
        QMetaObject::invokeMethod(
            this, [this, path, copy, ok, error] { finishDecode(path, copy, ok, error); }, Qt::QueuedConnection);
    });
}

void WavRepair::finishDecode(const QString &path, const QString &copy, bool ok, const QString &error)
{
    if (ok) {
        ++m_decodesDone;
        qCInfo(lcWavRepair) << "decoded" << path << "into" << copy;
    } else {
        qCWarning(lcWavRepair) << "cannot decode" << path << ':' << error << "- playing it as it is";
    }
    // The list is taken out before the callbacks run, so a callback that asks for the same file
    // again starts a fresh request instead of joining this one.
    const QList<std::function<void(const QString &)>> waiting = m_waiting.take(copy);
    emit decoded(path, ok ? copy : QString(), error);
    for (const auto &ready : waiting)
        ready(ok ? copy : path);
}

} // namespace corvane
