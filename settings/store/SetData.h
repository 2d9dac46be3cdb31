#pragma once
// One tblSetting row in memory, as the screens pass it around.
#include <QString>

#include <array>
#include <cstdint>

struct SetData {
    std::uint8_t SetType = 0;   // fldSetType
    std::uint8_t SetNo = 0;     // fldSetNo
    std::uint8_t Order = 0;     // fldOrder
    QString Kind;               // fldKind
    QString Item;               // fldItem
    std::int32_t Value = 0;     // fldValue
    std::uint8_t InputMode = 0; // fldInputMode
    std::int32_t Min = 0;       // fldMin
    std::int32_t Max = 0;       // fldMax
    QString ShowStr;            // fldShowStr: display template
    std::array<QString, 5> Select;  // fldSelect1 … fldSelect5: choice texts
};
