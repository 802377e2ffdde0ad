/*
 * Writes one frame's snapshot as two uncompressed single-strip TIFFs, one of float currents and
 * one of the raw 32-bit codes. Each image is encoded by libtiff into an in-memory QBuffer through
 * client callbacks, then passed whole to writeWholeFile. libtiff's first error message is captured
 * for the returned text. snapshotPaths derives the two file names from the one the operator chose.
 */
#include "acquisition/FrameSnapshot.h"

#include "acquisition/FrameCurrents.h"
#include "acquisition/WholeFile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <vector>

namespace quorin {
namespace {

// libtiff writes through these into a buffer; the file is then written whole.
tmsize_t readNothing(thandle_t, void*, tmsize_t) {
    return 0;
}
tmsize_t writeTo(thandle_t file, void* data, tmsize_t size) {
    return static_cast<QBuffer*>(file)->write(static_cast<const char*>(data), size);
}
toff_t seekIn(thandle_t handle, toff_t offset, int whence) {
    auto* file = static_cast<QBuffer*>(handle);
    // Whence picks the base: SEEK_CUR the buffer position, SEEK_END its size, anything else 0 as
    // for SEEK_SET; a refused seek reports -1.
    const qint64 base = whence == SEEK_CUR ? file->pos() : whence == SEEK_END ? file->size() : 0;
    const qint64 target = base + static_cast<qint64>(offset);
    return file->seek(target) ? static_cast<toff_t>(target) : static_cast<toff_t>(-1);
}
int closeNothing(thandle_t) {
    return 0;
}
toff_t sizeOf(thandle_t file) {
    return static_cast<toff_t>(static_cast<QBuffer*>(file)->size());
}
int mapNothing(thandle_t, void**, toff_t*) {
    return 0;
}
void unmapNothing(thandle_t, void*, toff_t) {}

// The first complaint of libtiff about this file, kept rather than printed.
int keepFirstError(TIFF*, void* firstError, const char*, const char* format, va_list args) {
    auto& text = *static_cast<QString*>(firstError);
    // Only the first message is kept; later ones are not even formatted, and a message longer than
    // 255 characters is cut by vsnprintf.
    if (text.isEmpty()) {
        char message[256];
        std::vsnprintf(message, sizeof message, format, args);
        text = QString::fromLocal8Bit(message);
    }
    return 1;
}

// One 256 × 256 single-channel image of 32-bit samples, written whole. Empty on success, else
// "Cannot write <path>: <why>".
QString writeImage(const QString& path, const void* pixels, std::uint16_t sampleFormat,
                   const char* description) {
    QBuffer file;
    file.open(QIODevice::ReadWrite);
    const auto failed = [&path](const QString& why) {
        return QStringLiteral("Cannot write %1: %2").arg(path, why);
    };
    QString libraryError;
    const std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(),
                                                                               TIFFOpenOptionsFree);
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), keepFirstError, &libraryError);
    // The path only names the image in libtiff's messages; every byte goes to the buffer through
    // the callbacks.
    TIFF* tiff = TIFFClientOpenExt(QFile::encodeName(path).constData(), "w", &file, readNothing, writeTo,
                                   seekIn, closeNothing, sizeOf, mapNothing, unmapNothing, options.get());
    if (!tiff)
        return failed(libraryError);
    constexpr std::uint32_t side = frame::side;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, side);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, side);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 32);
    TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, sampleFormat);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    // One strip holds every row, so the whole image is one TIFFWriteEncodedStrip call of 256 × 256
    // × 4 = 262144 bytes.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, side);
    TIFFSetField(tiff, TIFFTAG_IMAGEDESCRIPTION, description);
    const tmsize_t bytes = tmsize_t(frame::pixelCount) * 4;
    const bool written = TIFFWriteEncodedStrip(tiff, 0, const_cast<void*>(pixels), bytes) == bytes &&
                         TIFFWriteDirectory(tiff) == 1;
    TIFFClose(tiff);
    // The disk is touched only after encoding succeeded; an encoding failure returns libtiff's
    // first message, which may be empty.
    return written ? writeWholeFile(path, file.data()) : failed(libraryError);
}

} // namespace

QStringList writeFrameSnapshot(const CapturedFrame& frame, const QString& currentPath,
                               const QString& rawPath) {
    // A frame without pixelCount samples yields one error per path and writes neither file.
    if (frame.samples.size() != frame::pixelCount)
        return {QStringLiteral("Cannot write %1: the frame is incomplete").arg(currentPath),
                QStringLiteral("Cannot write %1: the frame is incomplete").arg(rawPath)};
    std::vector<float> currents(frame::pixelCount);
    frameCurrents(frame, currents);
    QStringList errors;
    const auto write = [&](const QString& path, const void* pixels, std::uint16_t format, const char* text) {
        if (const QString error = writeImage(path, pixels, format, text); !error.isEmpty())
            errors << error;
    };
    // Both files are attempted even when the first fails; errors collect in order, current first,
    // then raw.
    write(currentPath, currents.data(), SAMPLEFORMAT_IEEEFP, "current in nA, board pixel order");
    write(rawPath, frame.samples.data(), SAMPLEFORMAT_UINT, "raw 20-bit codes, board pixel order");
    return errors;
}

SnapshotPaths snapshotPaths(const QString& chosen) {
    const QFileInfo file(chosen);
    const QString suffix = file.suffix();
    const bool tiff = suffix.compare(QLatin1String("tif"), Qt::CaseInsensitive) == 0 ||
                      suffix.compare(QLatin1String("tiff"), Qt::CaseInsensitive) == 0;
    // "shot.TIFF" gives stem "shot" and keeps ".TIFF", so "shot_current.TIFF"; "shot.png" keeps
    // the whole name as stem, giving "shot.png_current.tif".
    const QString stem = tiff ? chosen.left(chosen.size() - suffix.size() - 1) : chosen;
    const QString extension = tiff ? QLatin1Char('.') + suffix : QStringLiteral(".tif");
    return {stem + QStringLiteral("_current") + extension, stem + QStringLiteral("_raw") + extension};
}

} // namespace quorin
