#include "src/os/tcp_table_text.h"

#include <cstdlib>
#include <string_view>
#include <vector>

namespace vistrel {
namespace {

// Plain splitting, no streams: the Windows program carries this too, and
// string streams would bring the whole locale machinery into it.
std::vector<std::string_view> fieldsOf(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return lines;
}

// A whole unsigned number in the base, or nothing.
std::optional<unsigned long> number(std::string_view text, int base) {
  if (text.empty() || text.size() > 16) return std::nullopt;
  std::string digits(text);
  char* end = nullptr;
  unsigned long value = std::strtoul(digits.c_str(), &end, base);
  if (end != digits.c_str() + digits.size()) return std::nullopt;
  return value;
}

long portOf(std::string_view address) {
  std::size_t colon = address.rfind(':');
  if (colon == std::string_view::npos) return -1;
  std::optional<unsigned long> port = number(address.substr(colon + 1), 16);
  return port ? static_cast<long>(*port) : -1;
}

bool isLoopback(std::string_view address) {
  std::string_view host = address.substr(0, address.rfind(':'));
  return host == "0100007F" || host == "0000000000000000FFFF00000100007F";
}

}  // namespace

// "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid ..."
// with addresses as hex "0100007F:C350" (IPv4, network order) or 32 hex
// digits for IPv6 (an IPv4 loopback peer shows as ::ffff:127.0.0.1).
std::optional<unsigned> loopbackClientUid(const std::string& table, std::uint16_t serverPort,
                                          std::uint16_t clientPort) {
  std::vector<std::string_view> lines = linesOf(table);
  for (std::size_t i = 1; i < lines.size(); ++i) {  // after the heading
    std::vector<std::string_view> fields = fieldsOf(lines[i]);
    if (fields.size() < 8) continue;
    std::string_view local = fields[1], remote = fields[2];
    if (portOf(local) != clientPort || portOf(remote) != serverPort || !isLoopback(local) || !isLoopback(remote)) {
      continue;
    }
    if (std::optional<unsigned long> uid = number(fields[7], 10)) return static_cast<unsigned>(*uid);
  }
  return std::nullopt;
}

std::optional<unsigned> statusUid(const std::string& status) {
  for (std::string_view line : linesOf(status)) {
    if (line.substr(0, 4) != "Uid:") continue;
    std::vector<std::string_view> fields = fieldsOf(line.substr(4));
    if (!fields.empty()) {
      if (std::optional<unsigned long> uid = number(fields[0], 10)) return static_cast<unsigned>(*uid);
    }
  }
  return std::nullopt;
}

}  // namespace vistrel
