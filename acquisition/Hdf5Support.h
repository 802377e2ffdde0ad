// Small pieces for talking to the HDF5 C library: identifiers that close themselves, and the reason
// of a failure in words an operator can act on.
#pragma once

#include <QString>
#include <QStringList>

#include <hdf5.h>

#include <utility>

namespace quorin::hdf5 {

// An HDF5 identifier and the call that releases it.
class Id {
public:
    using Close = herr_t (*)(hid_t);
    Id() = default;
    Id(hid_t id, Close close) : id_(id), close_(close) {}
    Id(Id&& other) noexcept : id_(std::exchange(other.id_, H5I_INVALID_HID)), close_(other.close_) {}
    Id& operator=(Id&& other) noexcept {
        if (this != &other) {
            reset();
            id_ = std::exchange(other.id_, H5I_INVALID_HID);
            close_ = other.close_;
        }
        return *this;
    }
    ~Id() { reset(); }

    hid_t get() const { return id_; }
    bool valid() const { return id_ >= 0; }

    // Releases the identifier; false when the library reported a failure (closing a file writes).
    bool reset() {
        const bool ok = id_ < 0 || close_(id_) >= 0;
        id_ = H5I_INVALID_HID;
        return ok;
    }

private:
    hid_t id_ = H5I_INVALID_HID;
    Close close_ = nullptr;
};

// A scalar attribute of `object`; false when the library refused it.
bool writeAttribute(hid_t object, const char* name, hid_t fileType, hid_t memoryType, const void* value);
// A text attribute, UTF-8 of variable length.
bool writeText(hid_t object, const char* name, const QString& text);
// A text attribute holding a list, as NeXus writes @axes.
bool writeTexts(hid_t object, const char* name, const QStringList& texts);

// A group of the NeXus class `nxClass` (its NX_class attribute); invalid when the library refused.
Id createNexusGroup(hid_t parent, const char* name, const char* nxClass);
// A text dataset (UTF-8 of fixed length, the text's own). Its value can be rewritten with texts of
// that length, also once the file is single-writer/multiple-reader, where nothing may be added.
Id createTextField(hid_t parent, const char* name, const QString& text);
bool rewriteTextField(const Id& field, const QString& text);

// From now on, failures of library calls on this thread are not printed: the reason of the first
// one is kept for firstFailure(). The setting belongs to the calling thread; every operation that
// may fail calls this first.
void catchFailures();

// Why the first call since catchFailures() failed: the system's own words where the disk or the
// directory refused ("No space left on device", "Permission denied"), else the library's innermost
// description.
QString firstFailure();

} // namespace quorin::hdf5
