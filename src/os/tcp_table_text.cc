#include "src/os/tcp_table_text.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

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

// Fixed-width hex digits, or nothing.
std::optional<std::uint32_t> hex(std::string_view digits) {
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : digits) {
    int digit = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                       : -1;
    if (digit < 0) return std::nullopt;
    value = value << 4 | static_cast<std::uint32_t>(digit);
  }
  return value;
}

// An end as the kernel writes it: "0100007F:C350" for 127.0.0.1:50000 (the
// address's bytes in memory order, printed as the machine's own word, so
// reversed on the little-endian machines that run this), or 32 hex digits
// for IPv6, of which only an IPv4-mapped address (::ffff:127.0.0.1, a
// client's IPv6 socket reaching the IPv4 server) can be a client here.
struct End {
  std::uint32_t address;
  std::uint16_t port;
};
std::optional<End> endOf(std::string_view text) {
  std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view host = text.substr(0, colon);
  if (host.size() == 32) {
    if (host.substr(0, 24) != "0000000000000000FFFF0000") return std::nullopt;
    host = host.substr(24);
  }
  if (host.size() != 8) return std::nullopt;
  std::optional<std::uint32_t> word = hex(host);
  std::optional<std::uint32_t> port = hex(text.substr(colon + 1));
  if (!word || !port || text.size() - colon - 1 != 4) return std::nullopt;
  std::uint32_t w = *word;
  std::uint32_t address = (w & 0xFF) << 24 | (w >> 8 & 0xFF) << 16 | (w >> 16 & 0xFF) << 8 | w >> 24;
  return End{address, static_cast<std::uint16_t>(*port)};
}

// The fields of a row up to the uid, split without allocating: a table
// with thousands of rows is read whole for every batch of connections.
constexpr std::size_t kUidField = 7;
bool rowFields(std::string_view line, std::string_view (&fields)[kUidField + 1]) {
  std::size_t i = 0;
  for (std::size_t field = 0; field <= kUidField; ++field) {
    while (i < line.size() && line[i] == ' ') ++i;
    std::size_t start = i;
    while (i < line.size() && line[i] != ' ') ++i;
    if (i == start) return false;
    fields[field] = line.substr(start, i - start);
  }
  return true;
}

// Rows in these states hold no process's socket: a listener is no client,
// and a TIME_WAIT row's uid is 0 whoever had the connection.
bool ownedByAProcess(std::string_view state) { return state != "0A" && state != "06"; }

}  // namespace

// "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid ..."
std::vector<std::optional<unsigned>> loopbackClientUids(std::string_view table,
                                                        const std::vector<LoopbackConnection>& connections) {
  std::vector<std::optional<unsigned>> uids(connections.size());
  std::vector<std::pair<LoopbackConnection, std::size_t>> sorted;
  sorted.reserve(connections.size());
  for (std::size_t i = 0; i < connections.size(); ++i) sorted.emplace_back(connections[i], i);
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::size_t found = 0;
  std::size_t lineStart = table.find('\n');  // after the heading
  while (lineStart != std::string_view::npos && found < sorted.size()) {
    std::size_t lineEnd = table.find('\n', lineStart + 1);
    std::string_view line =
        table.substr(lineStart + 1, lineEnd == std::string_view::npos ? lineEnd : lineEnd - lineStart - 1);
    lineStart = lineEnd;
    std::string_view fields[kUidField + 1];
    if (!rowFields(line, fields) || !ownedByAProcess(fields[3])) continue;
    std::optional<End> local = endOf(fields[1]), remote = endOf(fields[2]);
    if (!local || !remote) continue;
    LoopbackConnection row{local->address, local->port, remote->address, remote->port};
    auto match = std::equal_range(sorted.begin(), sorted.end(), std::make_pair(row, std::size_t{0}),
                                  [](const auto& a, const auto& b) { return a.first < b.first; });
    if (match.first == match.second) continue;
    std::optional<unsigned long> uid = number(fields[kUidField], 10);
    if (!uid) continue;
    for (auto it = match.first; it != match.second; ++it) {
      if (!uids[it->second]) ++found;
      uids[it->second] = static_cast<unsigned>(*uid);
    }
  }
  return uids;
}

std::vector<std::optional<bool>> loopbackClientsOfUser(unsigned user,
                                                       const std::vector<LoopbackConnection>& connections,
                                                       const std::function<std::string(bool ipv6)>& readTable) {
  std::vector<std::optional<bool>> answers(connections.size());
  std::vector<std::size_t> unknown(connections.size());
  for (std::size_t i = 0; i < unknown.size(); ++i) unknown[i] = i;
  for (bool ipv6 : {false, true}) {
    if (unknown.empty()) break;
    std::vector<LoopbackConnection> asked;
    for (std::size_t i : unknown) asked.push_back(connections[i]);
    std::vector<std::optional<unsigned>> uids = loopbackClientUids(readTable(ipv6), asked);
    std::vector<std::size_t> still;
    for (std::size_t k = 0; k < unknown.size(); ++k) {
      if (uids[k]) {
        answers[unknown[k]] = *uids[k] == user;
      } else {
        still.push_back(unknown[k]);
      }
    }
    unknown = std::move(still);
  }
  return answers;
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
