// The command line read with getopt_long, and --help written from the same tables.
#include "run/options.h"

#include <getopt.h>

#include <vector>

#include "console/quoted_text.h"
#include "run/front_ends.h"

namespace tarnwick::run {

namespace {

constexpr std::size_t HelpWidth = 79;
constexpr std::size_t HelpColumn = 18;  // where an option's text starts

enum Code {
  Help = 'h',
  Version = 256,
  Mute,
  Headless,
  Record,
  Replay,
  Font,
  Screenshot,
  Scores,
  UserScores,
  ReplayLink,
  FirstFrontEnd,  // then one code a row of the table of front ends
};

struct OptionRow {
  const char* name;
  const char* argument;  // nullptr: it takes none
  Code code;
  std::string_view help;  // empty: left out of --help
};

// The options that are not a front end's, in --help's order; the front ends' options go
// before them.
constexpr OptionRow OptionRows[] = {
    {"font", "FILE", Font,
     "the window's PSF font (default: the console-data package's "
     "/usr/share/consolefonts/default8x16.psf.gz)"},
    {"mute", nullptr, Mute, "play without sound"},
    {"scores", "FILE", Scores,
     "keep the hall of fame in FILE (default: tarnwick.sco in the current directory)"},
    {"user-scores", nullptr, UserScores,
     "keep it in your data folder: $XDG_DATA_HOME/tarnwick/tarnwick.sco "
     "(~/.local/share/tarnwick/tarnwick.sco when that is not set)"},
    {"record", "FILE", Record, "write every key and timer value of the run to FILE"},
    {"replay", "FILE", Replay, "show a recorded run again, at the pace it was played"},
    {"headless", nullptr, Headless,
     "with --replay: play it at full speed without a terminal, then print the final screen "
     "and score"},
    {"replay-link", "FILE [PAGE-URL]", ReplayLink,
     "print a link that plays FILE in the browser page at PAGE-URL (default: index.html)"},
    {"help", nullptr, Help, "show this text"},
    {"version", nullptr, Version, "show the version"},
    // Not in the usage: the README's pictures are made with it.
    {"screenshot", "FILE", Screenshot, ""},
};

constexpr std::string_view Summary =
    "Fly your ship down the pit, past alien ships, geods and black holes, to depth 500.";
constexpr std::string_view Choice =
    "Started in a terminal, the game plays there; started without one (from a desktop "
    "launcher) but with a display, it opens a window of its own.";
constexpr std::string_view KeysText =
    "Keys: the keypad or the cursor keys steer; Shift with them moves twice as far for 100 "
    "points; P pauses; Escape leaves the pit. In the window, F11 or Alt+Enter switch full "
    "screen on and off. Watching a replay: Space pauses and goes on; + and - step the speed "
    "through x1, x2, x4, x8 and as fast as it goes; Escape or Q stops it.";

// `text` broken at spaces into lines of HelpWidth, the first after `lead`, the others
// after `indent` spaces.
std::string wrapped(std::string_view lead, std::string_view text, std::size_t indent) {
  std::string out(lead);
  std::size_t column = lead.size();
  bool first = true;
  while (!text.empty()) {
    const std::size_t end = text.find(' ');
    const std::string_view word = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!first && column + 1 + word.size() > HelpWidth) {
      out += "\n" + std::string(indent, ' ');
      column = indent;
    } else if (!first) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    first = false;
  }
  return out + "\n";
}

std::string optionLine(std::string_view option, const char* argument, std::string_view help) {
  std::string lead = "  " + std::string(option);
  if (argument != nullptr) lead += std::string(" ") + argument;
  lead.resize(std::max(lead.size() + 1, HelpColumn), ' ');
  return wrapped(lead, help, HelpColumn);
}

// "--a", "--a or --b", "--a, --b or --c".
std::string listed(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " or " : ", ";
    text += names[i];
  }
  return text;
}

struct LongOptionTable {
  std::vector<std::string> names;  // "--name", as the messages say them
  std::vector<option> options;     // for getopt_long, ended by a zero row
};

LongOptionTable longOptions() {
  LongOptionTable table;
  auto add = [&](const char* name, bool argument, int code) {
    table.names.push_back(std::string("--") + name);
    table.options.push_back({name, argument ? required_argument : no_argument, nullptr, code});
  };
  for (std::size_t i = 0; i < std::size(FrontEndRows); ++i) {
    // The rows' options are string literals, "--" and the name.
    add(FrontEndRows[i].option.data() + 2, false, FirstFrontEnd + static_cast<int>(i));
  }
  for (const OptionRow& row : OptionRows) add(row.name, row.argument != nullptr, row.code);
  table.options.push_back({nullptr, 0, nullptr, 0});
  return table;
}

// The options that the long option `word` ("--name" or "--name=value") may stand for:
// the one it names, or all that it is a prefix of.
std::vector<std::string> optionsMeant(std::string_view word, const LongOptionTable& table) {
  const std::string_view name = word.substr(0, word.find('='));
  std::vector<std::string> matches;
  for (const std::string& option : table.names) {
    if (option == name) return {option};
    if (option.starts_with(name)) matches.push_back(option);
  }
  return matches;
}

// What is wrong with the long option `word` that getopt_long refused.
std::string refusedLongOption(std::string_view word, const LongOptionTable& table) {
  const std::string_view name = word.substr(0, word.find('='));
  const std::vector<std::string> matches = optionsMeant(word, table);
  if (matches.size() > 1) {
    return "option " + console::quoteName(name) + " could be " + listed(matches) + "; try --help";
  }
  if (matches.size() == 1 && name.size() < word.size())
    return matches.front() + " takes no value; try --help";
  return "unknown option " + console::quoteName(word) + "; try --help";
}

}  // namespace

