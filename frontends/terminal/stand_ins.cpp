// The stand-in tables, sixteen codes a row.
#include "frontends/terminal/stand_ins.h"

#include <climits>
#include <cwchar>
#include <string_view>

namespace tarnwick::terminal {

namespace {

// The acsc letter of each code, a space where there is none.
// clang-format off
constexpr std::string_view AlternateRows[16] = {
    "    `           ",  // 0x00
    "+,      -.+,  -.",  // 0x10
    "                ",  // 0x20
    "                ",  // 0x30
    "                ",  // 0x40
    "                ",  // 0x50
    "                ",  // 0x60
    "                ",  // 0x70
    "                ",  // 0x80
    "            }   ",  // 0x90
    "                ",  // 0xA0
    "haaxuuukkuxkjjjk",  // 0xB0
    "mvwtqnttmlvwtqnv",  // 0xC0
    "vwwmmllnnjl00000",  // 0xD0
    "   {            ",  // 0xE0
    " gzy    f     0 ",  // 0xF0
};

// The ASCII look-alike of each code.
constexpr std::string_view AsciiRows[16] = {
    " o@v+&^.#o#>+dd*",  // 0x00
    "><|!PS_|^v><L-^v",  // 0x10
    " !\"#$%&'()*+,-./",  // 0x20
    "0123456789:;<=>?",  // 0x30
    "@ABCDEFGHIJKLMNO",  // 0x40
    "PQRSTUVWXYZ[\\]^_",  // 0x50
    "`abcdefghijklmno",  // 0x60
    "pqrstuvwxyz{|}~^",  // 0x70
    "CueaaaaceeeiiiAA",  // 0x80
    "EaAooouuyOUcLYPf",  // 0x90
    "aiounNao?--%%!<>",  // 0xA0
    ":##|++++++|+++++",  // 0xB0
    "++++-++++++++-++",  // 0xC0
    "+++++++++++#####",  // 0xD0
    "aBGpSsutFOWd8fen",  // 0xE0
    "=+><()/~o..vn2# ",  // 0xF0
};
// clang-format on

constexpr bool everyRowHasSixteen() {
  for (int row = 0; row < 16; ++row) {
    if (AlternateRows[row].size() != 16 || AsciiRows[row].size() != 16) return false;
  }
  return true;
}
static_assert(everyRowHasSixteen());

}  // namespace

StandIn standInFor(std::uint8_t code) {
  const char acs = AlternateRows[code >> 4][code & 15];
  return StandIn{acs == ' ' ? '\0' : acs, AsciiRows[code >> 4][code & 15]};
}

bool localeCanWrite(char32_t c) {
  char buffer[MB_LEN_MAX];
  std::mbstate_t state{};
  return std::wcrtomb(buffer, static_cast<wchar_t>(c), &state) != static_cast<std::size_t>(-1);
}

}  // namespace tarnwick::terminal
