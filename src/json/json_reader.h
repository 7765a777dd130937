// Decoding JSON documents into records by the program's key rules: a key
// matches a field name exactly, or else without regard to letter case; other
// keys are ignored; when a key occurs twice the later value counts.
#pragma once

#include <boost/json/value.hpp>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

namespace vistrel {

// Parses text that must hold exactly one JSON value (white space around it
// allowed). Nothing on any syntax error or trailing text.
std::optional<boost::json::value> parseWholeJson(std::string_view text);

// Parses the first JSON value of text and ignores whatever follows it.
// Nothing when the text does not begin with a well-formed value.
std::optional<boost::json::value> parseFirstJson(std::string_view text);

// Calls visit(field index, value) for each member of object, in order, whose
// key names one of fields (exactly first, else ignoring ASCII letter case).
void forEachFieldMember(const boost::json::object& object, std::span<const std::string_view> fields,
                        const std::function<void(std::size_t, const boost::json::value&)>& visit);

}  // namespace vistrel
