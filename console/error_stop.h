// The ways a run of the game stops early: an error stop, the program's own end, a signal.
#pragma once

#include <stdexcept>
#include <string>

namespace tarnwick::console {

// The program's exit statuses: a normal end; an error stop or a replay out of step; bad
// options or no place to play (no terminal).
inline constexpr int ExitOk = 0;
inline constexpr int ExitFailure = 1;
inline constexpr int ExitUsage = 2;

// A fault the console treats as fatal ("Illegal function call", "File not found",
// "Input past end of file"). Thrown where it happens and caught once in main, which
// shows the report through Console::showErrorStop and exits with a non-zero status.
class ErrorStop : public std::runtime_error {
 public:
  ErrorStop(std::string message, std::string place);

  const std::string& message() const { return message_; }
  // Where the fault happened, for the report: the operation and its arguments.
  const std::string& place() const { return place_; }

 private:
  std::string message_;
  std::string place_;
};

// Thrown by Console::endProgram: the program ends normally, with exit status 0 and the
// screen kept as it stands. Not derived from std::exception, so that no catch-all
// handler meant for faults swallows it.
struct ProgramEnd {};

// Thrown from a backend's wait when a signal that ends the game arrived (any whose default
// action ends the process); the front end gives back what it took, the run puts its files
// in order and the process ends by the same signal.
struct SignalStop {
  int signal;
};

}  // namespace tarnwick::console
