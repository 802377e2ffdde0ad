/*
 * Reads and writes the settings as one JSON object of text members: 78 keyed values in a fixed
 * order, a reconnect switch and the picture panel's seven keys. load first clears all state. It
 * then takes each keyed member that is a string, or a number converted and reported, and refuses
 * voltage texts the pattern rejects; stored_ marks what it took. save writes every key back with
 * its current text, stored or not. The order built once in keys() binds index i to both values_
 * and stored_, with the voltage keys at 6 to 21.
 */
#include "controls/SettingsModel.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace quorin {
namespace {

// Six keys are added before the voltages in buildKeys, so voltage i sits at key index 6 + i.
constexpr int firstVoltageKey = 6;

// The order is 6 plain keys, 16 voltage keys, scan_ck_high, 8 ck starts, scan_high, 32 scan starts
// and 14 timing keys: 6+16+1+8+1+32+14 = 78, which the assertion checks.
std::array<QString, SettingsModel::keyCount> buildKeys() {
    QStringList keys{"side_a", "side_b", "treset", "mCFG_REG", "mTcalibration", "fps"};
    for (const auto& voltage : SettingsModel::voltageKeys())
        keys << QString::fromLatin1(voltage.key);
    keys << "scan_ck_high";
    for (int i = 1; i <= 8; ++i)
        keys << QStringLiteral("ck%1_start").arg(i);
    keys << "scan_high";
    for (int i = 1; i <= 32; ++i)
        keys << QStringLiteral("scan%1_start").arg(i);
    keys << "scan_total_period"
         << "rst_fall"
         << "rst_rise"
         << "Stv_rise"
         << "Stv_fall"
         << "ck_start"
         << "ck_high"
         << "ck_low"
         << "ck_num"
         << "xck_start"
         << "xck_high"
         << "xck_low"
         << "xck_num"
         << "total_period";
    Q_ASSERT(keys.size() == SettingsModel::keyCount);
    std::array<QString, SettingsModel::keyCount> result;
    std::copy(keys.begin(), keys.end(), result.begin());
    return result;
}

const QLatin1String pictureKey("picture"), colourMapKey("colourMap"), contrastKey("contrast"),
    contrastLowKey("contrastLow"), contrastHighKey("contrastHigh"), averagingKey("averaging"),
    subtractDarkKey("subtractDark");
const QStringList allPictureKeys{pictureKey,      colourMapKey, contrastKey,    contrastLowKey,
                                 contrastHighKey, averagingKey, subtractDarkKey};

// The text of a member if it is one of `choices`, else none.
int choiceOf(const QJsonObject& object, QLatin1String key, const QStringList& choices) {
    // indexOf gives -1 when no choice matches, which includes a missing member or one that is not
    // a string.
    return static_cast<int>(choices.indexOf(object.value(key).toString()));
}

SettingsModel::PictureView loadPictureView(const QJsonObject& object) {
    SettingsModel::PictureView view;
    // Each switch is true only for its one listed text; any other text, or none, leaves it false.
    view.currents = choiceOf(object, pictureKey, {QStringLiteral("currents")}) == 0;
    view.greyMap = choiceOf(object, colourMapKey, {QStringLiteral("grey")}) == 0;
    view.fixedContrast = choiceOf(object, contrastKey, {QStringLiteral("fixed")}) == 0;
    bool lowOk = false, highOk = false;
    const double low = object.value(contrastLowKey).toString().toDouble(&lowOk);
    const double high = object.value(contrastHighKey).toString().toDouble(&highOk);
    // Both bounds must parse, be finite and satisfy low < high, or the defaults 0 and 10 stay. For
    // example, "5" and "2" keep 0 and 10.
    if (lowOk && highOk && std::isfinite(low) && std::isfinite(high) && low < high) {
        view.low = low;
        view.high = high;
    }
    const int averaging = choiceOf(object, averagingKey, {"1", "2", "4", "8", "16"});
    // The index becomes a power of two: "8" is index 3, so 1 << 3 = 8. An unlisted text gives 1.
    view.averaging = averaging < 0 ? 1 : 1 << averaging;
    view.subtractDark = choiceOf(object, subtractDarkKey, {QStringLiteral("true")}) == 0;
    return view;
}

void savePictureView(const SettingsModel::PictureView& view, QJsonObject& object) {
    object.insert(pictureKey, view.currents ? QStringLiteral("currents") : QStringLiteral("grey levels"));
    object.insert(colourMapKey, view.greyMap ? QStringLiteral("grey") : QStringLiteral("viridis"));
    object.insert(contrastKey, view.fixedContrast ? QStringLiteral("fixed") : QStringLiteral("auto"));
    object.insert(contrastLowKey, QString::number(view.low, 'g', 15));
    object.insert(contrastHighKey, QString::number(view.high, 'g', 15));
    object.insert(averagingKey, QString::number(view.averaging));
    object.insert(subtractDarkKey, view.subtractDark ? QStringLiteral("true") : QStringLiteral("false"));
}

} // namespace

