/*
 * Wraps the HDF5 C calls the recording needs. catchFailures() replaces the library's error printer
 * on the calling thread with keepReason, which walks the error stack and stores one reason per
 * thread for firstFailure(). The writers create attributes, NeXus groups and fixed-length text
 * datasets through Id handles that close themselves, and return false or an invalid Id when the
 * library refuses.
 */
#include "acquisition/Hdf5Support.h"

#include <QByteArray>

#include <algorithm>
#include <string>
#include <vector>

namespace quorin::hdf5 {
namespace {

// Thread-local like the handler; later failures leave it as it is until catchFailures() clears it.
thread_local std::string firstReason; // of the first failed call since catchFailures()

struct Reasons {
    std::string innermost; // the library's description closest to the cause
    std::string system;    // the system's words for a failed call, when one failed
};

// The drivers describe a failed system call as "..., errno = 28, error message = '...', ...".
herr_t readEntry(unsigned, const H5E_error2_t* entry, void* data) {
    auto& reasons = *static_cast<Reasons*>(data);
    const std::string description = entry->desc ? entry->desc : "";
    // The upward walk starts at the innermost entry, so the first description seen is the one
    // closest to the cause.
    if (reasons.innermost.empty())
        reasons.innermost = description;
    static const std::string marker = "error message = '";
    const auto start = description.find(marker);
    if (reasons.system.empty() && start != std::string::npos) {
        // Example: "..., errno = 28, error message = 'No space left on device', ..." gives "No
        // space left on device", the text between the marker and the next quote.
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
    // Cleared after the handler is installed, so a failure from before this call is not reported
    // as the reason for the next one.
    firstReason.clear();
}

QString firstFailure() {
    return firstReason.empty() ? QStringLiteral("the HDF5 library failed")
                               : QString::fromStdString(firstReason);
}

namespace {

Id utf8Type(std::size_t size) {
    Id type(H5Tcopy(H5T_C_S1), H5Tclose);
    H5Tset_size(type.get(), size);
    H5Tset_cset(type.get(), H5T_CSET_UTF8);
    if (size != H5T_VARIABLE)
        H5Tset_strpad(type.get(), H5T_STR_NULLPAD);
    return type;
}

bool writeAttribute(hid_t object, const char* name, hid_t fileType, hid_t memoryType, hid_t space,
                    const void* value) {
    const Id attribute(H5Acreate2(object, name, fileType, space, H5P_DEFAULT, H5P_DEFAULT), H5Aclose);
    return attribute.valid() && H5Awrite(attribute.get(), memoryType, value) >= 0;
}

} // namespace

bool writeAttribute(hid_t object, const char* name, hid_t fileType, hid_t memoryType, const void* value) {
    const Id space(H5Screate(H5S_SCALAR), H5Sclose);
    return writeAttribute(object, name, fileType, memoryType, space.get(), value);
}

bool writeText(hid_t object, const char* name, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    const char* value = utf8.constData();
    const Id type = utf8Type(H5T_VARIABLE);
    // For a variable-length string the library reads a char pointer, so the address of that
    // pointer is passed; utf8 keeps the bytes alive through the write.
    return writeAttribute(object, name, type.get(), type.get(), &value);
}

bool writeTexts(hid_t object, const char* name, const QStringList& texts) {
    std::vector<QByteArray> utf8;
    // Reserved up front so emplace_back never reallocates, and the pointers already taken with
    // constData() stay valid.
    utf8.reserve(static_cast<std::size_t>(texts.size())); // the values point into these
    std::vector<const char*> values;
    for (const QString& text : texts)
        values.push_back(utf8.emplace_back(text.toUtf8()).constData());
    const hsize_t count = values.size();
    const Id space(H5Screate_simple(1, &count, nullptr), H5Sclose);
    const Id type = utf8Type(H5T_VARIABLE);
    return writeAttribute(object, name, type.get(), type.get(), space.get(), values.data());
}

Id createNexusGroup(hid_t parent, const char* name, const char* nxClass) {
    Id group(H5Gcreate2(parent, name, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT), H5Gclose);
    if (!group.valid() || !writeText(group.get(), "NX_class", QString::fromLatin1(nxClass)))
        return {};
    return group;
}

Id createTextField(hid_t parent, const char* name, const QString& text) {
    // At least one byte, so an empty text still gets a fixed-length type; later rewrites are held
    // to this size.
    const Id type = utf8Type(static_cast<std::size_t>(std::max(text.toUtf8().size(), 1)));
    const Id space(H5Screate(H5S_SCALAR), H5Sclose);
    Id field(H5Dcreate2(parent, name, type.get(), space.get(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT),
             H5Dclose);
    if (!field.valid() || !rewriteTextField(field, text))
        return {};
    return field;
}

bool rewriteTextField(const Id& field, const QString& text) {
    const Id type(H5Dget_type(field.get()), H5Tclose);
    // Pads with NULs or cuts to the type's size: with 5 bytes, "ab" becomes "ab\0\0\0" and
    // "abcdefg" becomes "abcde".
    const QByteArray value =
        text.toUtf8().leftJustified(static_cast<int>(H5Tget_size(type.get())), '\0', true);
    return H5Dwrite(field.get(), type.get(), H5S_ALL, H5S_ALL, H5P_DEFAULT, value.constData()) >= 0;
}

} // namespace quorin::hdf5
