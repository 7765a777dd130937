#include "src/json/json_reader.h"

// Boost.JSON, header-only: its sources are compiled into this file alone.
#include <boost/json/src.hpp>

#include "src/base/ascii.h"

namespace vistrel {

namespace {

// Invalid UTF-8 inside a string is kept, not fatal: the writer turns it into
// \ufffd, as a reader that replaced it on the way in would have shown it.
boost::json::parse_options readerOptions() {
  boost::json::parse_options options;
  options.allow_invalid_utf8 = true;
  return options;
}

}  // namespace

std::optional<boost::json::value> parseWholeJson(std::string_view text) {
  boost::system::error_code error;
  boost::json::value value = boost::json::parse(text, error, {}, readerOptions());
  if (error) return std::nullopt;
  return value;
}

std::optional<boost::json::value> parseFirstJson(std::string_view text) {
  boost::json::stream_parser parser({}, readerOptions());
  boost::system::error_code error;
  parser.write_some(text.data(), text.size(), error);
  if (!error && !parser.done()) parser.finish(error);  // a number at the very end needs finishing
  if (error || !parser.done()) return std::nullopt;
  return parser.release();
}

void forEachFieldMember(const boost::json::object& object, std::span<const std::string_view> fields,
                        const std::function<void(std::size_t, const boost::json::value&)>& visit) {
  for (const auto& member : object) {
    std::string_view key = member.key();
    std::size_t match = fields.size();
    for (std::size_t i = 0; i < fields.size() && match == fields.size(); ++i) {
      if (key == fields[i]) match = i;
    }
    for (std::size_t i = 0; i < fields.size() && match == fields.size(); ++i) {
      if (equalIgnoringAsciiCase(key, fields[i])) match = i;
    }
    if (match < fields.size()) visit(match, member.value());
  }
}

}  // namespace vistrel
