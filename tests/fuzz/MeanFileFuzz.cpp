// The calibration mean-file reader on arbitrary file contents: it gives the 65,536 codes of a usable
// file, each a 20-bit code, or says why the file cannot be used, and nothing else.
#include "acquisition/CalibrationFiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ON_calibration.csv"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    file.close();

    const quorin::MeanFile read = quorin::readMeanFile(path);
    if (read.problem.isEmpty() != (read.means.size() == 65536))
        std::abort();
    for (std::uint32_t code : read.means)
        if (code >= (1u << 20))
            std::abort();
    return 0;
}
