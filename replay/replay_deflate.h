// The link form's compression through zlib: a replay's text as a raw DEFLATE stream
// (RFC 1951, no zlib or gzip wrapper) and back, and the links made of them. Native builds
// only; the page uses the browser's own (de)compression streams for the same form.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace tarnwick::replay {

// `text` as a raw DEFLATE stream at zlib's best compression.
std::string deflateRaw(std::string_view text);
// The bytes a raw DEFLATE stream inflates to. Throws ReplayFormatError when the stream is
// damaged or cut short, or would inflate to more than `largest` bytes (found out once that
// many are out, never by holding more).
std::string inflateRaw(std::string_view deflated, std::size_t largest);

// The link to `page` for the replay file at `path`: the file checked to its last line as the
// player checks it, so that a damaged one is refused here and not in the page, and read whole
// (LargestSharedReplay at most). Throws ReplayFormatError or std::runtime_error saying why there is
// none.
std::string replayLinkOfFile(const std::filesystem::path& path, std::string_view page);
// The replay's text a link holds (the address or its DATA alone). Throws ReplayFormatError.
std::string replayOfLink(std::string_view link);

}  // namespace tarnwick::replay