const QStringList& SettingsModel::pictureKeys() {
    return allPictureKeys;
}

const std::array<QString, SettingsModel::keyCount>& SettingsModel::keys() {
    // The function-local static is built on the first call and shared by every later call.
    static const auto keys = buildKeys();
    return keys;
}

const std::array<SettingsModel::VoltageKey, SettingsModel::voltageCount>& SettingsModel::voltageKeys() {
    // Entry i sits at key index 6 + i, and the field numbers run from 35 to 50 in order.
    static constexpr std::array<VoltageKey, voltageCount> voltages{{
        {"mGOA_DC2", 35, "0.00", false},
        {"mGOA_DC1", 36, "0.00", false},
        {"mVGL", 37, "-15.00", false},
        {"mTFT_Vbias", 38, "0.5", true},
        {"mTFT_VCOM", 39, "-10.00", true},
        {"mGOA_DCH", 40, "-15.00", false},
        {"mGOA_DC3", 41, "0.00", false},
        {"mMUX_H", 42, "-15.00", false},
        {"mMUX_L", 43, "-15.00", false},
        {"mPixel_DC1", 44, "3.00", true},
        {"mPixel_DC2", 45, "-2.00", true},
        {"mPixel_DC3", 46, "12.00", true},
        {"mVclk_H", 47, "-12.00", true},
        {"mVscan_L", 48, "17.00", false},
        {"mVscan_H", 49, "-17.00", false},
        {"mBK1", 50, "0.00", false},
    }};
    return voltages;
}

SettingsModel::Damage SettingsModel::load(const QByteArray& bytes) {
    // Every value, stored flag, switch and the picture view are reset first, so an early return
    // leaves defaults instead of the previous load.
    values_ = {};
    stored_.reset();
    reconnect_ = true;
    picture_ = {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // Blank bytes are checked before the parse error, so they report "empty" rather than a parser
    // message. All three early returns mark the whole file unusable.
    if (bytes.trimmed().isEmpty())
        return {true, {QStringLiteral("empty")}};
    if (error.error != QJsonParseError::NoError)
        return {true, {QStringLiteral("%1 at byte %2").arg(error.errorString()).arg(error.offset)}};
    if (!document.isObject())
        return {true, {QStringLiteral("not a JSON object")}};
    const QJsonObject object = document.object();
    const QRegularExpression voltage(QString::fromLatin1(voltagePattern));
    Damage damage;
    for (int i = 0; i < keyCount; ++i) {
        const QString& key = keys()[i];
        const QJsonValue member = object.value(key);
        // An absent key stays empty and unmarked, so storedVoltage later gives null for it.
        if (member.isUndefined())
            continue;
        if (!member.isString() && !member.isDouble()) {
            damage.problems << key + QStringLiteral(" is not a text");
            continue;
        }
        QString text = member.toString();
        // A number is still kept, as its shortest text (1.5 becomes "1.5"), but it is listed as a
        // problem.
        if (member.isDouble()) {
            text = QString::number(member.toDouble(), 'g', QLocale::FloatingPointShortest);
            damage.problems << key + QStringLiteral(" is a number, not a text");
        }
        const bool isVoltage = i >= firstVoltageKey && i < firstVoltageKey + voltageCount;
        // An empty voltage text skips the pattern and is stored. A non-empty text the pattern
        // refuses is neither stored nor marked.
        if (isVoltage && !text.isEmpty() && !voltage.match(text).hasMatch()) {
            damage.problems << QStringLiteral("%1 \"%2\" is not a voltage").arg(key, text.left(20));
            continue;
        }
        values_[i] = text;
        stored_.set(i);
    }
    // Only the exact string "false" turns the switch off; a missing member, any other text, or a
    // JSON boolean false leaves it on.
    reconnect_ = object.value(QLatin1String(reconnectKey)) != QJsonValue(QStringLiteral("false"));
    picture_ = loadPictureView(object);
    return damage;
}

QByteArray SettingsModel::save() const {
    QJsonObject object;
    for (int i = 0; i < keyCount; ++i)
        object.insert(keys()[i], values_[i]);
    object.insert(QLatin1String(reconnectKey), reconnect_ ? QStringLiteral("true") : QStringLiteral("false"));
    savePictureView(picture_, object);
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

void SettingsModel::setValue(int index, const QString& text) {
    // index must be below keyCount; neither the array nor the bitset index is range-checked on
    // this path.
    values_[index] = text;
    stored_.set(index);
}

const QString* SettingsModel::storedVoltage(int i) const {
    const int index = firstVoltageKey + i;
    // Returns null for a key that was never stored, and for a stored empty text in a hidden field.
    if (!stored_.test(index) || (values_[index].isEmpty() && !voltageKeys()[i].visible))
        return nullptr;
    return &values_[index];
}

void SettingsModel::setVoltage(int i, const QString& text) {
    setValue(firstVoltageKey + i, text);
}

} // namespace quorin
