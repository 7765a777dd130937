// A small JSON writer for the program's fixed documents: the settings file,
// the reports and the status reply. Members come out in the order they are
// written; strings are escaped the way those documents are specified (<, >
// and & as \u003c \u003e \u0026, U+2028 and U+2029 escaped, invalid UTF-8 as
// \ufffd); numbers in the shortest form that reads back the same, without an
// exponent. Indented output uses two spaces a level and no final newline.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vistrel {

class JsonWriter {
 public:
  enum class Style { kCompact, kIndented };
  explicit JsonWriter(Style style) : style_(style) {
    // Enough for the status reply and most documents in one allocation.
    out_.reserve(512);
    open_.reserve(8);
  }

  void beginObject();
  void endObject();
  void beginArray();
  void endArray();
  void key(std::string_view name);
  void string(std::string_view value);
  void boolean(bool value);
  void number(double value);

  const std::string& text() const { return out_; }
  // The text, moved out; the writer is done with.
  std::string release() { return std::move(out_); }

 private:
  void newline();
  // Before any value: inside an array, the separator and the indentation.
  void beforeValue();
  void close(char bracket);

  struct Open {
    bool array;
    bool hasItems;  // a member or an element written yet
  };
  Style style_;
  std::string out_;
  std::vector<Open> open_;
};

// Appends value as a quoted, escaped JSON string.
void appendJsonString(std::string& out, std::string_view value);

// The shortest decimal that reads back as value, with no exponent.
std::string formatJsonNumber(double value);

}  // namespace vistrel
