// The page and the guide are kept gzip-compressed (RFC 1952 around RFC 1951
// deflate) and sent as they are to a client that accepts gzip; this unpacks
// them for one that does not, and reads Accept-Encoding. Pure.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vistrel {

// True iff an Accept-Encoding field's value accepts gzip: "gzip" (or
// "x-gzip", or "*") listed without q=0. An absent field accepts only the
// plain form (RFC 9110, 12.5.3: "identity" is always acceptable, and a
// server may then send it).
bool acceptsGzip(std::string_view acceptEncoding);

// The data of a gzip member, or nothing when it is not one whole, intact
// member (bad header, bad deflate data, CRC-32 or length that do not match,
// bytes after it) or would unpack to more than `limit` bytes.
std::optional<std::string> gunzip(std::string_view member, std::size_t limit = 16 * 1024 * 1024);

}  // namespace vistrel
