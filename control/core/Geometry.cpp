#include "Geometry.h"

namespace pld {

Geometry decodeIdentify(uint8_t chip1, uint8_t chip2)
{
    Geometry g;
    g.pageSize = kPageSize;
    switch (chip1) {
    case 0x73: g.sizeClass = 5; g.pagesPerBlock = 32; g.chip1Blocks = 1024; break;
    case 0x75: g.sizeClass = 6; g.pagesPerBlock = 32; g.chip1Blocks = 2048; break;
    case 0x76: g.sizeClass = 7; g.pagesPerBlock = 32; g.chip1Blocks = 4096; break;
    case 0xA4: g.sizeClass = 1; g.pagesPerBlock = 8; g.chip1Blocks = 128; break;
    case 0xE3:
    case 0xE5: g.sizeClass = 3; g.pagesPerBlock = 16; g.chip1Blocks = 512; break;
    case 0xE6: g.sizeClass = 4; g.pagesPerBlock = 16; g.chip1Blocks = 1024; break;
    case 0xEA: g.sizeClass = 2; g.pagesPerBlock = 8; g.chip1Blocks = 512; break;
    default: g.sizeClass = 0; g.pagesPerBlock = 8; g.chip1Blocks = 128; break;
    }
    switch (chip2) {
    case 0x73: g.chip2Blocks = 1024; break;
    case 0x75: g.chip2Blocks = 2048; break;
    case 0x76: g.chip2Blocks = 4096; break;
    case 0xE3:
    case 0xE5: g.chip2Blocks = 512; break;
    case 0xE6: g.chip2Blocks = 1024; break;
    case 0xEA: g.chip2Blocks = 512; break;
    case 0xFF: g.chip2Blocks = 0; break;
    default: g.chip2Blocks = 128; break;
    }
    return g;
}

} // namespace pld
