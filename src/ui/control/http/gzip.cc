#include "src/ui/control/http/gzip.h"

#include <array>
#include <cstdint>

#include "src/base/ascii.h"

namespace vistrel {
namespace {

// Spaces and tabs around a list item (RFC 9110's OWS).
std::string_view trimOws(std::string_view text) {
  std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Bits read least significant first, as deflate packs them.
class BitReader {
 public:
  explicit BitReader(std::string_view data) : data_(data) {}
  // The next `count` bits (count <= 16), or -1 past the end.
  int bits(int count) {
    while (held_ < count) {
      if (at_ >= data_.size()) return -1;
      buffer_ |= static_cast<std::uint32_t>(static_cast<unsigned char>(data_[at_++])) << held_;
      held_ += 8;
    }
    int value = static_cast<int>(buffer_ & ((1u << count) - 1));
    buffer_ >>= count;
    held_ -= count;
    return value;
  }
  // Stored blocks start at a byte: the rest of the current byte is dropped.
  void toByte() {
    buffer_ = 0;
    held_ = 0;
  }
  std::size_t at() const { return at_; }
  void skip(std::size_t bytes) { at_ += bytes; }
  std::string_view data() const { return data_; }

 private:
  std::string_view data_;
  std::size_t at_ = 0;
  std::uint32_t buffer_ = 0;
  int held_ = 0;
};

constexpr int kMaxBits = 15;

// A canonical Huffman code: how many codes of each length, and the symbols
// in code order.
struct Huffman {
  std::array<std::uint16_t, kMaxBits + 1> counts{};
  std::array<std::uint16_t, 288> symbols{};

  // False when the lengths over-subscribe the code.
  bool build(const std::uint8_t* lengths, int n) {
    counts.fill(0);
    for (int i = 0; i < n; ++i) ++counts[lengths[i]];
    if (counts[0] == n) return true;  // no codes: any use of it fails to decode
    int left = 1;
    for (int length = 1; length <= kMaxBits; ++length) {
      left = (left << 1) - counts[length];
      if (left < 0) return false;
    }
    std::array<std::uint16_t, kMaxBits + 1> offsets{};
    for (int length = 1; length < kMaxBits; ++length) offsets[length + 1] = offsets[length] + counts[length];
    for (int i = 0; i < n; ++i) {
      if (lengths[i]) symbols[offsets[lengths[i]]++] = static_cast<std::uint16_t>(i);
    }
    return true;
  }

  // The next symbol, or -1.
  int decode(BitReader& in) const {
    int code = 0, first = 0, index = 0;
    for (int length = 1; length <= kMaxBits; ++length) {
      int bit = in.bits(1);
      if (bit < 0) return -1;
      code |= bit;
      int count = counts[length];
      if (code - count < first) return symbols[index + (code - first)];
      index += count;
      first = (first + count) << 1;
      code <<= 1;
    }
    return -1;
  }
};

constexpr std::array<std::uint16_t, 29> kLengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                       31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint16_t, 30> kDistanceBase = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                                         33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                                         1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> kDistanceExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                         6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

bool inflateCodes(BitReader& in, const Huffman& lengths, const Huffman& distances, std::string& out,
                  std::size_t limit) {
  for (;;) {
    int symbol = lengths.decode(in);
    if (symbol < 0) return false;
    if (symbol < 256) {
      if (out.size() >= limit) return false;
      out += static_cast<char>(symbol);
      continue;
    }
    if (symbol == 256) return true;
    symbol -= 257;
    if (symbol >= 29) return false;
    int extra = in.bits(kLengthExtra[symbol]);
    if (extra < 0) return false;
    std::size_t length = kLengthBase[symbol] + static_cast<std::size_t>(extra);
    int code = distances.decode(in);
    if (code < 0 || code >= 30) return false;
    extra = in.bits(kDistanceExtra[code]);
    if (extra < 0) return false;
    std::size_t distance = kDistanceBase[code] + static_cast<std::size_t>(extra);
    if (distance > out.size() || out.size() + length > limit) return false;
    for (std::size_t i = 0; i < length; ++i) out += out[out.size() - distance];
  }
}

bool inflateStored(BitReader& in, std::string& out, std::size_t limit) {
  in.toByte();
  std::string_view data = in.data();
  std::size_t at = in.at();
  if (data.size() - at < 4) return false;
  auto byte = [&](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(data[at + i])); };
  unsigned length = byte(0) | byte(1) << 8;
  unsigned complement = byte(2) | byte(3) << 8;
  if (length != (~complement & 0xFFFFu)) return false;
  if (data.size() - at - 4 < length || out.size() + length > limit) return false;
  out.append(data.substr(at + 4, length));
  in.skip(4 + length);
  return true;
}

bool fixedCodes(Huffman& lengths, Huffman& distances) {
  std::array<std::uint8_t, 288> bits{};
  for (int i = 0; i < 144; ++i) bits[i] = 8;
  for (int i = 144; i < 256; ++i) bits[i] = 9;
  for (int i = 256; i < 280; ++i) bits[i] = 7;
  for (int i = 280; i < 288; ++i) bits[i] = 8;
  std::array<std::uint8_t, 30> distanceBits{};
  distanceBits.fill(5);
  return lengths.build(bits.data(), 288) && distances.build(distanceBits.data(), 30);
}

bool dynamicCodes(BitReader& in, Huffman& lengths, Huffman& distances) {
  int literalCount = in.bits(5);
  int distanceCount = in.bits(5);
  int codeCount = in.bits(4);
  if (literalCount < 0 || distanceCount < 0 || codeCount < 0) return false;
  literalCount += 257;
  distanceCount += 1;
  codeCount += 4;
  if (literalCount > 286 || distanceCount > 30) return false;
  static constexpr std::array<std::uint8_t, 19> kOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                          11, 4,  12, 3, 13, 2, 14, 1, 15};
  std::array<std::uint8_t, 19> codeLengths{};
  for (int i = 0; i < codeCount; ++i) {
    int length = in.bits(3);
    if (length < 0) return false;
    codeLengths[kOrder[i]] = static_cast<std::uint8_t>(length);
  }
  Huffman codes;
  if (!codes.build(codeLengths.data(), 19)) return false;
  std::array<std::uint8_t, 316> bits{};
  int filled = 0;
  while (filled < literalCount + distanceCount) {
    int symbol = codes.decode(in);
    if (symbol < 0) return false;
    if (symbol < 16) {
      bits[filled++] = static_cast<std::uint8_t>(symbol);
      continue;
    }
    int repeat = 0;
    std::uint8_t value = 0;
    if (symbol == 16) {
      if (filled == 0) return false;
      value = bits[filled - 1];
      repeat = in.bits(2) + 3;
    } else if (symbol == 17) {
      repeat = in.bits(3) + 3;
    } else {
      repeat = in.bits(7) + 11;
    }
    if (repeat < 3 || filled + repeat > literalCount + distanceCount) return false;
    while (repeat--) bits[filled++] = value;
  }
  if (bits[256] == 0) return false;  // no end of block
  return lengths.build(bits.data(), literalCount) && distances.build(bits.data() + literalCount, distanceCount);
}

// The deflate stream at the reader; the reader then stands after its last
// byte.
bool inflate(BitReader& in, std::string& out, std::size_t limit) {
  for (;;) {
    int last = in.bits(1);
    int type = in.bits(2);
    if (last < 0 || type < 0) return false;
    bool ok = false;
    if (type == 0) {
      ok = inflateStored(in, out, limit);
    } else if (type == 1 || type == 2) {
      Huffman lengths, distances;
      ok = (type == 1 ? fixedCodes(lengths, distances) : dynamicCodes(in, lengths, distances)) &&
           inflateCodes(in, lengths, distances, out, limit);
    }
    if (!ok) return false;
    if (last) {
      in.toByte();
      return true;
    }
  }
}

std::uint32_t crc32(std::string_view data) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (char c : data) {
    crc ^= static_cast<unsigned char>(c);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

std::uint32_t littleEndian32(std::string_view bytes) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
  return value;
}

// Where the deflate data starts after the member's header, or nothing.
std::optional<std::size_t> afterHeader(std::string_view member) {
  if (member.size() < 18 || static_cast<unsigned char>(member[0]) != 0x1F ||
      static_cast<unsigned char>(member[1]) != 0x8B || member[2] != 8) {
    return std::nullopt;
  }
  unsigned flags = static_cast<unsigned char>(member[3]);
  if (flags & 0xE0) return std::nullopt;  // reserved bits
  std::size_t at = 10;
  auto skipZeroEnded = [&] {
    std::size_t end = member.find('\0', at);
    if (end == std::string_view::npos) return false;
    at = end + 1;
    return true;
  };
  if (flags & 0x04) {  // FEXTRA
    if (member.size() - at < 2) return std::nullopt;
    at += 2 + (static_cast<unsigned char>(member[at]) | static_cast<unsigned char>(member[at + 1]) << 8);
  }
  if ((flags & 0x08) && !skipZeroEnded()) return std::nullopt;  // FNAME
  if ((flags & 0x10) && !skipZeroEnded()) return std::nullopt;  // FCOMMENT
  if (flags & 0x02) at += 2;                                    // FHCRC
  if (at > member.size()) return std::nullopt;
  return at;
}

}  // namespace

