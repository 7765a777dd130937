# Turns INPUT into a C++ source file OUTPUT that defines the bytes of the control page.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR byte_count "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
string(REGEX REPLACE "(([^,]*,){16})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT} "// Generated from ui.html at build time.\n#include <cstddef>\n#include <string_view>\nnamespace vistrel {\nstatic const char kUiHtmlBytes[] = {\n${bytes}'\\0'};\nstd::string_view embeddedUiHtml() { return {kUiHtmlBytes, ${byte_count}}; }\n}  // namespace vistrel\n")
