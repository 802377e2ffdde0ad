/*
 * Accumulates each pixel's current sum and sum of squares frame by frame, then turns them into
 * mean and population standard-deviation maps. addSweepDatasets writes those maps, the step
 * voltages, the channel and framesPerStep into a new /sweep group of an existing file.
 * writeSweepPlot then links them into an NXdata group under /entry and makes that group the
 * entry's default plot. The first failing HDF5 step ends the chain, and the error text comes from
 * hdf5::firstFailure.
 */
#include "acquisition/SweepDatasets.h"

#include "acquisition/FrameCurrents.h"
#include "acquisition/Hdf5Support.h"

#include <cmath>

namespace quorin {

using hdf5::Id;

PixelStatistics::PixelStatistics()
    : sum_(frame::pixelCount), sumOfSquares_(frame::pixelCount), currents_(frame::pixelCount) {}

// frameCurrents converts the frame into currents_, which is reused for every frame. The squares
// are taken in double, so large float currents keep their precision in the running sums.
void PixelStatistics::add(const CapturedFrame& frame) {
    frameCurrents(frame, currents_);
    for (std::size_t p = 0; p < frame::pixelCount; ++p) {
        sum_[p] += currents_[p];
        sumOfSquares_[p] += static_cast<double>(currents_[p]) * currents_[p];
    }
    ++frames_;
}

// Appends pixelCount values per call, so one call per step builds the steps × pixelCount layout
// that SweepSummary::mean expects.
void PixelStatistics::appendMean(std::vector<float>& out) const {
    for (std::size_t p = 0; p < frame::pixelCount; ++p)
        out.push_back(static_cast<float>(sum_[p] / frames_));
}

// Population variance is computed as E[x²] − mean², clamped at zero because rounding can make it
// slightly negative. For example, currents 1 and 3 give sum 4 and squares 10, so the mean is 2,
// the variance is 10/2 − 4 = 1, and the std is 1.
void PixelStatistics::appendStd(std::vector<float>& out) const {
    for (std::size_t p = 0; p < frame::pixelCount; ++p) {
        const double mean = sum_[p] / frames_;
        out.push_back(static_cast<float>(std::sqrt(std::max(0.0, sumOfSquares_[p] / frames_ - mean * mean))));
    }
}

namespace {

// The rank comes from dims.size(), and data must hold the product of dims values in memoryType.
// The Ids close the space and the dataset on return.
bool writeDataset(hid_t group, const char* name, hid_t fileType, hid_t memoryType,
                  const std::vector<hsize_t>& dims, const void* data, const char* units) {
    const Id space(H5Screate_simple(static_cast<int>(dims.size()), dims.data(), nullptr), H5Sclose);
    const Id dataset(H5Dcreate2(group, name, fileType, space.get(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT),
                     H5Dclose);
    return dataset.valid() && H5Dwrite(dataset.get(), memoryType, H5S_ALL, H5S_ALL, H5P_DEFAULT, data) >= 0 &&
           hdf5::writeText(dataset.get(), "units", QString::fromLatin1(units));
}

// The file's default plot becomes the sweep: each step's mean picture against its voltage.
bool writeSweepPlot(hid_t file) {
    const Id entry(H5Gopen2(file, "entry", H5P_DEFAULT), H5Gclose);
    const Id plot = entry.valid() ? hdf5::createNexusGroup(entry.get(), "sweep", "NXdata") : Id();
    const Id mean(H5Dopen2(file, "sweep/mean", H5P_DEFAULT), H5Dclose);
    // The voltage axis indexes dimension 0 of mean (the steps), while the two "." entries leave
    // the pixel dimensions without axes.
    const int voltageAxis = 0;
    // The hard links make /entry/sweep/mean and /sweep/mean the same dataset. The entry's existing
    // "default" attribute is deleted and then written again as "sweep".
    return plot.valid() && mean.valid() && hdf5::writeText(mean.get(), "interpretation", "image") &&
           hdf5::writeText(plot.get(), "signal", "mean") &&
           hdf5::writeTexts(plot.get(), "axes", {QStringLiteral("voltage"), ".", "."}) &&
           hdf5::writeAttribute(plot.get(), "voltage_indices", H5T_STD_I32LE, H5T_NATIVE_INT, &voltageAxis) &&
           H5Lcreate_hard(file, "sweep/mean", plot.get(), "mean", H5P_DEFAULT, H5P_DEFAULT) >= 0 &&
           H5Lcreate_hard(file, "sweep/voltage", plot.get(), "voltage", H5P_DEFAULT, H5P_DEFAULT) >= 0 &&
           H5Adelete(entry.get(), "default") >= 0 && hdf5::writeText(entry.get(), "default", "sweep");
}

} // namespace

QString addSweepDatasets(const QString& path, const SweepSummary& summary) {
    hdf5::catchFailures();
    // The step count is taken from voltages, so mean and std must each hold steps × pixelCount
    // floats.
    const hsize_t steps = summary.voltages.size();
    const int framesPerStep = summary.framesPerStep;
    bool ok = false;
    {
        // The inner block closes the group and the file before the error text is built.
        Id file(H5Fopen(path.toUtf8().constData(), H5F_ACC_RDWR, H5P_DEFAULT), H5Fclose);
        const Id group(file.valid() ? H5Gcreate2(file.get(), "sweep", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT)
                                    : H5I_INVALID_HID,
                       H5Gclose);
        const std::vector<hsize_t> maps{steps, frame::side, frame::side};
        ok = group.valid() && hdf5::writeText(group.get(), "channel", summary.channel) &&
             hdf5::writeAttribute(group.get(), "framesPerStep", H5T_STD_I32LE, H5T_NATIVE_INT,
                                  &framesPerStep) &&
             writeDataset(group.get(), "voltage", H5T_IEEE_F64LE, H5T_NATIVE_DOUBLE, {steps},
                          summary.voltages.data(), "V") &&
             writeDataset(group.get(), "mean", H5T_IEEE_F32LE, H5T_NATIVE_FLOAT, maps, summary.mean.data(),
                          "nA") &&
             writeDataset(group.get(), "std", H5T_IEEE_F32LE, H5T_NATIVE_FLOAT, maps, summary.std.data(),
                          "nA") &&
             writeSweepPlot(file.get());
        // reset() is evaluated first, so the file is closed even after an earlier failure, and a
        // failed close also counts as a failure.
        ok = file.reset() && ok;
    }
    return ok ? QString()
              : QStringLiteral("Cannot write ") + path + QStringLiteral(": ") + hdf5::firstFailure();
}

} // namespace quorin
