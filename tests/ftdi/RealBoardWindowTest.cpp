// The main window's board selector and Open / Close on the real-board backend, over a fake libftdi.
#include "device/CommandFrames.h"
#include "device/ftdi/FtdiBackend.h"
#include "tests/ftdi/FakeFtdi.h"
#include "tests/support/MainWindowFixture.h"

#include <QComboBox>

using namespace quorin;
using driver::ftdi::productFt2232h;
using driver::ftdi::productFt232h;
using test::FakeFtdi;

namespace {
// The backend is installed over the fake's table before the window is built.
class RealBoardWindow : public test::MainWindowFixture {
protected:
    std::unique_ptr<QuorinWidget> createWindow() override {
        driver::installBackend(driver::makeFtdiBackend(FakeFtdi::table()));
        return std::make_unique<QuorinWidget>();
    }

    // An empty list comes back if the window has no comboBox.
    QStringList selectorItems() const {
        QStringList items;
        auto* selector = find<QComboBox>("comboBox");
        for (int i = 0; selector && i < selector->count(); ++i)
            items << selector->itemText(i);
        return items;
    }
};

// An empty bridge list, so no board is found.
class NoBridge : public RealBoardWindow {
protected:
    FakeFtdi fake{{}};
};

class ABoardOnAnFt2232h : public RealBoardWindow {
protected:
    // Any write of the parameter request gets 256 bytes of 0x5A back.
    ABoardOnAnFt2232h() {
        const Frame request = parameterRequest();
        fake.answer(Bytes(request.begin(), request.end()), Bytes(256, 0x5A));
    }
    // The first bridge's strings cannot be read (-4), so only the FT2232H is listed, shown with an
    // A suffix.
    FakeFtdi fake{{{productFt232h, "FT999999", -4}, {productFt2232h, "FT222222"}}};
};
} // namespace

TEST_F(NoBridge, TheSelectorSaysSoAndOpenFails) {
    EXPECT_EQ(selectorItems(), QStringList{" NO Devices "});
    // Clears the window's start-up messages, so only those from the click are compared.
    messages.clear(); // the window's own at start
    click("pushButton_5");
    EXPECT_EQ(messages, QStringList{"No Device Connected"});
    EXPECT_EQ(text("pushButton_5"), "Open");
}

TEST_F(ABoardOnAnFt2232h, OpensByTheListedSerialAndCloses) {
    EXPECT_EQ(selectorItems(), QStringList{"FT222222A"});
    messages.clear(); // the window's own at start
    click("pushButton_5");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(text("pushButton_5"), "Close");
    // The handshake, then the parameter block read whole.
    const Frame request = parameterRequest();
    // The request is written twice, once as the handshake and once for the parameter block.
    Bytes twice(request.begin(), request.end());
    twice.insert(twice.end(), request.begin(), request.end());
    EXPECT_EQ(fake.written(), twice);

    click("pushButton_5");
    EXPECT_EQ(text("pushButton_5"), "Open");
    // The control calls run in this order, from claiming channel A to the close after the second
    // click.
    EXPECT_EQ(fake.calls(),
              (std::vector<std::string>{"open FT222222 A", "reset", "flush both", "bitmode 00 00",
                                        "bitmode 00 40", "read chunk 16384", "write chunk 65536", "latency 2",
                                        "flow 0100", "timeouts 2000 1000", "timeouts 1000 1000", "flush in",
                                        "bitmode 00 00", "close", "free"}));
}
