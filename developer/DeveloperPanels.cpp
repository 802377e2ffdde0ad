// The developer window's board operations: ADC, frame rate, DAC, GOA, SCAN and the read-back.
#include "developer/Developer_Mode.h"

#include "developer/DeveloperForm.h"
#include "device/CommandFrames.h"
#include "device/PacketTrace.h"
#include "device/ParameterBlock.h"
#include "device/TimingPackets.h"
#include "dialogs/OperatorDialogs.h"
#include "session/BoardSession.h"

#include <QLineEdit>
#include <QTextEdit>

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

using namespace quorin;

namespace {

// Digits with an optional sign and blanks around them: the texts QString::toLongLong reads, of any length.
bool isWholeNumber(const QString& text) {
    // Blanks are trimmed and then at most one leading sign is dropped. For example, " -123 "
    // passes, while "1.5", "+" and "--1" fail.
    QStringView digits = QStringView(text).trimmed();
    if (digits.startsWith(u'+') || digits.startsWith(u'-'))
        digits = digits.mid(1);
    return !digits.isEmpty() &&
           std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// A field's whole number, when it lies in [least, most]; a text that is no whole number (letters, a
// decimal point) counts as 0. Nothing for a whole number out of the range, however long it is.
std::optional<std::int64_t> wholeNumberIn(const QLineEdit* field, std::int64_t least, std::int64_t most) {
    bool isNumber = false;
    // toLongLong fails both on text that is not a number and on digits that overflow 64 bits.
    // isWholeNumber tells the two apart: "abc" gives 0, while twenty nines give nothing.
    const std::int64_t value = field->text().toLongLong(&isNumber);
    if (!isNumber)
        return isWholeNumber(field->text()) ? std::nullopt : std::optional<std::int64_t>(0);
    if (value < least || value > most)
        return std::nullopt;
    return value;
}

// Integration time as typed, in ticks; nothing when the ticks do not fit the packet's 24 bits.
std::optional<std::array<std::uint8_t, 3>> ticksOf(const QLineEdit* field) {
    // The upper bound is maxTicks divided by ticksPerMicrosecond in whole microseconds, so the
    // product passed to splitTicks cannot exceed maxTicks.
    const auto microseconds = wholeNumberIn(field, 0, maxTicks / ticksPerMicrosecond);
    return microseconds ? splitTicks(*microseconds * ticksPerMicrosecond) : std::nullopt;
}

// The timing fields' values, each a signed 32-bit word; nothing when one does not fit.
template <std::size_t N>
std::optional<std::array<std::int32_t, N>> timingValues(const std::array<QLineEdit*, N>& fields) {
    std::array<std::int32_t, N> values{};
    for (std::size_t i = 0; i < N; ++i) {
        // The first field out of range ends the loop with nothing, and values already gathered are
        // dropped.
        const auto value = wholeNumberIn(fields[i], std::numeric_limits<std::int32_t>::min(),
                                         std::numeric_limits<std::int32_t>::max());
        if (!value)
            return std::nullopt;
        values[i] = static_cast<std::int32_t>(*value);
    }
    return values;
}

} // namespace

FT_HANDLE Developer_Mode::deviceHandle() const {
    // Null when the window has no board session.
    return board_ ? board_->handle() : nullptr;
}

FT_STATUS Developer_Mode::lastStatus() const {
    return board_ ? board_->lastStatus() : FT_OK;
}

Developer_Mode::Sent Developer_Mode::applyToBoard(std::span<const std::uint8_t> packet) {
    // A missing session counts as NotOpen. Only CaptureRunning shows a message here; NotOpen and
    // Failed both return Failed silently.
    switch (board_ ? board_->apply(packet) : Applied::NotOpen) {
    case Applied::Done:
        return Sent::Done;
    case Applied::CaptureRunning:
        dialogs::message(QStringLiteral("Access prohibited during operation"));
        return Sent::Refused;
    case Applied::NotOpen:
    case Applied::Failed:
        break;
    }
    return Sent::Failed;
}

bool Developer_Mode::readyToSend(std::span<QLineEdit* const> fields, const QString& emptyMessage) const {
    // Capture is checked before empty fields, so during a capture no empty-field message appears.
    if (refusedDuringCapture())
        return false;
    // A single empty field refuses the whole send.
    if (std::any_of(fields.begin(), fields.end(), [](const QLineEdit* f) { return f->text().isEmpty(); })) {
        dialogs::message(emptyMessage);
        return false;
    }
    return true;
}

void Developer_Mode::on_ADCConfig_Clicked() {
    report(sendAdc());
}

Developer_Mode::Sent Developer_Mode::sendAdc() {
    const std::array adcFields{ui->lineEdit_int0, ui->lineEdit_int1, ui->lineEdit_cfgreg};
    if (!readyToSend(adcFields, QStringLiteral("Some ADC input fields are empty")))
        return Sent::Refused;
    const auto int0 = ticksOf(ui->lineEdit_int0);
    const auto int1 = ticksOf(ui->lineEdit_int1);
    if (!int0 || !int1) {
        dialogs::message(QStringLiteral("Integration time out of range"));
        return Sent::Refused;
    }
    // CFG_REG is read as hex; the send stops when splitHexWord returns no value.
    const auto cfgReg = splitHexWord(ui->lineEdit_cfgreg->text().toStdString());
    if (!cfgReg) {
        dialogs::message(QStringLiteral("CFG_REG takes one to four hexadecimal digits"));
        return Sent::Refused;
    }
    // The trace is written before the send, so it is recorded even when the board refuses or
    // fails.
    writeTrace(cfgRegTrace(*cfgReg));
    return applyToBoard(adcPacket(*int0, *int1, *cfgReg));
}

void Developer_Mode::on_FREQConfig_Clicked() {
    deriveTimingFields();
}

bool Developer_Mode::deriveTimingFields() {
    const QString text = ui->lineEdit_frame->text();
    if (text.isEmpty()) {
        dialogs::message(QStringLiteral("FREQ input fields are empty"));
        return false;
    }
    bool isNumber = false;
    const double framesPerSecond = text.toDouble(&isNumber);
    // Text that does not parse, zero, and non-finite rates stop here. Any other value, negative
    // included, is passed on for deriveTimings to accept or refuse.
    if (!isNumber || framesPerSecond == 0.0 || !std::isfinite(framesPerSecond)) {
        dialogs::message(QStringLiteral("Invalid Input"));
        return false;
    }
    const auto timings = deriveTimings(framesPerSecond);
    if (!timings) {
        dialogs::message(QStringLiteral("Frame rate out of range"));
        return false;
    }
    // Only the timing fields are filled here; nothing is sent to the board.
    for (const TimingField& t : *timings)
        timingField(t.field)->setText(QString::number(t.value));
    return true;
}

void Developer_Mode::on_DACConfig_Clicked() {
    report(sendDac());
}

Developer_Mode::Sent Developer_Mode::sendDac() {
    if (!readyToSend(ui->dac, QStringLiteral("Some GOA input fields are empty")))
        return Sent::Refused;
    std::array<int, 16> codes{};
    std::transform(ui->dac.begin(), ui->dac.end(), codes.begin(),
                   [](const QLineEdit* f) { return voltageToCode(f->text().toDouble()); });
    return applyToBoard(voltagePacket(codes));
}

void Developer_Mode::on_GOAConfig_Clicked() {
    report(sendGoa());
}

Developer_Mode::Sent Developer_Mode::sendGoa() {
    if (!readyToSend(ui->goa, QStringLiteral("Some Timing input fields are empty")))
        return Sent::Refused;
    const auto values = timingValues(ui->goa);
    if (!values) {
        dialogs::message(QStringLiteral("GOA timing out of range"));
        return Sent::Refused;
    }
    const Bytes packet = goaPacket(*values);
    writeTrace(byteDumpTrace(packet, localTimeNow()));
    return applyToBoard(packet);
}

void Developer_Mode::on_SCANConfig_Clicked() {
    report(sendScan());
}

Developer_Mode::Sent Developer_Mode::sendScan() {
    // The SCAN edits have no member array, so they are fetched by index from scanFirstField
    // onward.
    std::array<QLineEdit*, scanValueCount> fields{};
    for (int k = 0; k < scanValueCount; ++k)
        fields[k] = timingField(scanFirstField + k);
    if (!readyToSend(fields, QStringLiteral("Some SCAN input fields are empty")))
        return Sent::Refused;
    const auto values = timingValues(fields);
    if (!values) {
        dialogs::message(QStringLiteral("SCAN timing out of range"));
        return Sent::Refused;
    }
    const Bytes packet = scanPacket(*values);
    // The packet's last byte goes to the checksum trace, before the full hex dump.
    writeTrace(scanChecksumTrace(packet.back()));
    writeTrace(hexRepresentationTrace(packet));
    return applyToBoard(packet);
}

void Developer_Mode::on_ReadParam_Clicked() {
    if (refusedDuringCapture())
        return;
    // Through the session, so a complete block is what the board holds from now on.
    ReadBack reply = board_ ? board_->readBack() : ReadBack{};
    // An unanswered request leaves the listing and the fields as they were.
    if (reply.outcome == ReadBackOutcome::NoReply) {
        dialogs::message(QStringLiteral("No reply from the board"));
        return;
    }
    if (reply.outcome == ReadBackOutcome::ShortReply) {
        dialogs::message(QStringLiteral("Incomplete reply from the board"));
        return;
    }
    writeTrace("sum == 256\n");
    ui->textEdit->clear();
    // The field texts change only after a complete reply; both failure cases return earlier.
    analyParam(reply.block.data());
}

void Developer_Mode::analyParam(UCHAR* data) {
    ParameterBlock block;
    // Copies block.size() bytes, so data must hold at least a full parameter block.
    std::copy_n(data, block.size(), block.begin());
    writeTrace(byteDumpTrace(block, localTimeNow()));
    for (const ParameterRow& row : decodeParameterBlock(block)) {
        const QString value = QString::fromStdString(row.value);
        ui->textEdit->append(QString::fromStdString(row.label) + value);
        // A row whose field name matches a child line edit also refills that field; any other row
        // is only listed.
        if (auto* field = findChild<QLineEdit*>(QString::fromStdString(row.field)))
            field->setText(value);
    }
}
