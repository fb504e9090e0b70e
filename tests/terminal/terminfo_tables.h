// Fixed terminfo entries for the frame writer's tests, as infocmp shows them on Debian 12
// (ncurses 6.4), so the tests run alike on any machine: xterm-256color (rep, 256 colours,
// erasing in the current background), tmux-256color (no rep, erasing in its own colours),
// screen (8 colours, no rep), linux (8 colours, the alternate characters by SO/SI) and
// xterm (8 colours with rep).
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "frontends/terminal/terminal_caps.h"

namespace tarnwick::testing {

// Keeps terminal descriptions in memory, so that a test can pick one by name without asking the
// machine's terminfo database. The table is built once, on first use, and shared by all callers as
// constant data. A lookup hands out a reference into that table, and a test that needs a terminal
// without rep passes the reference on to get a changed copy, which leaves the table as it was for
// the next test.
struct NamedEntry {
  // The key of the lookup, compared whole and case-sensitively.
  std::string name;
  // Filled by position: the capability strings, three flags, then the number of colours. The first
  // flag is the one that differs between the entries: false for tmux-256color and screen, true for
  // the others. As nothing names the flags at the point of use, a change to the order of the
  // fields in TerminfoEntry must be carried into every entry here.
  terminal::TerminfoEntry entry;
};

// clang-format off
inline const std::vector<NamedEntry>& fixedEntries() {
  // A local static is built on the first call and lives until the program ends, so references into
  // it stay good. The strings are unexpanded terminfo: %i adds 1 to the first two parameters, so
  // cup for row 0, column 0 gives ESC[1;1H. The long setaf has three branches: colour 4 gives
  // ESC[34m, colour 9 gives ESC[91m (9 - 8 = 1) and colour 200 gives ESC[38;5;200m. In rep the
  // glyph is printed once and the count lowered by 1, so five x become x ESC[4b.
  static const std::vector<NamedEntry> entries = {
      {"xterm-256color",
       {{
            {"cup", "\033[%i%p1%d;%p2%dH"},
            {"hpa", "\033[%i%p1%dG"},
            {"vpa", "\033[%i%p1%dd"},
            {"cuf", "\033[%p1%dC"},
            {"cub", "\033[%p1%dD"},
            {"cud", "\033[%p1%dB"},
            {"cuu", "\033[%p1%dA"},
            {"cuf1", "\033[C"},
            {"cub1", "\010"},
            {"cud1", "\n"},
            {"cuu1", "\033[A"},
            {"cr", "\r"},
            {"home", "\033[H"},
            {"ind", "\n"},
            {"csr", "\033[%i%p1%d;%p2%dr"},
            {"clear", "\033[H\033[2J"},
            {"sgr0", "\033(B\033[m"},
            {"bold", "\033[1m"},
            {"setaf", "\033[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m"},
            {"setab", "\033[%?%p1%{8}%<%t4%p1%d%e%p1%{16}%<%t10%p1%{8}%-%d%e48;5;%p1%d%;m"},
            {"rep", "%p1%c\033[%p2%{1}%-%db"},
            {"smacs", "\033(0"},
            {"rmacs", "\033(B"},
            {"acsc", "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~"},
            {"smcup", "\033[?1049h\033[22;0;0t"},
            {"rmcup", "\033[?1049l\033[23;0;0t"},
            {"smkx", "\033[?1h\033="},
            {"rmkx", "\033[?1l\033>"},
            {"civis", "\033[?25l"},
            {"cnorm", "\033[?12l\033[?25h"},
            {"rmam", "\033[?7l"},
            {"smam", "\033[?7h"},
            {"el", "\033[K"},
            {"ed", "\033[J"},
        },
        true, true, true, 256}},
      {"tmux-256color",
       {{
            {"cup", "\033[%i%p1%d;%p2%dH"},
            {"hpa", "\033[%i%p1%dG"},
            {"vpa", "\033[%i%p1%dd"},
            {"cuf", "\033[%p1%dC"},
            {"cub", "\033[%p1%dD"},
            {"cud", "\033[%p1%dB"},
            {"cuu", "\033[%p1%dA"},
            {"cuf1", "\033[C"},
            {"cub1", "\010"},
            {"cud1", "\n"},
            {"cuu1", "\033M"},
            {"cr", "\r"},
            {"home", "\033[H"},
            {"ind", "\n"},
            {"csr", "\033[%i%p1%d;%p2%dr"},
            {"clear", "\033[H\033[J"},
            {"sgr0", "\033[m\017"},
            {"bold", "\033[1m"},
            {"setaf", "\033[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m"},
            {"setab", "\033[%?%p1%{8}%<%t4%p1%d%e%p1%{16}%<%t10%p1%{8}%-%d%e48;5;%p1%d%;m"},
            {"smacs", "\016"},
            {"rmacs", "\017"},
            {"enacs", "\033(B\033)0"},
            {"acsc", "++,,--..00``aaffgghhiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~"},
            {"smcup", "\033[?1049h"},
            {"rmcup", "\033[?1049l"},
            {"smkx", "\033[?1h\033="},
            {"rmkx", "\033[?1l\033>"},
            {"civis", "\033[?25l"},
            {"cnorm", "\033[34h\033[?25h"},
            {"el", "\033[K"},
            {"ed", "\033[J"},
        },
        false, true, true, 256}},
      {"screen",
       {{
            {"cup", "\033[%i%p1%d;%p2%dH"},
            {"hpa", "\033[%i%p1%dG"},
            {"vpa", "\033[%i%p1%dd"},
            {"cuf", "\033[%p1%dC"},
            {"cub", "\033[%p1%dD"},
            {"cud", "\033[%p1%dB"},
            {"cuu", "\033[%p1%dA"},
            {"cuf1", "\033[C"},
            {"cub1", "\010"},
            {"cud1", "\n"},
            {"cuu1", "\033M"},
            {"cr", "\r"},
            {"home", "\033[H"},
            {"ind", "\n"},
            {"csr", "\033[%i%p1%d;%p2%dr"},
            {"clear", "\033[H\033[J"},
            {"sgr0", "\033[m\017"},
            {"bold", "\033[1m"},
            {"setaf", "\033[3%p1%dm"},
            {"setab", "\033[4%p1%dm"},
            {"smacs", "\016"},
            {"rmacs", "\017"},
            {"enacs", "\033(B\033)0"},
            {"acsc", "++,,--..00``aaffgghhiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~"},
            {"smcup", "\033[?1049h"},
            {"rmcup", "\033[?1049l"},
            {"smkx", "\033[?1h\033="},
            {"rmkx", "\033[?1l\033>"},
            {"civis", "\033[?25l"},
            {"cnorm", "\033[34h\033[?25h"},
            {"el", "\033[K"},
            {"ed", "\033[J"},
        },
        false, true, true, 8}},
      {"linux",
       {{
            {"cup", "\033[%i%p1%d;%p2%dH"},
            {"hpa", "\033[%i%p1%dG"},
            {"vpa", "\033[%i%p1%dd"},
            {"cuf", "\033[%p1%dC"},
            {"cub", "\033[%p1%dD"},
            {"cud", "\033[%p1%dB"},
            {"cuu", "\033[%p1%dA"},
            {"cuf1", "\033[C"},
            {"cub1", "\010"},
            {"cud1", "\n"},
            {"cuu1", "\033[A"},
            {"cr", "\r"},
            {"home", "\033[H"},
            {"ind", "\n"},
            {"csr", "\033[%i%p1%d;%p2%dr"},
            {"clear", "\033[H\033[J"},
            {"sgr0", "\033[m\017"},
            {"bold", "\033[1m"},
            {"setaf", "\033[3%p1%dm"},
            {"setab", "\033[4%p1%dm"},
            {"smacs", "\016"},
            {"rmacs", "\017"},
            {"enacs", "\033)0"},
            {"acsc", "++,,--..00``aaffgghhiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~"},
            {"civis", "\033[?25l\033[?1c"},
            {"cnorm", "\033[?25h\033[?0c"},
            {"rmam", "\033[?7l"},
            {"smam", "\033[?7h"},
            {"el", "\033[K"},
            {"ed", "\033[J"},
        },
        true, true, true, 8}},
      {"xterm",
       {{
            {"cup", "\033[%i%p1%d;%p2%dH"},
            {"hpa", "\033[%i%p1%dG"},
            {"vpa", "\033[%i%p1%dd"},
            {"cuf", "\033[%p1%dC"},
            {"cub", "\033[%p1%dD"},
            {"cud", "\033[%p1%dB"},
            {"cuu", "\033[%p1%dA"},
            {"cuf1", "\033[C"},
            {"cub1", "\010"},
            {"cud1", "\n"},
            {"cuu1", "\033[A"},
            {"cr", "\r"},
            {"home", "\033[H"},
            {"ind", "\n"},
            {"csr", "\033[%i%p1%d;%p2%dr"},
            {"clear", "\033[H\033[2J"},
            {"sgr0", "\033(B\033[m"},
            {"bold", "\033[1m"},
            {"setaf", "\033[3%p1%dm"},
            {"setab", "\033[4%p1%dm"},
            {"rep", "%p1%c\033[%p2%{1}%-%db"},
            {"smacs", "\033(0"},
            {"rmacs", "\033(B"},
            {"acsc", "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~"},
            {"smcup", "\033[?1049h\033[22;0;0t"},
            {"rmcup", "\033[?1049l\033[23;0;0t"},
            {"smkx", "\033[?1h\033="},
            {"rmkx", "\033[?1l\033>"},
            {"civis", "\033[?25l"},
            {"cnorm", "\033[?12l\033[?25h"},
            {"rmam", "\033[?7l"},
            {"smam", "\033[?7h"},
            {"el", "\033[K"},
            {"ed", "\033[J"},
        },
        true, true, true, 8}},
  };
  // A capability that a terminal lacks is left out of its list, not given as an empty string:
  // linux has no smcup, and screen has no rmam. The result is const, so a test that wants a
  // variant has to copy an entry first.
  return entries;
}
// clang-format on

// The entry named `name` of fixedEntries().
inline const terminal::TerminfoEntry& fixedEntry(const std::string& name) {
  // The loop variable must stay a reference: the function returns a reference to its entry, which
  // would dangle if each element were copied into the loop. The result points into the static
  // table and needs no owner.
  for (const NamedEntry& named : fixedEntries()) {
    // Whole names only: "xterm" does not find "xterm-256color", although it is the start of that
    // name.
    if (named.name == name) return named.entry;
  }
  // An unknown name throws, with the name in the message, so a misspelt entry stops the test
  // instead of letting it run on an empty description.
  throw std::out_of_range("no fixed terminfo entry " + name);
}

// `entry` without rep.
inline terminal::TerminfoEntry withoutRep(terminal::TerminfoEntry entry) {
  // The parameter is taken by value, so this changes the copy and not the shared table. Erasing a
  // key that is not there does nothing: an entry such as screen, which has no rep, comes back
  // unchanged.
  entry.strings.erase("rep");
  return entry;
}

}  // namespace tarnwick::testing
