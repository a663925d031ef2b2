// GBK's characters by pair, as the C library's GBK converter has them: read from it at
// build time (make_gbk_table.cpp), so that no program loads the converter to show GBK.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gbk {

constexpr uint8_t kFirstLead = 0x81;
constexpr size_t kLeads = 0xFE - kFirstLead + 1;
constexpr size_t kTrails = (0x7E - 0x40 + 1) + (0xFE - 0x80 + 1);

// By lead and trail (40h-7Eh, then 80h-FEh); 0 where GBK leaves a pair empty.
extern const uint16_t kCharacters[kLeads * kTrails];

}  // namespace gbk
