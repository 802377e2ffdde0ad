// The settings file ./quorin_info.json: 78 text values, sixteen of them bound to the main window's
// voltage fields, the others carried from one run to the next unchanged; beside them the station's own
// switches, which older files do not carry.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <bitset>

namespace quorin {

class SettingsModel {
public:
    static constexpr int keyCount = 78;
    static constexpr int voltageCount = 16;

    // One voltage field: its key, the number in its object name "lineEdit_<n>", its form text and
    // whether the operator sees it (ten of the sixteen are hidden).
    struct VoltageKey {
        const char* key;
        int field;
        const char* formDefault;
        bool visible;
    };

    // Every key in processing order; the voltage keys are entries 6 to 21.
    static const std::array<QString, keyCount>& keys();
    // The voltage keys in field order: lineEdit_35 first, lineEdit_50 last.
    static const std::array<VoltageKey, voltageCount>& voltageKeys();

    // The voltage fields' texts the panel's validator takes (an empty text aside): -20 to 20 V with at
    // most three decimals.
    static constexpr const char* voltagePattern = R"(^-?((20(\.00?)?)|([0-1]?[0-9](\.\d{1,3})?))$)";

    // What a load found wrong with the file; nothing for a file as the station writes it.
    struct Damage {
        bool whole = false;   // not a JSON object: nothing of it is used
        QStringList problems; // how, each a short phrase: "unterminated string at byte 812",
                              // "mVGL is not a text", "mVGL \"1e3\" is not a voltage"
        bool any() const { return !problems.isEmpty(); }
    };
    // Takes the values from a settings file's bytes: every value it can read. A string gives its text
    // and a number its shortest text; a member of another kind, and a voltage text the panel's validator
    // refuses, gives nothing (an empty text; a voltage field keeps its form text). A key that is absent
    // gives an empty text. Bytes that are not a JSON object give nothing at all.
    Damage load(const QByteArray& bytes);
    // The 78 keys with their texts and the switches as one JSON object, indented by four spaces, keys
    // sorted.
    QByteArray save() const;

    // "Reconnect automatically", stored as the text "true" or "false". On unless the file says
    // "false": files older than the switch do not carry it.
    static constexpr const char* reconnectKey = "reconnectAutomatically";
    bool reconnectAutomatically() const { return reconnect_; }
    void setReconnectAutomatically(bool on) { reconnect_ = on; }

    // The "Picture" panel, beside the voltage keys under keys of its own; a file without them, or with a
    // text that is not one of a key's own, loads that key's default (the grey picture).
    struct PictureView {
        bool currents = false;      // "picture": "grey levels" / "currents"
        bool greyMap = false;       // "colourMap": "viridis" / "grey"
        bool fixedContrast = false; // "contrast": "auto" / "fixed"
        double low = 0;             // "contrastLow", "contrastHigh": nA, C-locale numbers
        double high = 10;
        int averaging = 1;         // "averaging": "1", "2", "4", "8" or "16"
        bool subtractDark = false; // "subtractDark": "true" / "false"
        bool operator==(const PictureView&) const = default;
    };
    static const QStringList& pictureKeys(); // in the order of the fields above
    const PictureView& pictureView() const { return picture_; }
    void setPictureView(const PictureView& view) { picture_ = view; }

    QString value(int index) const { return values_[index]; }
    void setValue(int index, const QString& text);

    // The text of voltage field i when the last load found it as a string, else nothing: the window
    // then keeps the field's form text. An empty text of a hidden field counts as missing, since the
    // operator could not fill that field again.
    const QString* storedVoltage(int i) const;
    void setVoltage(int i, const QString& text);

private:
    std::array<QString, keyCount> values_;
    std::bitset<keyCount> stored_; // the member was a string in the file, or has been set since
    bool reconnect_ = true;
    PictureView picture_;
};

} // namespace quorin
