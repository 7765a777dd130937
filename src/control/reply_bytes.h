// The bytes of a reply as they go out on the connection.
#pragma once

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <string>

namespace vistrel {

using Response = boost::beast::http::response<boost::beast::http::string_body>;

// Byte for byte what Beast's serializer writes for a reply with a sized
// body (status line, fields in order, blank line, body), built directly:
// walking the serializer's buffer sequences costs more than the reply.
std::string replyBytes(const Response& response);
// The same, appended to out (whose storage a connection reuses).
void appendReplyBytes(const Response& response, std::string& out);

}  // namespace vistrel
