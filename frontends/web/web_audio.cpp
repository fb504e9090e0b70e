// Square waves through the page's Web Audio voice.
#include "frontends/web/web_audio.h"

#include <emscripten.h>

namespace tarnwick::web {

namespace {
// clang-format off
// A square wave of `frequency` Hz for `duration` seconds, from `lead` seconds from now
// (below 0: it began already, and only what is left of it sounds).
EM_JS(void, jsTone, (double lead, double duration, int frequency), {
  Module.web.tone(lead, duration, frequency);
});
// clang-format on
}  // namespace

void WebAudio::schedule(const console::ToneEntry& entry) {
  if (entry.frequency <= 0) return;  // a rest: the voice is silent between tones anyway
  jsTone(entry.start - gameClock_(), entry.duration, entry.frequency);
}

}  // namespace tarnwick::web
