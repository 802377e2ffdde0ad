// The settings model without a window: what a file gives, what the next close writes.
#include "controls/SettingsModel.h"
#include "tests/support/QStringPrinting.h"

#include <gtest/gtest.h>

using quorin::SettingsModel;

namespace {

// Looks the key up in SettingsModel::keys() by exact text after Latin-1 conversion. A key that is
// not listed records a non-fatal failure and returns the number of keys, so the caller must spell
// the name exactly as the model lists it.
int indexOf(const char* key) {
    const auto& keys = SettingsModel::keys();
    const auto it = std::find(keys.begin(), keys.end(), QString::fromLatin1(key));
    EXPECT_NE(it, keys.end()) << key;
    return static_cast<int>(it - keys.begin());
}

// Searches voltageKeys() linearly, comparing each entry's key as Latin-1. With no match it adds a
// failure and returns 0, so the test goes on against the first voltage instead of stopping.
int voltageIndexOf(const char* key) {
    const auto& voltages = SettingsModel::voltageKeys();
    for (std::size_t i = 0; i < voltages.size(); ++i)
        if (QLatin1String(voltages[i].key) == QLatin1String(key))
            return static_cast<int>(i);
    ADD_FAILURE() << key;
    return 0;
}

// One file text and what load() should report about it. In these cases `whole` is true only where
// the text is not a readable JSON object at all.
struct LoadCase {
    const char* name;
    QByteArray json;
    const char* damage; // the problems found, joined by "; "; empty for a sound file
    bool whole;         // nothing of the file is used
    const char* vgl;    // the stored text of "mVGL", or nullptr when the field keeps its form text
    const char* side;   // the value of "side_a"
};

class SettingsLoad : public ::testing::TestWithParam<LoadCase> {};

// Each case loads its text into a fresh model. The problems are joined in the order load() reports
// them. In "Numbers" that order puts side_a before mVGL, although the file lists mVGL first.
TEST_P(SettingsLoad, TakesEveryValueItCanReadAndNamesTheRest) {
    const LoadCase& c = GetParam();
    SettingsModel model;
    const SettingsModel::Damage damage = model.load(c.json);
    EXPECT_EQ(damage.problems.join(QStringLiteral("; ")), QString::fromUtf8(c.damage));
    EXPECT_EQ(damage.whole, c.whole);
    // storedVoltage() gives null when the file yielded nothing usable for that voltage, and the
    // field then keeps its form text. A non-null pointer carries the text to show, so it is
    // checked before it is dereferenced below.
    const QString* vgl = model.storedVoltage(voltageIndexOf("mVGL"));
    if (c.vgl) {
        ASSERT_NE(vgl, nullptr);
        EXPECT_EQ(*vgl, QString::fromUtf8(c.vgl));
    } else {
        EXPECT_EQ(vgl, nullptr);
    }
    // A missing key, a value of another kind or a wholly damaged file all leave "side_a" as an
    // empty QString, which equals the empty text of the case.
    EXPECT_EQ(model.value(indexOf("side_a")), QString::fromUtf8(c.side));
}

// The test names come from each case's own name. "Limit" and "OutOfRange" bracket the accepted
// range: "-20.00" is stored without complaint, while "25.00" is refused and leaves the field on
// its form text.
INSTANTIATE_TEST_SUITE_P(
    Files, SettingsLoad,
    ::testing::Values(
        LoadCase{"Complete", R"({"mVGL": "-14.5", "side_a": "left"})", "", false, "-14.5", "left"},
        // Numbers are read as their text, and the file is named damaged all the same.
        LoadCase{"Numbers", R"({"mVGL": -15, "side_a": 3.5})",
                 "side_a is a number, not a text; mVGL is a number, not a text", false, "-15", "3.5"},
        LoadCase{"OtherKinds", R"({"mVGL": null, "side_a": ["x"], "fps": "30"})",
                 "side_a is not a text; mVGL is not a text", false, nullptr, ""},
        LoadCase{"MissingKey", R"({"side_a": "left"})", "", false, nullptr, "left"},
        LoadCase{"KeysAreCaseSensitive", R"({"mvgl": "1", "SIDE_A": "x"})", "", false, nullptr, ""},
        // What the voltage panel's validator refuses is refused here too: the field keeps its form text.
        LoadCase{"OutOfRange", R"({"mVGL": "25.00", "side_a": "left"})", "mVGL \"25.00\" is not a voltage",
                 false, nullptr, "left"},
        LoadCase{"NotANumber", R"({"mVGL": "abc"})", "mVGL \"abc\" is not a voltage", false, nullptr, ""},
        LoadCase{"Exponent", R"({"mVGL": "1e3"})", "mVGL \"1e3\" is not a voltage", false, nullptr, ""},
        LoadCase{"Limit", R"({"mVGL": "-20.00"})", "", false, "-20.00", ""},
        // "VGL" is hidden: the operator could not refill it.
        LoadCase{"EmptyHiddenTextKeepsTheFormText", R"({"mVGL": ""})", "", false, nullptr, ""},
        LoadCase{"CutShort", R"({"mVGL": "-14.5", )", "unterminated object at byte 18", true, nullptr, ""},
        LoadCase{"Empty", "", "empty", true, nullptr, ""},
        LoadCase{"Binary", QByteArray("\x00\xff\x13{", 4), "illegal value at byte 1", true, nullptr, ""},
        LoadCase{"TopLevelArray", R"([{"mVGL": "1"}])", "not a JSON object", true, nullptr, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Builds one object that sets every voltage key to "". The model must report no damage and must
// keep the empty text exactly for the voltages marked visible.
TEST(SettingsModel, EmptyTextsAreStoredForTheVisibleFieldsOnly) {
    SettingsModel model;
    QByteArray json = "{";
    for (const auto& voltage : SettingsModel::voltageKeys())
        json += QByteArray("\"") + voltage.key + "\": \"\",";
    // Drops the comma after the last pair so the closing brace makes valid JSON. For example, "{"
    // plus `"a": "",` plus `"b": "",` becomes {"a": "","b": ""} once "}" is added.
    json.chop(1);
    ASSERT_FALSE(model.load(json + "}").any());
    int stored = 0;
    for (std::size_t i = 0; i < SettingsModel::voltageCount; ++i) {
        const QString* text = model.storedVoltage(static_cast<int>(i));
        EXPECT_EQ(text != nullptr, SettingsModel::voltageKeys()[i].visible)
            << SettingsModel::voltageKeys()[i].key;
        stored += text != nullptr;
    }
    // Six of the voltage keys are marked visible, so six empty texts are stored.
    EXPECT_EQ(stored, 6);
}

// A second load must not merge with the first. After a load that fails as a whole, both the stored
// voltage and "fps" are gone, so load() clears the model before it reads.
TEST(SettingsModel, ReloadClearsWhatTheLastFileGave) {
    SettingsModel model;
    ASSERT_FALSE(model.load(R"({"mVGL": "1", "fps": "30"})").any());
    EXPECT_TRUE(model.load("not json").whole);
    EXPECT_EQ(model.storedVoltage(voltageIndexOf("mVGL")), nullptr);
    EXPECT_EQ(model.value(indexOf("fps")), QString());
}

TEST(SettingsModel, WritesAllKeysSortedAndIndentedDroppingUnknownOnes) {
    SettingsModel model;
    ASSERT_FALSE(
        model.load(R"({"fps": "30", "Stv_fall": "a\"b", "side_b": "\u00fc", "unknown": "gone"})").any());
    // A voltage set through setVoltage() is written under its own key in the same flat object,
    // here "mVGL".
    model.setVoltage(voltageIndexOf("mVGL"), QStringLiteral("-1.5"));
    const char* expected = R"({
    "Stv_fall": "a\"b",
    "Stv_rise": "",
    "averaging": "1",
    "ck1_start": "",
    "ck2_start": "",
    "ck3_start": "",
    "ck4_start": "",
    "ck5_start": "",
    "ck6_start": "",
    "ck7_start": "",
    "ck8_start": "",
    "ck_high": "",
    "ck_low": "",
    "ck_num": "",
    "ck_start": "",
    "colourMap": "viridis",
    "contrast": "auto",
    "contrastHigh": "10",
    "contrastLow": "0",
    "fps": "30",
    "mBK1": "",
    "mCFG_REG": "",
    "mGOA_DC1": "",
    "mGOA_DC2": "",
    "mGOA_DC3": "",
    "mGOA_DCH": "",
    "mMUX_H": "",
    "mMUX_L": "",
    "mPixel_DC1": "",
    "mPixel_DC2": "",
    "mPixel_DC3": "",
    "mTFT_VCOM": "",
    "mTFT_Vbias": "",
    "mTcalibration": "",
    "mVGL": "-1.5",
    "mVclk_H": "",
    "mVscan_H": "",
    "mVscan_L": "",
    "picture": "grey levels",
    "reconnectAutomatically": "true",
    "rst_fall": "",
    "rst_rise": "",
    "scan10_start": "",
    "scan11_start": "",
    "scan12_start": "",
    "scan13_start": "",
    "scan14_start": "",
    "scan15_start": "",
    "scan16_start": "",
    "scan17_start": "",
    "scan18_start": "",
    "scan19_start": "",
    "scan1_start": "",
    "scan20_start": "",
    "scan21_start": "",
    "scan22_start": "",
    "scan23_start": "",
    "scan24_start": "",
    "scan25_start": "",
    "scan26_start": "",
    "scan27_start": "",
    "scan28_start": "",
    "scan29_start": "",
    "scan2_start": "",
    "scan30_start": "",
    "scan31_start": "",
    "scan32_start": "",
    "scan3_start": "",
    "scan4_start": "",
    "scan5_start": "",
    "scan6_start": "",
    "scan7_start": "",
    "scan8_start": "",
    "scan9_start": "",
    "scan_ck_high": "",
    "scan_high": "",
    "scan_total_period": "",
    "side_a": "",
    "side_b": "ü",
    "subtractDark": "false",
    "total_period": "",
    "treset": "",
    "xck_high": "",
    "xck_low": "",
    "xck_num": "",
    "xck_start": ""
}
)";
    // Comparing as std::string makes a failure print both whole texts.
    EXPECT_EQ(model.save().toStdString(), std::string(expected));
}

// Each key gets a distinct text with a non-ASCII letter. Each voltage gets "-i.25" (e.g. "-0.25",
// "-1.25"). Saving, reloading and comparing is done once with reconnection off and once with it
// on.
TEST(SettingsModel, SavedTextLoadsBackToTheSameValues) {
    SettingsModel model;
    for (int i = 0; i < SettingsModel::keyCount; ++i)
        model.setValue(i, QStringLiteral("v%1 \u00e9").arg(i));
    for (int i = 0; i < SettingsModel::voltageCount; ++i) // what the voltage panel takes
        model.setVoltage(i, QStringLiteral("-%1.25").arg(i));
    for (const bool reconnect : {false, true}) {
        model.setReconnectAutomatically(reconnect);
        SettingsModel reloaded;
        ASSERT_FALSE(reloaded.load(model.save()).any());
        for (int i = 0; i < SettingsModel::keyCount; ++i)
            EXPECT_EQ(reloaded.value(i), model.value(i)) << SettingsModel::keys()[i].toStdString();
        EXPECT_EQ(reloaded.reconnectAutomatically(), reconnect);
        // value() covers only the plain keys. Comparing the saved texts as well shows that the
        // voltages and the switch also survive the round trip.
        EXPECT_EQ(reloaded.save(), model.save());
    }
}

struct SwitchCase {
    const char* name;
    const char* json;
    bool reconnect;
};

class ReconnectSwitch : public ::testing::TestWithParam<SwitchCase> {};

// Only the text "false" switches reconnection off: files older than the switch leave it on.
TEST_P(ReconnectSwitch, IsOnUnlessTheFileSaysFalse) {
    SettingsModel model;
    // Starting from the opposite of the expected value makes a load that leaves the switch
    // untouched fail the check.
    model.setReconnectAutomatically(!GetParam().reconnect);
    // The result is ignored on purpose. "Malformed" shows that a file damaged as a whole still
    // sets the switch back on rather than keeping the earlier value.
    model.load(QByteArray(GetParam().json));
    EXPECT_EQ(model.reconnectAutomatically(), GetParam().reconnect);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ReconnectSwitch,
    ::testing::Values(SwitchCase{"Off", R"({"reconnectAutomatically": "false"})", false},
                      SwitchCase{"On", R"({"reconnectAutomatically": "true"})", true},
                      SwitchCase{"OlderFile", R"({"mVGL": "-14.5"})", true},
                      SwitchCase{"NotAString", R"({"reconnectAutomatically": false})", true},
                      SwitchCase{"OtherText", R"({"reconnectAutomatically": "no"})", true},
                      SwitchCase{"Malformed", R"({"reconnectAutomatically": "false", )", true}),
    [](const auto& info) { return std::string(info.param.name); });

// The picture panel's keys: read back as written; a file without them, or with texts that are not
// theirs, gives the grey picture's defaults key by key.
TEST(SettingsModel, PictureViewLoadsBackAndOlderFilesGiveTheDefaults) {
    SettingsModel model;
    // A view with every field changed from its default, so the round trip checks each field.
    const SettingsModel::PictureView view{true, true, true, -0.25, 12.5, 8, true};
    model.setPictureView(view);
    SettingsModel reloaded;
    ASSERT_FALSE(reloaded.load(model.save()).any());
    EXPECT_EQ(reloaded.pictureView(), view);

    // A file with none of the picture keys gives a default-constructed view and reports no damage.
    ASSERT_FALSE(reloaded.load(R"({"mVGL": "-14.5"})").any());
    EXPECT_EQ(reloaded.pictureView(), SettingsModel::PictureView{});
    // None of these texts is accepted except the colour map, and subtractDark is a JSON boolean.
    // Still no damage is reported: unusable picture keys fall back to their defaults without being
    // named as problems.
    ASSERT_FALSE(reloaded.load(R"({"picture": "Currents", "averaging": "3", "contrastLow": "5",
                                  "contrastHigh": "1", "colourMap": "grey", "subtractDark": true})").any());
    SettingsModel::PictureView expected;
    expected.greyMap = true; // the one text that is its key's own
    EXPECT_EQ(reloaded.pictureView(), expected);
}

} // namespace
