// Bringing a board back without a window, as any front end does: reopened by its serial number, given
// the remembered packets in their order, read back and compared.
#include "device/BoardRestore.h"
#include "device/CommandFrames.h"
#include "device/TimingPackets.h"
#include "sim/SimulatedBoard.h"
#include "tests/support/RestoringWrites.h"

#include <gtest/gtest.h>

using namespace quorin;

namespace {

// How the board behaves once unplugged; None plugs it back with power-on defaults.
enum class Fault { None, KeptItsConfiguration, DropsVoltages, ShortReply, NotListed, Silent, InUse };

// back means restoreBoard reopened the board; restored is the expected result of restored().
struct RestoreCase {
    const char* name;
    Fault fault;
    bool back;
    bool restored;
};

// Lets gtest print a case by its name.
void PrintTo(const RestoreCase& c, std::ostream* os) {
    *os << c.name;
}

class RestoreBoard : public ::testing::TestWithParam<RestoreCase> {
protected:
    // Remembers all sixteen channels at -3.05 V, ADC timing of 400 and 90 µs, and GOA mode, in
    // that order; restoreBoard must replay exactly this.
    void SetUp() override {
        backend = sim::installSimulatedBackend();
        std::array<int, 16> codes{};
        codes.fill(voltageToCode(-3.05));
        remembered.note(voltagePacket(codes));
        remembered.note(adcPacket(*splitTicks(400 * ticksPerMicrosecond),
                                  *splitTicks(90 * ticksPerMicrosecond), *splitHexWord("1bf")));
        remembered.note(modeSelectCommand(BoardMode::Goa));
    }
    // Removes the simulated backend so that no later test uses it.
    void TearDown() override { driver::installBackend(nullptr); }

    sim::SimulatedBoard& board() const { return *backend->board(); }

    std::shared_ptr<sim::SimulatedBackend> backend;
    AppliedConfiguration remembered;
};

TEST_P(RestoreBoard, GivesTheBoardWhatItHadAndReadsItBack) {
    const RestoreCase& c = GetParam();
    // Every case starts from an unplugged board; NotListed leaves it unplugged.
    board().unplug();
    FT_HANDLE other = nullptr;
    switch (c.fault) {
    case Fault::None:
        board().plugBack();
        break;
    case Fault::KeptItsConfiguration:
        board().plugBack(sim::Comeback::KeepsConfiguration);
        break;
    case Fault::DropsVoltages:
        board().plugBack();
        board().setIgnoredPacket(packetType::voltage);
        break;
    case Fault::ShortReply: // answers the handshake, but its parameter block comes short
        board().plugBack();
        board().setShortAnswers(6);
        break;
    case Fault::NotListed:
        break;
    case Fault::Silent:
        board().plugBack();
        board().setStalled(true);
        break;
    case Fault::InUse:
        board().plugBack();
        // A second handle holds the board open, so restoreBoard cannot open it, yet the board
        // stays open through other.
        ASSERT_EQ(FT_OpenEx(sim::defaultSerial, FT_OPEN_BY_SERIAL_NUMBER, &other), FT_OK);
        break;
    }
    // Clearing the log leaves only the writes that restoreBoard makes.
    board().clearWriteLog();

    FT_STATUS status = FT_OK;
    const Restoration back = restoreBoard(sim::defaultSerial, remembered, status);
    EXPECT_EQ(back.back, c.back);
    EXPECT_EQ(back.restored(), c.restored);
    EXPECT_EQ(board().isOpen(), c.back || c.fault == Fault::InUse) << "a board not back is left closed";
    if (back.back) {
        // The remembered packets in their order, each applied, between the two parameter requests.
        std::vector<Bytes> written;
        for (const sim::HostWrite& write : board().writeLog())
            written.push_back(write.bytes);
        EXPECT_EQ(written, test::restoringWrites(remembered));
        EXPECT_EQ(back.readBack,
                  c.fault == Fault::ShortReply ? ReadBackOutcome::ShortReply : ReadBackOutcome::Complete);
        // Closing the returned handle releases the board for the checks that follow.
        EXPECT_EQ(FT_Close(back.handle), FT_OK);
    }
    // With voltage packets ignored, every channel reads back its power-on value, so there is one
    // difference per channel, starting with GOA_DC2.
    if (c.fault == Fault::DropsVoltages) {
        ASSERT_EQ(back.differences.size(), 16u);
        EXPECT_EQ(back.differences[0], "GOA_DC2: -3.05 applied, 0.00 read back");
    } else {
        // Every other case expects no differences, so where restored() is false here, the
        // expectation does not rest on a mismatch.
        EXPECT_TRUE(back.differences.empty());
    }
    // Closes the second handle opened for InUse.
    if (other)
        FT_Close(other);
}

// Each case is named in test output by its name field.
INSTANTIATE_TEST_SUITE_P(Boards, RestoreBoard,
                         ::testing::Values(RestoreCase{"BackWithPowerOnDefaults", Fault::None, true, true},
                                           RestoreCase{"BackAsItWas", Fault::KeptItsConfiguration, true,
                                                       true},
                                           RestoreCase{"DropsAPacket", Fault::DropsVoltages, true, false},
                                           RestoreCase{"ShortReadBack", Fault::ShortReply, true, false},
                                           RestoreCase{"NotListed", Fault::NotListed, false, false},
                                           RestoreCase{"Silent", Fault::Silent, false, false},
                                           RestoreCase{"InUse", Fault::InUse, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