bool acceptsGzip(std::string_view acceptEncoding) {
  while (!acceptEncoding.empty()) {
    std::size_t comma = acceptEncoding.find(',');
    std::string_view item = acceptEncoding.substr(0, comma);
    acceptEncoding = comma == std::string_view::npos ? std::string_view() : acceptEncoding.substr(comma + 1);
    std::size_t semicolon = item.find(';');
    std::string_view coding = trimOws(item.substr(0, semicolon));
    if (!equalIgnoringAsciiCase(coding, "gzip") && !equalIgnoringAsciiCase(coding, "x-gzip") && coding != "*") continue;
    // A weight of zero ("q=0", "q=0.0", "q=0.000") refuses it.
    bool refused = false;
    while (semicolon != std::string_view::npos) {
      std::string_view rest = item.substr(semicolon + 1);
      semicolon = rest.find(';');
      std::string_view parameter = trimOws(rest.substr(0, semicolon));
      item = rest;
      if (parameter.size() < 2 || (parameter[0] != 'q' && parameter[0] != 'Q') || parameter[1] != '=') continue;
      std::string_view weight = parameter.substr(2);
      refused = !weight.empty() && weight.find_first_not_of("0.") == std::string_view::npos;
    }
    return !refused;
  }
  return false;
}

std::optional<std::string> gunzip(std::string_view member, std::size_t limit) {
  std::optional<std::size_t> start = afterHeader(member);
  if (!start || member.size() - *start < 8) return std::nullopt;
  BitReader in(member.substr(*start, member.size() - *start - 8));
  std::string out;
  if (!inflate(in, out, limit) || in.at() != in.data().size()) return std::nullopt;
  std::string_view trailer = member.substr(member.size() - 8);
  if (littleEndian32(trailer.substr(0, 4)) != crc32(out)) return std::nullopt;
  if (littleEndian32(trailer.substr(4, 4)) != static_cast<std::uint32_t>(out.size())) return std::nullopt;
  return out;
}

}  // namespace vistrel
