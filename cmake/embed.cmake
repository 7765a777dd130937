# Turns INPUT into a C++ source file OUTPUT that defines its bytes as
# std::string_view embedded<NAME>() (NAME: UiGzip, GuideGzip).
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR byte_count "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
string(REGEX REPLACE "(([^,]*,){16})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT} "// Generated at build time.\n#include <cstddef>\n#include <string_view>\nnamespace vistrel {\nstatic const char k${NAME}Bytes[] = {\n${bytes}'\\0'};\nstd::string_view embedded${NAME}() { return {k${NAME}Bytes, ${byte_count}}; }\n}  // namespace vistrel\n")