std::string usage(const FrontEnds& frontEnds) {
  std::string choices;
  for (const FrontEndRow& row : FrontEndRows) choices += std::string(row.option) + " | ";
  std::string text = wrapped(
      "Usage: tarnwick ",
      "[" + choices.substr(0, choices.size() - 3) + "] [--font FILE] [--mute] [--record FILE]", 16);
  text += std::string(16, ' ') + "[--scores FILE | --user-scores]\n";
  text += wrapped("       tarnwick ", "--replay FILE [" + choices + "--headless] [--mute]", 16);
  text += "       tarnwick --replay-link FILE [PAGE-URL]\n";
  text += "\n" + wrapped("", Summary, 0) + "\n" + wrapped("", Choice, 0) + "\n";
  for (const FrontEndRow& row : FrontEndRows) {
    text += optionLine(row.option, nullptr, row.help);
    if (const std::string why = frontEnds.whyNotHere(row); !why.empty())
      text += wrapped(std::string(HelpColumn, ' '), notHereText(row, why), HelpColumn);
  }
  for (const OptionRow& row : OptionRows) {
    if (!row.help.empty()) text += optionLine(std::string("--") + row.name, row.argument, row.help);
  }
  return text + "\n" + wrapped("", KeysText, 0);
}

std::optional<Options> parseOptions(int argc, char** argv, std::ostream& errors) {
  const LongOptionTable table = longOptions();
  Options options;
  int frontEndOptions = 0;
  opterr = 0;  // the messages are ours
  optind = 0;  // glibc: start afresh, whatever an earlier parse left
  // "+": stop at the first word that is not an option, which is then refused below.
  int code;
  while ((code = getopt_long(argc, argv, "+:h", table.options.data(), nullptr)) != -1) {
    switch (code) {
      case Help: options.help = true; break;
      case Version: options.version = true; break;
      case Mute: options.mute = true; break;
      case Headless: options.headless = true; break;
      case Record: options.record = optarg; break;
      case Replay: options.replay = optarg; break;
      case Font: options.font = optarg; break;
      case Screenshot: options.screenshot = optarg; break;
      case Scores: options.scores = optarg; break;
      case UserScores: options.userScores = true; break;
      case ReplayLink: options.replayLink = optarg; break;
      case ':': {
        // Only long options take a value, and this one was found: it is the word before.
        const std::vector<std::string> meant = optionsMeant(argv[optind - 1], table);
        errors << "tarnwick: "
               << (meant.empty() ? console::quoteName(std::string_view(argv[optind - 1]))
                                 : meant.front())
               << " needs a file name\n";
        return std::nullopt;
      }
      case '?':
        // A long option sets optopt to 0, or to its code when it was given a value it
        // takes none of; a short one to its letter.
        if (optopt != 0 && optopt < Version) {
          errors << "tarnwick: unknown option "
                 << console::quoteName(std::string("-") + static_cast<char>(optopt))
                 << "; try --help\n";
        } else {
          errors << "tarnwick: " << refusedLongOption(argv[optind - 1], table) << "\n";
        }
        return std::nullopt;
      default: {
        const std::size_t row = static_cast<std::size_t>(code - FirstFrontEnd);
        options.frontEnd = FrontEndRows[row].name;
        ++frontEndOptions;
        break;
      }
    }
  }
  // The page's address may follow the replay's file.
  if (options.replayLink && optind < argc) options.linkPage = argv[optind++];
  if (optind < argc) {
    errors << "tarnwick: " << console::quoteName(std::string_view(argv[optind]))
           << " is not an option; try --help\n";
    return std::nullopt;
  }
  if (options.scores && options.scores->empty()) {
    errors << "tarnwick: --scores needs a file name, and \"\" names none\n";
    return std::nullopt;
  }
  if (options.replayLink && (options.mute || options.headless || options.record || options.replay ||
                             !options.frontEnd.empty() || options.font || options.screenshot ||
                             options.scores || options.userScores)) {
    errors << "tarnwick: --replay-link goes alone\n";
    return std::nullopt;
  }
  if (options.record && options.replay) {
    errors << "tarnwick: --record and --replay cannot be used together\n";
    return std::nullopt;
  }
  if (options.headless && !options.replay) {
    errors << "tarnwick: --headless goes with --replay\n";
    return std::nullopt;
  }
  if (int{options.headless} + frontEndOptions > 1) {
    std::vector<std::string> choices;
    for (const FrontEndRow& row : FrontEndRows) choices.emplace_back(row.option);
    choices.emplace_back("--headless");
    std::string text = listed(choices);
    text.replace(text.rfind(" or "), 4, " and ");
    errors << "tarnwick: choose one of " << text << "\n";
    return std::nullopt;
  }
  if (options.scores && options.userScores) {
    errors << "tarnwick: choose one of --scores and --user-scores\n";
    return std::nullopt;
  }
  if ((options.scores || options.userScores) && options.replay) {
    errors << "tarnwick: a replay plays against the scores it recorded; "
           << (options.scores ? "--scores" : "--user-scores") << " does not go with --replay\n";
    return std::nullopt;
  }
  const FrontEndRow* chosen = findFrontEnd(options.frontEnd);
  if ((options.font || options.screenshot) &&
      (options.headless || (chosen != nullptr && !chosen->drawsPixels))) {
    std::vector<std::string> drawing;
    for (const FrontEndRow& row : FrontEndRows) {
      if (row.drawsPixels) drawing.emplace_back(row.option);
    }
    errors << "tarnwick: " << (options.font ? "--font" : "--screenshot") << " goes with "
           << listed(drawing) << "\n";
    return std::nullopt;
  }
  return options;
}

}  // namespace tarnwick::run
