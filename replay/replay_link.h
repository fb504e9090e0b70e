// A recorded run as a link: the replay's text, compressed as a raw DEFLATE stream and
// written in base64url (no padding) after "#replay=" in the page's address, so that a run
// can be sent as one line. This unit holds the address form, base64url and the limits; the
// compression itself is replay_deflate's (zlib), or the browser's in the page.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarnwick::replay {

// The longest DATA a link holds, in characters: with the page's address it stays below the
// 2 MiB a browser takes in an address.
inline constexpr std::size_t LongestLinkData = 2'000'000;
// The largest replay text the page opens, from a file or a link: read whole, it must fit
// in the page's memory.
inline constexpr std::size_t LargestSharedReplay = 32 * 1024 * 1024;
// What a link's DATA follows in the address.
inline constexpr std::string_view LinkMarker = "#replay=";
// The page a link opens when none is named.
inline constexpr std::string_view DefaultPage = "index.html";
// What messages call a replay that came by a link.
inline constexpr std::string_view LinkName = "the link";

// base64url of RFC 4648 section 5 ("-" and "_"), without padding.
std::string encodeBase64Url(std::string_view bytes);
// The bytes of base64url text; throws ReplayFormatError naming the first character that
// cannot be one (padding, whitespace and the other alphabet's "+" and "/" included) or a
// length no encoding has.
std::string decodeBase64Url(std::string_view text);

// The link to `page` (its own "#..." part dropped) for the compressed replay `deflated`.
// Throws ReplayFormatError when the DATA would be longer than LongestLinkData.
std::string linkAddress(std::string_view page, std::string_view deflated);
// The DATA of a link: what follows "#replay=" in an address, or all of `link` when it has no
// such part. Throws ReplayFormatError when it is longer than LongestLinkData.
std::string_view linkData(std::string_view link);

// The messages of a refused link or file, the same in every front end.
std::string linkTooLongMessage(std::size_t characters);
std::string damagedDeflateMessage();
// `name` holds more than `largest` bytes of replay (in MiB when whole).
std::string replayTooLargeMessage(std::string_view name, std::size_t largest = LargestSharedReplay);

}  // namespace tarnwick::replay
