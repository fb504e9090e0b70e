// The command line read with getopt_long.
#include "run/options.h"

#include <getopt.h>

#include <string>

namespace tarnwick::run {

namespace {

constexpr std::string_view Usage =
    "Usage: tarnwick [--window | --terminal] [--font FILE] [--mute] [--record FILE]\n"
    "                [--scores FILE | --user-scores]\n"
    "       tarnwick --replay FILE [--window | --terminal | --headless] [--mute]\n"
    "       tarnwick --replay-link FILE [PAGE-URL]\n"
    "\n"
    "Fly your ship down the pit, past alien ships, geods and black holes, to depth 500.\n"
    "\n"
    "Started in a terminal, the game plays there; started without one (from a desktop\n"
    "launcher) but with a display, it opens a window of its own.\n"
    "\n"
    "  --window        play in a window drawn like the PC's text screen\n"
    "  --terminal      play in this terminal\n"
    "  --font FILE     the window's PSF font (default: the console-data package's\n"
    "                  /usr/share/consolefonts/default8x16.psf.gz)\n"
    "  --mute          play without sound\n"
    "  --scores FILE   keep the hall of fame in FILE (default: tarnwick.sco in the\n"
    "                  current directory)\n"
    "  --user-scores   keep it in your data folder: $XDG_DATA_HOME/tarnwick/tarnwick.sco\n"
    "                  (~/.local/share/tarnwick/tarnwick.sco when that is not set)\n"
    "  --record FILE   write every key and timer value of the run to FILE\n"
    "  --replay FILE   show a recorded run again, at the pace it was played\n"
    "  --headless      with --replay: play it at full speed without a terminal, then\n"
    "                  print the final screen and score\n"
    "  --replay-link FILE [PAGE-URL]\n"
    "                  print a link that plays FILE in the browser page at PAGE-URL\n"
    "                  (default: index.html)\n"
    "  --help          show this text\n"
    "  --version       show the version\n"
    "\n"
    "Keys: the keypad or the cursor keys steer; Shift with them moves twice as far for\n"
    "100 points; P pauses; Escape leaves the pit. In the window, F11 or Alt+Enter switch\n"
    "full screen on and off.\n";

enum LongOnly {
  Version = 256,
  Mute,
  Headless,
  Record,
  Replay,
  Window,
  Terminal,
  Font,
  Screenshot,
  Scores,
  UserScores,
  ReplayLink
};

constexpr option LongOptions[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, Version},
    {"mute", no_argument, nullptr, Mute},
    {"headless", no_argument, nullptr, Headless},
    {"record", required_argument, nullptr, Record},
    {"replay", required_argument, nullptr, Replay},
    {"window", no_argument, nullptr, Window},
    {"terminal", no_argument, nullptr, Terminal},
    {"font", required_argument, nullptr, Font},
    {"scores", required_argument, nullptr, Scores},
    {"user-scores", no_argument, nullptr, UserScores},
    {"replay-link", required_argument, nullptr, ReplayLink},
    // Not in the usage: the README's pictures are made with it.
    {"screenshot", required_argument, nullptr, Screenshot},
    {nullptr, 0, nullptr, 0},
};

}  // namespace

std::string_view usage() { return Usage; }

std::optional<Options> parseOptions(int argc, char** argv, std::ostream& errors) {
  Options options;
  opterr = 0;  // the messages are ours
  optind = 0;  // glibc: start afresh, whatever an earlier parse left
  // "+": stop at the first word that is not an option, which is then refused below.
  int option;
  while ((option = getopt_long(argc, argv, "+:h", LongOptions, nullptr)) != -1) {
    switch (option) {
      case 'h': options.help = true; break;
      case Version: options.version = true; break;
      case Mute: options.mute = true; break;
      case Headless: options.headless = true; break;
      case Record: options.record = optarg; break;
      case Replay: options.replay = optarg; break;
      case Window: options.window = true; break;
      case Terminal: options.terminal = true; break;
      case Font: options.font = optarg; break;
      case Screenshot: options.screenshot = optarg; break;
      case Scores: options.scores = optarg; break;
      case UserScores: options.userScores = true; break;
      case ReplayLink: options.replayLink = optarg; break;
      case ':': {
        std::string name = argv[optind - 1];
        if (const auto equals = name.find('='); equals != std::string::npos) name.resize(equals);
        errors << "tarnwick: " << name << " needs a file name\n";
        return std::nullopt;
      }
      default:
        errors << "tarnwick: unknown option '" << argv[optind - 1] << "'\n";
        return std::nullopt;
    }
  }
  // The page's address may follow the replay's file.
  if (options.replayLink && optind < argc) options.linkPage = argv[optind++];
  if (optind < argc) {
    errors << "tarnwick: unknown option '" << argv[optind] << "'\n";
    return std::nullopt;
  }
  if (options.replayLink && (options.mute || options.headless || options.record || options.replay ||
                             options.window || options.terminal || options.font ||
                             options.screenshot || options.scores || options.userScores)) {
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
  if (int{options.headless} + int{options.window} + int{options.terminal} > 1) {
    errors << "tarnwick: choose one of --window, --terminal and --headless\n";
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
  if ((options.font || options.screenshot) && (options.headless || options.terminal)) {
    errors << "tarnwick: " << (options.font ? "--font" : "--screenshot")
           << " goes with the window\n";
    return std::nullopt;
  }
  return options;
}

FrontEnd chooseFrontEnd(const Options& options, bool haveTerminal, bool haveDisplay) {
  if (options.headless) return FrontEnd::Headless;
  if (options.window) return FrontEnd::Window;
  if (options.terminal || haveTerminal) return FrontEnd::Terminal;
  return haveDisplay ? FrontEnd::Window : FrontEnd::Terminal;
}

}  // namespace tarnwick::run
