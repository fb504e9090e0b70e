// The command line read with getopt_long.
#include "run/options.h"

#include <getopt.h>

#include <string>

namespace tarnwick::run {

namespace {

constexpr std::string_view Usage =
    "Usage: tarnwick [--mute] [--record FILE]\n"
    "       tarnwick --replay FILE [--headless] [--mute]\n"
    "\n"
    "Fly your ship down the pit, past alien ships, geods and black holes, to depth 500.\n"
    "\n"
    "  --mute          play without sound\n"
    "  --record FILE   write every key and timer value of the run to FILE\n"
    "  --replay FILE   show a recorded run again, at the pace it was played\n"
    "  --headless      with --replay: play it at full speed without a terminal, then\n"
    "                  print the final screen and score\n"
    "  --help          show this text\n"
    "  --version       show the version\n"
    "\n"
    "Keys: the keypad or the cursor keys steer; Shift with them moves twice as far for\n"
    "100 points; P pauses; Escape leaves the pit. The hall of fame is kept in the file\n"
    "tarnwick.sco in the current directory.\n";

enum LongOnly { Version = 256, Mute, Headless, Record, Replay };

constexpr option LongOptions[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, Version},
    {"mute", no_argument, nullptr, Mute},
    {"headless", no_argument, nullptr, Headless},
    {"record", required_argument, nullptr, Record},
    {"replay", required_argument, nullptr, Replay},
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
  if (optind < argc) {
    errors << "tarnwick: unknown option '" << argv[optind] << "'\n";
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
  return options;
}

}  // namespace tarnwick::run
