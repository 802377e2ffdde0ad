/*
 * Lists the FT232H and FT2232H bridges by fetching the table's device list for each product and
 * reading each device's description and serial number. The lists are kept until destruction, so
 * the device pointers in bridges_ stay valid.
 */
#include "device/ftdi/FtdiEnumeration.h"

#include <cstdio>
#include <iostream>

namespace quorin::driver::ftdi {

Enumeration::Enumeration(const Table& table, Context* context) : table_(table) {
    for (const int product : {productFt232h, productFt2232h}) {
        DeviceList* list = nullptr;
        // A failed search is noted, yet any list it returned is still walked.
        if (table_.findAll(context, &list, vendorFtdi, product) < 0) {
            searched_ = false;
            std::cerr << "Cannot search the USB bus for FTDI bridges\n";
        }
        if (!list)
            continue;
        lists_.push_back(list);
        for (DeviceList* entry = list; entry; entry = table_.listNext(entry)) {
            UsbDevice* device = table_.listEntry(entry);
            char description[128] = {};
            char serial[128] = {};
            const int result =
                table_.getStrings(context, device, description, sizeof description, serial, sizeof serial);
            // A bridge with no serial number could be neither listed nor matched, so it is
            // dropped.
            if (result < 0 || serial[0] == '\0') {
                char id[16];
                std::snprintf(id, sizeof id, "%04x:%04x", vendorFtdi, product);
                std::cerr << "Skipping the FTDI bridge " << id << " whose serial number cannot be read"
                          << " (check the udev rule)\n";
                continue;
            }
            Bridge bridge{device, product, serial, description};
            if (product == productFt2232h)
                bridge.serial += 'A';
            bridges_.push_back(std::move(bridge));
        }
    }
}

Enumeration::~Enumeration() {
    for (DeviceList*& list : lists_)
        table_.freeList(&list);
}

const Bridge* Enumeration::find(std::string_view serial) const {
    for (const Bridge& bridge : bridges_)
        if (bridge.serial == serial)
            return &bridge;
    // This second pass runs after exact matches fail. An FT2232H listed as "X123A" is also found
    // by "X123", its serial without the last character.
    for (const Bridge& bridge : bridges_)
        if (bridge.product == productFt2232h &&
            std::string_view(bridge.serial).substr(0, bridge.serial.size() - 1) == serial)
            return &bridge;
    return nullptr;
}

} // namespace quorin::driver::ftdi
