#include "acquisition/Hdf5RecordingFile.h"

#include "acquisition/FrameCurrents.h"
#include "acquisition/Hdf5Support.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <bit>

#include <fcntl.h>

namespace quorin {

// Chunks are handed to the file as they lie in memory, in the file's little-endian types.
static_assert(std::endian::native == std::endian::little);

namespace {

using hdf5::Id;
using hdf5::writeAttribute;
using hdf5::writeText;

constexpr hsize_t side = frame::side;
constexpr hsize_t seriesChunk = 1024; // time stamps and sequence numbers, 8 KiB a chunk
// Disk space held beyond the file's end for the next frame: its two chunks and the index, time and
// attribute blocks the library may add with them, with a wide margin.
constexpr off_t frameReserve = 2 * frame::pixelCount * 4 + 256 * 1024;

bool writeInt(hid_t object, const char* name, int value) {
    return writeAttribute(object, name, H5T_STD_I32LE, H5T_NATIVE_INT, &value);
}

bool writeDouble(hid_t object, const char* name, double value) {
    return writeAttribute(object, name, H5T_IEEE_F64LE, H5T_NATIVE_DOUBLE, &value);
}

bool writeFlag(hid_t object, const char* name, bool flag) {
    const std::uint8_t value = flag ? 1 : 0;
    return writeAttribute(object, name, H5T_STD_U8LE, H5T_NATIVE_UINT8, &value);
}

// What the board holds, on the root and on the detector alike. A setting the board was never given
// has no attribute.
bool writeBoardDescription(hid_t object, const RecordingMetadata& m) {
    const auto writeSetting = [object](const char* name, const QString& text) {
        return text.isEmpty() || writeText(object, name, text);
    };
    bool ok =
        writeText(object, "boardSerial", m.boardSerial) && writeSetting("currentRange", m.currentRange) &&
        writeInt(object, "rangeFactor", m.rangeFactor) && writeInt(object, "int0Time", m.int0Time) &&
        writeSetting("chipType", m.chipType) &&
        (!m.frameRate || writeDouble(object, "frameRate", *m.frameRate)) &&
        (!m.cfgReg || writeAttribute(object, "CFG_REG", H5T_STD_U16LE, H5T_NATIVE_UINT16, &*m.cfgReg)) &&
        writeSetting("mode", m.mode);
    for (const DacVoltage& dac : m.dacVoltages)
        ok = ok && writeDouble(object, ("dac_" + dac.channel.toStdString()).c_str(), dac.volts);
    return ok;
}

bool writeMetadata(hid_t root, const RecordingMetadata& m) {
    const std::uint64_t none = 0;
    return writeBoardDescription(root, m) &&
           writeFlag(root, "calibrationMapsInUse", m.calibrationMapsInUse) &&
           writeInt(root, "displayRotation", m.orientation.rotation) &&
           writeFlag(root, "displayMirror", m.orientation.mirror) &&
           writeText(root, "programVersion", m.programVersion) &&
           writeAttribute(root, "framesRequested", H5T_STD_U64LE, H5T_NATIVE_UINT64, &m.framesRequested) &&
           writeAttribute(root, "frameCount", H5T_STD_U64LE, H5T_NATIVE_UINT64, &none);
}

// The NeXus entry through which viewers open the file as a picture: the root's default entry, its
// default plot the currents (links to the frames, no copy), and the board as its detector.
Id writeEntry(hid_t root, const RecordingMetadata& m) {
    Id entry = hdf5::createNexusGroup(root, "entry", "NXentry");
    if (!entry.valid())
        return {};
    const Id data = hdf5::createNexusGroup(entry.get(), "data", "NXdata");
    const Id instrument = hdf5::createNexusGroup(entry.get(), "instrument", "NXinstrument");
    const Id detector =
        instrument.valid() ? hdf5::createNexusGroup(instrument.get(), "detector", "NXdetector") : Id();
    const bool ok =
        writeText(root, "default", "entry") && writeText(entry.get(), "default", "data") &&
        (m.title.isEmpty() || hdf5::createTextField(entry.get(), "title", m.title).valid()) && data.valid() &&
        writeText(data.get(), "signal", "current") &&
        H5Lcreate_hard(root, "frames/current", data.get(), "current", H5P_DEFAULT, H5P_DEFAULT) >= 0 &&
        H5Lcreate_hard(root, "frames/raw", data.get(), "raw", H5P_DEFAULT, H5P_DEFAULT) >= 0 &&
        detector.valid() && writeBoardDescription(detector.get(), m);
    return ok ? std::move(entry) : Id();
}

// An extendible dataset of `frameShape` items, chunked by `chunkItems` of them, empty for now.
Id createSeries(hid_t group, const char* name, hid_t type, std::vector<hsize_t> frameShape,
                hsize_t chunkItems) {
    std::vector<hsize_t> dims{0}, maxDims{H5S_UNLIMITED}, chunk{chunkItems};
    for (hsize_t d : frameShape) {
        dims.push_back(d);
        maxDims.push_back(d);
        chunk.push_back(d);
    }
    const int rank = static_cast<int>(dims.size());
    const Id space(H5Screate_simple(rank, dims.data(), maxDims.data()), H5Sclose);
    const Id create(H5Pcreate(H5P_DATASET_CREATE), H5Pclose);
    H5Pset_chunk(create.get(), rank, chunk.data());
    H5Pset_fill_time(create.get(), H5D_FILL_TIME_NEVER);
    const Id access(H5Pcreate(H5P_DATASET_ACCESS), H5Pclose);
    if (!frameShape.empty()) // whole frames go to the file directly, past the chunk cache
        H5Pset_chunk_cache(access.get(), 0, 0, 1.0);
    return Id(H5Dcreate2(group, name, type, space.get(), H5P_DEFAULT, create.get(), access.get()), H5Dclose);
}

bool writeMask(hid_t root, const std::vector<std::uint8_t>& mask) {
    const hsize_t dims[] = {side, side};
    const Id space(H5Screate_simple(2, dims, nullptr), H5Sclose);
    const Id set(
        H5Dcreate2(root, "defectMask", H5T_STD_U8LE, space.get(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT),
        H5Dclose);
    return set.valid() &&
           H5Dwrite(set.get(), H5T_NATIVE_UINT8, H5S_ALL, H5S_ALL, H5P_DEFAULT, mask.data()) >= 0;
}

// The wall-clock time of a steady-clock time point in the recent past, in milliseconds since the epoch.
qint64 wallMilliseconds(std::chrono::steady_clock::time_point when) {
    using namespace std::chrono;
    const auto wall = system_clock::now() - duration_cast<system_clock::duration>(steady_clock::now() - when);
    return duration_cast<milliseconds>(wall.time_since_epoch()).count();
}

// As 2025-03-01T09:30:12.345Z.
QString utcText(qint64 millisecondsSinceEpoch) {
    return QDateTime::fromMSecsSinceEpoch(millisecondsSinceEpoch, Qt::UTC).toString(Qt::ISODateWithMs);
}

} // namespace

QString hdf5RecordingPath(const QByteArray& savePath, const QString& saveName, int saveNumber) {
    return QString::fromUtf8(savePath + "/" + saveName.toUtf8() + "_" + QByteArray::number(saveNumber) +
                             "_Frames.h5");
}

struct Hdf5RecordingFile::Handles {
    Id file, frames, current, raw, time, sequence;
    Id entry;
    Id frameCount; // root attribute, opened once appending has started
    Id endTime;    // of the entry, made with the first frame
    std::array<Id*, 4> series() { return {&current, &raw, &time, &sequence}; }
};

Hdf5RecordingFile::Hdf5RecordingFile(const QString& path, const RecordingMetadata& metadata)
    : path_(path), lock_(path), h_(std::make_unique<Handles>()), currents_(frame::pixelCount) {
    hdf5::catchFailures();
    if (!lock_.held())
        error_ = lock_.error(); // another writer's file is not touched
    else if (!metadata.defectMask.empty() && metadata.defectMask.size() != frame::pixelCount)
        fail(QStringLiteral("the defect mask does not have one entry a pixel"));
    else if (!create(metadata))
        fail();
    if (failed())
        close();
}

bool Hdf5RecordingFile::create(const RecordingMetadata& metadata) {
    if (!probeRoom())
        return false;
    const Id access(H5Pcreate(H5P_FILE_ACCESS), H5Pclose);
    H5Pset_libver_bounds(access.get(), H5F_LIBVER_LATEST, H5F_LIBVER_LATEST); // SWMR needs the latest format
    h_->file = Id(H5Fcreate(QFile::encodeName(path_).constData(), H5F_ACC_TRUNC, H5P_DEFAULT, access.get()),
                  H5Fclose);
    if (!h_->file.valid())
        return false;
    const hid_t root = h_->file.get();
    h_->frames = Id(H5Gcreate2(root, "frames", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT), H5Gclose);
    if (!h_->frames.valid())
        return false;
    const hid_t frames = h_->frames.get();
    h_->current = createSeries(frames, "current", H5T_IEEE_F32LE, {side, side}, 1);
    h_->raw = createSeries(frames, "raw", H5T_STD_U32LE, {side, side}, 1);
    h_->time = createSeries(frames, "time", H5T_IEEE_F64LE, {}, seriesChunk);
    h_->sequence = createSeries(frames, "sequence", H5T_STD_U64LE, {}, seriesChunk);
    for (Id* series : h_->series())
        if (!series->valid())
            return false;
    if (!writeMetadata(root, metadata) || !writeText(h_->current.get(), "units", "nA") ||
        !writeText(h_->current.get(), "interpretation", "image") || !writeText(h_->time.get(), "units", "s"))
        return false;
    h_->entry = writeEntry(root, metadata);
    return h_->entry.valid() && (metadata.defectMask.empty() || writeMask(root, metadata.defectMask)) &&
           H5Fflush(root, H5F_SCOPE_LOCAL) >= 0;
}

// A file the library has made on a disk that is already full can never be flushed, so never closed
// by it: the library would hold it until the process ends. So the room is tried first, with our own
// writes; a refusal there leaves nothing behind.
bool Hdf5RecordingFile::probeRoom() {
    QFile probe(path_);
    const bool roomy = probe.open(QIODevice::WriteOnly | QIODevice::Unbuffered) &&
                       probe.write(QByteArray(64 * 1024, '\0')) == 64 * 1024;
    if (roomy)
        return true;
    fail(probe.errorString());
    probe.close();
    if (QFileInfo(path_).isFile())
        probe.remove();
    return false;
}

// The library cannot take back space it has claimed for a frame the disk then refused: the file
// would end short of what its superblock says and no reader would open it. So the room for the next
// frame is taken beforehand; a full disk fails here, with the file whole. A flush may trim the file
// back to what it holds, so the room is taken after each.
bool Hdf5RecordingFile::reserveNextFrame() {
    haddr_t used = 0;
    void* handle = nullptr;
    if (H5Fget_eoa(h_->file.get(), &used) < 0 || H5Fget_vfd_handle(h_->file.get(), H5P_DEFAULT, &handle) < 0)
        return fail(), false;
    const int refused =
        posix_fallocate(*static_cast<int*>(handle), 0, static_cast<off_t>(used) + frameReserve);
    if (refused != 0)
        fail(qt_error_string(refused));
    return refused == 0;
}

Hdf5RecordingFile::~Hdf5RecordingFile() {
    close();
}

bool Hdf5RecordingFile::isOpen() const {
    return h_->file.valid();
}

bool Hdf5RecordingFile::append(const CapturedFrame& frame, bool flush) {
    hdf5::catchFailures();
    if (!isOpen() || failed())
        return false;
    if (frame.samples.size() != frame::pixelCount)
        return fail(QStringLiteral("a frame came incomplete")), false;
    if (frameCount_ == 0 && !startAppending(frame))
        return false;
    if (!writeFrame(frame, flush)) {
        fail();
        rollBack();
        return false;
    }
    ++frameCount_;
    lastTime_ = frame.time;
    reserveNextFrame(); // this frame is in; failing here, the next would not fit
    return true;
}

// The start time goes in before the file turns single-writer/multiple-reader: from then on no
// object or attribute may be added, only values rewritten and datasets extended. So the end time is
// made now too; it follows the newest frame the file holds at each flush, and at the close.
bool Hdf5RecordingFile::startAppending(const CapturedFrame& first) {
    firstTime_ = lastTime_ = first.time;
    firstWallTime_ = wallMilliseconds(first.time);
    const QString started = utcText(firstWallTime_);
    if (!writeText(h_->time.get(), "start", started) ||
        !hdf5::createTextField(h_->entry.get(), "start_time", started).valid())
        return fail(), false;
    h_->endTime = hdf5::createTextField(h_->entry.get(), "end_time", started);
    h_->entry.reset();
    if (!h_->endTime.valid() || H5Fstart_swmr_write(h_->file.get()) < 0)
        return fail(), false;
    h_->frameCount = Id(H5Aopen(h_->file.get(), "frameCount", H5P_DEFAULT), H5Aclose);
    if (!h_->frameCount.valid())
        return fail(), false;
    // Turning flushes the file, which may trim it to what it holds: the room is taken again.
    return reserveNextFrame();
}

// The wall-clock time of a frame, at the first frame's plus the steady time since, as /frames/time has it.
QString Hdf5RecordingFile::wallTimeOf(std::chrono::steady_clock::time_point frameTime) const {
    return utcText(firstWallTime_ +
                   std::chrono::duration_cast<std::chrono::milliseconds>(frameTime - firstTime_).count());
}

bool Hdf5RecordingFile::writeFrame(const CapturedFrame& frame, bool flush) {
    frameCurrents(frame, currents_);
    const hsize_t index = frameCount_;
    const hsize_t frameExtent[] = {index + 1, side, side};
    const hsize_t frameOffset[] = {index, 0, 0};
    constexpr std::size_t chunkBytes = frame::pixelCount * 4;
    const auto writeChunk = [&](const Id& set, const void* data) {
        return H5Dset_extent(set.get(), frameExtent) >= 0 &&
               H5Dwrite_chunk(set.get(), H5P_DEFAULT, 0, frameOffset, chunkBytes, data) >= 0;
    };
    const auto writeItem = [&](const Id& set, hid_t memoryType, const void* value) {
        const hsize_t extent = index + 1, one = 1;
        if (H5Dset_extent(set.get(), &extent) < 0)
            return false;
        const Id fileSpace(H5Dget_space(set.get()), H5Sclose);
        const Id memorySpace(H5Screate_simple(1, &one, nullptr), H5Sclose);
        return H5Sselect_hyperslab(fileSpace.get(), H5S_SELECT_SET, &index, nullptr, &one, nullptr) >= 0 &&
               H5Dwrite(set.get(), memoryType, memorySpace.get(), fileSpace.get(), H5P_DEFAULT, value) >= 0;
    };
    const double seconds = std::chrono::duration<double>(frame.time - firstTime_).count();
    const std::uint64_t count = frameCount_ + 1;
    return writeChunk(h_->current, currents_.data()) && writeChunk(h_->raw, frame.samples.data()) &&
           writeItem(h_->time, H5T_NATIVE_DOUBLE, &seconds) &&
           writeItem(h_->sequence, H5T_NATIVE_UINT64, &frame.sequence) &&
           H5Awrite(h_->frameCount.get(), H5T_NATIVE_UINT64, &count) >= 0 &&
           (!flush || (hdf5::rewriteTextField(h_->endTime, wallTimeOf(frame.time)) &&
                       H5Fflush(h_->file.get(), H5F_SCOPE_LOCAL) >= 0));
}

// After a failed frame: every dataset back to the frames the file holds, so the file stays whole.
void Hdf5RecordingFile::rollBack() {
    const hsize_t frames[] = {frameCount_, side, side};
    for (Id* series : h_->series())
        H5Dset_extent(series->get(), frames);
    if (h_->frameCount.valid())
        H5Awrite(h_->frameCount.get(), H5T_NATIVE_UINT64, &frameCount_);
    if (h_->endTime.valid())
        hdf5::rewriteTextField(h_->endTime, wallTimeOf(lastTime_));
}

void Hdf5RecordingFile::fail(const QString& reason) {
    if (error_.isEmpty())
        error_ = QStringLiteral("Cannot write %1: %2")
                     .arg(path_, reason.isEmpty() ? hdf5::firstFailure() : reason);
}

bool Hdf5RecordingFile::close() {
    hdf5::catchFailures();
    if (!isOpen())
        return true;
    // Without a frame the count and times written at creation stand.
    bool ok = !h_->frameCount.valid() || H5Awrite(h_->frameCount.get(), H5T_NATIVE_UINT64, &frameCount_) >= 0;
    ok = (!h_->endTime.valid() || hdf5::rewriteTextField(h_->endTime, wallTimeOf(lastTime_))) && ok;
    h_->frameCount.reset();
    h_->endTime.reset();
    h_->entry.reset();
    for (Id* series : h_->series())
        series->reset();
    h_->frames.reset();
    // What the file holds ends where the library's allocation ends; the room held beyond for a next
    // frame is let go once the file is closed.
    haddr_t used = 0;
    ok = H5Fflush(h_->file.get(), H5F_SCOPE_LOCAL) >= 0 && H5Fget_eoa(h_->file.get(), &used) >= 0 && ok;
    ok = h_->file.reset() && ok;
    if (!ok)
        return fail(), false;
    QFile file(path_);
    if (file.size() > static_cast<qint64>(used) && !file.resize(static_cast<qint64>(used)))
        return fail(file.errorString()), false;
    return true;
}

} // namespace quorin
