#include "acquisition/Hdf5Support.h"

#include <QByteArray>

#include <string>

namespace quorin::hdf5 {
namespace {

thread_local std::string firstReason; // of the first failed call since catchFailures()

struct Reasons {
    std::string innermost; // the library's description closest to the cause
    std::string system;    // the system's words for a failed call, when one failed
};

// The drivers describe a failed system call as "..., errno = 28, error message = '...', ...".
herr_t readEntry(unsigned, const H5E_error2_t* entry, void* data) {
    auto& reasons = *static_cast<Reasons*>(data);
    const std::string description = entry->desc ? entry->desc : "";
    if (reasons.innermost.empty())
        reasons.innermost = description;
    static const std::string marker = "error message = '";
    const auto start = description.find(marker);
    if (reasons.system.empty() && start != std::string::npos) {
        const auto from = start + marker.size();
        reasons.system = description.substr(from, description.find('\'', from) - from);
    }
    return 0;
}

// Called by the library, in place of printing, when a call fails; the stack is still whole here.
herr_t keepReason(hid_t stack, void*) {
    if (firstReason.empty()) {
        Reasons reasons;
        H5Ewalk2(stack, H5E_WALK_UPWARD, readEntry, &reasons);
        firstReason = reasons.system.empty() ? reasons.innermost : reasons.system;
    }
    return 0;
}

} // namespace

void catchFailures() {
    H5Eset_auto2(H5E_DEFAULT, keepReason, nullptr);
    firstReason.clear();
}

QString firstFailure() {
    return firstReason.empty() ? QStringLiteral("the HDF5 library failed")
                               : QString::fromStdString(firstReason);
}

bool writeAttribute(hid_t object, const char* name, hid_t fileType, hid_t memoryType, const void* value) {
    const Id space(H5Screate(H5S_SCALAR), H5Sclose);
    const Id attribute(H5Acreate2(object, name, fileType, space.get(), H5P_DEFAULT, H5P_DEFAULT), H5Aclose);
    return attribute.valid() && H5Awrite(attribute.get(), memoryType, value) >= 0;
}

bool writeText(hid_t object, const char* name, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    const char* value = utf8.constData();
    const Id type(H5Tcopy(H5T_C_S1), H5Tclose);
    H5Tset_size(type.get(), H5T_VARIABLE);
    H5Tset_cset(type.get(), H5T_CSET_UTF8);
    return writeAttribute(object, name, type.get(), type.get(), &value);
}

} // namespace quorin::hdf5
