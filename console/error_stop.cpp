// The error stop carries its message and place apart, for the report.
#include "console/error_stop.h"

#include <utility>

namespace tarnwick::console {

ErrorStop::ErrorStop(std::string message, std::string place)
    : std::runtime_error(message + " in " + place),
      message_(std::move(message)),
      place_(std::move(place)) {}

}  // namespace tarnwick::console
